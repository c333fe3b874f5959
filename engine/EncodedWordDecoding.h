// Stage 1: decodes the ISO-2022-JP "B" encoded words that no mail reader
// decoded, and copies every other byte unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "JisByteExtraction.h"

namespace kotonami {

// The 64 Base64 digits, entry n being the digit of value n, then the pad
// character "=" as entry 64. Not a string: there is no NUL after the pad.
inline constexpr std::uint8_t Base64Alphabet[65] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/', '='};

// Whether one of the two prefixes, all 16 bytes, stands at `at`.
bool StartsWithEncodedWord(const std::uint8_t* at, std::size_t available);

// Reads source[0, len) and writes the decoded text to work from position 0,
// followed by a NUL. Returns D, the number of decoded bytes (D <= len); work
// must hold len + 1 bytes, and those after the NUL may be left as scratch
// (the text between words is copied sixteen bytes at a time).
// The decoded text may hold NUL bytes where pad characters were decoded.
std::size_t DecodeEncodedWords(const std::uint8_t* source, std::size_t len,
                               std::uint8_t* work);

// Where decoding stands between two parts of a text.
struct DecodingState {
  std::size_t read = 0;  // the next byte of the source
  bool inWord = false;   // among the digits of a word
  unsigned group = 0;    // digits of the word's current group of four seen so far
};

// DecodeEncodedWords for a part of the text: decodes source from state.read
// on until the read position reaches `until` (prefixes and terminators are
// still matched with the bytes of source[0, len) after it), writing from
// work[write] on, and returns the write position. No NUL is written. A part
// that ends inside a group leaves the group's bits at work[returned
// position], for the next part to go on from there. The write position
// moves on by at most the bytes read.
std::size_t DecodeEncodedWordsPart(const std::uint8_t* source, std::size_t len,
                                   std::size_t until, DecodingState& state, std::uint8_t* work,
                                   std::size_t write);

// The decoded text of source[0, len) for stage 2, a window at a time: each
// window is decoded from the next `windowSource` bytes of the source (at
// least 1), so that the decoded text is never held whole.
class DecodedWindows final : public TextWindows {
 public:
  static constexpr std::size_t kWindowSource = 32 * 1024;

  DecodedWindows(const std::uint8_t* source, std::size_t len,
                 std::size_t windowSource = kWindowSource);
  Window First() override;
  Window Next(const std::uint8_t* keep, std::size_t count) override;
  bool HoldsNul() const override { return holdsNul_; }

 private:
  // Room for the bytes kept, the decoded part, and what the copy and the
  // digits store past it.
  static constexpr std::size_t kWindowSlack = 64;

  Window Decode(std::size_t from);

  const std::uint8_t* source_;
  std::size_t len_;
  std::size_t windowSource_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t size_ = 0;
  DecodingState state_;
  bool holdsNul_ = false;
};

}  // namespace kotonami
