// Eight bytes at a time in a 64-bit word: the stages skip and copy runs of
// bytes that no rule stops at a word at a time, and find the first byte of a
// word that a rule does stop at. Each test below sets the top bit of the byte
// lanes it holds for, and only those: no carry or borrow crosses from one
// lane into the next, so every lane's answer is exact.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kotonami::words {

using Word = std::uint64_t;

inline constexpr std::size_t kWordSize = 8;
inline constexpr Word kOnes = 0x0101010101010101;  // 0x01 in every lane
inline constexpr Word kHigh = 0x8080808080808080;  // top bit of every lane
inline constexpr Word kLow7 = ~kHigh;              // low seven bits of every lane

constexpr Word Broadcast(std::uint8_t byte) { return kOnes * byte; }

constexpr Word ByteSwap(Word word) {
  Word swapped = 0;
  for (std::size_t i = 0; i < kWordSize; ++i) {
    swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
  }
  return swapped;
}

// The byte at `at` goes into the lowest lane, whatever the machine's byte
// order, so the first lane in text order is the lowest one.
inline Word Load(const std::uint8_t* at) {
  Word word;
  std::memcpy(&word, at, kWordSize);
  if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
  return word;
}

inline void Store(std::uint8_t* at, Word word) {
  if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
  std::memcpy(at, &word, kWordSize);
}

// Lanes whose byte is 0x00: the low seven bits plus 0x7F carry into the top
// bit unless they are all zero (at most 0x7F + 0x7F = 0xFE, no carry out),
// and the byte's own top bit is ORed in.
constexpr Word ZeroLanes(Word word) {
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

constexpr Word LanesEqual(Word word, std::uint8_t byte) {
  return ZeroLanes(word ^ Broadcast(byte));
}

// Lanes whose low seven bits are at least n (1 <= n <= 0x80): they plus
// 0x80 - n reach the top bit exactly then, and stay below 0x100.
constexpr Word Low7AtLeast(Word word, std::uint8_t n) {
  return ((word & kLow7) + Broadcast(static_cast<std::uint8_t>(0x80 - n))) & kHigh;
}

// Lanes whose byte is 0x80 or more.
constexpr Word HighLanes(Word word) { return word & kHigh; }

// The first lane in text order among those of a non-zero mask.
inline std::size_t FirstLane(Word mask) {
  return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// How many lanes a mask holds: one 0x01 per lane, summed into the top lane
// by the multiplication (at most 8, so nothing overflows a lane).
constexpr unsigned CountLanes(Word mask) {
  return static_cast<unsigned>((((mask >> 7) & kOnes) * kOnes) >> 56);
}

}  // namespace kotonami::words
