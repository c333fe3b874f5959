#include "EncodedWordDecoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kernels/Blocks.h"
#include "kernels/Kernels.h"

namespace kotonami {
namespace {

// Exactly these two prefixes open a word; case is significant, and the
// encoding letter is the capital "B" in both.
constexpr std::size_t kPrefixLength = 16;
constexpr char kPrefixUpper[] = "=?ISO-2022-JP?B?";
constexpr char kPrefixLower[] = "=?iso-2022-jp?B?";
static_assert(sizeof kPrefixUpper == kPrefixLength + 1);
static_assert(sizeof kPrefixLower == kPrefixLength + 1);

// Digit values by byte: 0-63 for the digits, 0 for the pad "=" (it is read
// as the digit 0 and decoding goes on), kSkip for every other byte.
constexpr std::uint8_t kSkip = 0xFF;
constexpr std::array<std::uint8_t, 256> kDigitValue = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kSkip);
  for (std::uint8_t value = 0; value < 64; ++value) {
    table[Base64Alphabet[value]] = value;
  }
  table[Base64Alphabet[64]] = 0;
  return table;
}();

// The same values placed where they go in the 24 bits of a group of four
// digits: the first digit gives bits 23-18, the second 17-12, the third 11-6,
// the fourth 5-0. A byte that is no digit sets kNotDigit instead, so one OR of
// four lookups tells whether four bytes are a whole group.
constexpr std::uint32_t kNotDigit = 0x80000000;
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlacedDigit = [] {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (unsigned place = 0; place < 4; ++place) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const std::uint8_t v = kDigitValue[byte];
      tables[place][byte] = (v == kSkip) ? kNotDigit : std::uint32_t{v} << (18 - 6 * place);
    }
  }
  return tables;
}();

struct Positions {
  std::size_t read;
  std::size_t write;
};

// Decodes the digits of a word from at.read on, up to and over its "?="
// terminator, or to `until`: the end of the text, or of the part of it
// decoded now, where the word goes on in the next part (state.group carries
// the digits of its unfinished group). The byte at the returned write
// position is incomplete (or unwritten): whatever comes next overwrites it,
// so the bits of an unfinished group are dropped.
Positions DecodeWord(const std::uint8_t* source, std::size_t len, std::size_t until,
                     Positions at, DecodingState& state, std::uint8_t* work,
                     const kernels::Kernel& kernel) {
  std::size_t r = at.read;
  std::size_t o = at.write;
  unsigned group = state.group;  // digits of the current group of four seen so far
  while (r < until) {
    // Whole vectors of digits first, where the kernel has them.
    if (group == 0) r = kernel.decodeDigitVectors(source, r, until, work, o);
    // Whole groups of four digits, three bytes each. None of the four is
    // "?", so no terminator starts among them.
    while (group == 0 && r + 4 <= until) {
      const std::uint32_t bits =
          kPlacedDigit[0][source[r]] | kPlacedDigit[1][source[r + 1]] |
          kPlacedDigit[2][source[r + 2]] | kPlacedDigit[3][source[r + 3]];
      if (bits & kNotDigit) break;
      work[o] = static_cast<std::uint8_t>(bits >> 16);
      work[o + 1] = static_cast<std::uint8_t>(bits >> 8);
      work[o + 2] = static_cast<std::uint8_t>(bits);
      o += 3;
      r += 4;
    }
    if (r == until) break;
    if (source[r] == '?' && r + 1 < len && source[r + 1] == '=') {
      state.inWord = false;
      state.group = 0;
      return {r + 2, o};
    }
    const std::uint8_t v = kDigitValue[source[r++]];
    if (v == kSkip) continue;  // foreign byte: writes nothing
    // Four 6-bit digits make three bytes: 111111 112222 222233 333333.
    switch (group) {
      case 0:
        work[o] = static_cast<std::uint8_t>(v << 2);
        break;
      case 1:
        work[o++] |= v >> 4;
        work[o] = static_cast<std::uint8_t>(v << 4);
        break;
      case 2:
        work[o++] |= v >> 2;
        work[o] = static_cast<std::uint8_t>(v << 6);
        break;
      default:
        work[o++] |= v;
        break;
    }
    group = (group + 1) & 3;
  }
  state.group = group;
  return {r, o};
}

// Copies whole blocks of source[read, len) to work[write] on while they
// hold no "=", moving both positions on, and returns whether it stopped at
// an "=" (else the blocks ended). The block that holds the "=" is stored
// whole, with no branch on how many of its bytes are copied: the stretches
// between words are short and of every length. The bytes stored past the
// copy lie before len (the write position never passes the read position);
// what comes next overwrites them, or they stay as scratch after the
// decoded text's NUL. No kernel's: a call through the active kernel for
// each stretch cost some 6 % more instructions, so the baseline's block
// functions do it inline.
bool CopyBlocksToEquals(const std::uint8_t* source, std::size_t len, std::size_t& read,
                        std::uint8_t* work, std::size_t& write) {
  using B = kernels::BaselineBlocks;
  while (read + kernels::kBlockSize <= len) {
    const B::Block block = B::Load(source + read);
    const kernels::Mask equals = B::Equal(block, '=');
    B::Store(work + write, block);
    if (equals != 0) {
      const std::size_t count = kernels::FirstByte(equals);
      read += count;
      write += count;
      return true;
    }
    read += kernels::kBlockSize;  // all sixteen bytes are text to copy
    write += kernels::kBlockSize;
  }
  return false;
}

// Copies the bytes before the next "=" (or the end of the text) and returns
// the positions at it. Every prefix starts with "=", so no word begins
// among the bytes copied. The block loop copies what it can a block at a
// time; it may leave scratch after the copy, which what comes next
// overwrites or which stays after the NUL.
Positions CopyToNextEquals(const std::uint8_t* source, std::size_t len, Positions at,
                           std::uint8_t* work) {
  if (CopyBlocksToEquals(source, len, at.read, work, at.write)) return at;
  while (at.read < len && source[at.read] != '=') work[at.write++] = source[at.read++];
  return at;
}

}  // namespace

bool StartsWithEncodedWord(const std::uint8_t* at, std::size_t available) {
  if (available < kPrefixLength) return false;
  // Sixteen bytes as two 64-bit words against each prefix: no call.
  std::uint64_t text[2], upper[2], lower[2];
  std::memcpy(text, at, kPrefixLength);
  std::memcpy(upper, kPrefixUpper, kPrefixLength);
  std::memcpy(lower, kPrefixLower, kPrefixLength);
  return (text[0] == upper[0] && text[1] == upper[1]) ||
         (text[0] == lower[0] && text[1] == lower[1]);
}

std::size_t DecodeEncodedWordsPart(const std::uint8_t* source, std::size_t len,
                                   std::size_t until, DecodingState& state, std::uint8_t* work,
                                   std::size_t write) {
  Positions at{state.read, write};
  const kernels::Kernel& kernel = kernels::Active();
  while (at.read < until) {
    if (!state.inWord) {
      at = CopyToNextEquals(source, until, at, work);
      if (at.read >= until) break;
      if (!StartsWithEncodedWord(source + at.read, len - at.read)) {
        work[at.write++] = source[at.read++];  // an "=" that opens no word
        continue;
      }
      state.inWord = true;
      state.group = 0;
      at.read += kPrefixLength;
    }
    // One place decodes words, a word a part began as much as a new one.
    at = DecodeWord(source, len, until, at, state, work, kernel);
  }
  state.read = at.read;
  return at.write;
}

std::size_t DecodeEncodedWords(const std::uint8_t* source, std::size_t len,
                               std::uint8_t* work) {
  DecodingState state;
  const std::size_t decoded = DecodeEncodedWordsPart(source, len, len, state, work, 0);
  work[decoded] = 0;
  return decoded;
}

DecodedWindows::DecodedWindows(const std::uint8_t* source, std::size_t len,
                               std::size_t windowSource)
    : source_(source),
      len_(len),
      windowSource_(std::max<std::size_t>(1, windowSource)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(windowSource_ + kWindowSlack)) {}

TextWindows::Window DecodedWindows::First() {
  state_ = {};
  holdsNul_ = false;
  return Decode(0);
}

TextWindows::Window DecodedWindows::Next(const std::uint8_t* keep, std::size_t count) {
  std::uint8_t kept[kLongestEscape];
  std::memcpy(kept, keep, count);  // keep lies in the buffer
  // The bits of a group that the last part ended in go on after the kept bytes.
  if (state_.group != 0) buffer_[count] = buffer_[size_];
  std::memcpy(buffer_.get(), kept, count);
  return Decode(count);
}

TextWindows::Window DecodedWindows::Decode(std::size_t from) {
  const std::size_t until = std::min(len_, state_.read + windowSource_);
  size_ = DecodeEncodedWordsPart(source_, len_, until, state_, buffer_.get(), from);
  holdsNul_ = holdsNul_ || std::memchr(buffer_.get() + from, 0, size_ - from) != nullptr;
  return {buffer_.get(), size_, state_.read >= len_};
}

}  // namespace kotonami
