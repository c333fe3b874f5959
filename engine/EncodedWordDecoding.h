// Stage 1: decodes the ISO-2022-JP "B" encoded words that no mail reader
// decoded, and copies every other byte unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace kotonami
