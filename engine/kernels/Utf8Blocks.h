// The pieces of the UTF-8 check's kernels (Utf8Check.h): a check of one
// character, for the bytes the blocks leave and for kernels without a byte
// shuffle; and, for SSSE3 and AVX2, the vector operations of a check of
// whole blocks by table lookup, 16 or 32 bytes at a time, as Keiser and
// Lemire describe it ("Validating UTF-8 In Less Than One Instruction Per
// Byte"): each byte is looked up by its high nibble and the byte before it
// by both its nibbles, and the three lookups ANDed give the faults that
// the pair of bytes can show; the lengths of three- and four-byte
// characters are checked against the lead bytes two and three places back.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "kernels/TargetRegion.h"
#include "kernels/Utf8Character.h"

namespace kotonami::kernels {


// Where the character that holds the last byte before `end` starts, if it
// would not be whole before `end`; `end` otherwise. The bytes before `end`
// are valid UTF-8 but for that character, whose lead byte is at most three
// places back.
inline std::size_t WholeCharactersEnd(const std::uint8_t* text, std::size_t end) {
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    const std::uint8_t byte = text[end - back];
    if (byte < 0x80) return end;
    if (byte >= 0xC0) {
      // A lead byte: 110xxxxx takes two bytes, 1110xxxx three, 11110xxx four.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return length > back ? end - back : end;
    }
  }
  return end;
}

// The faults that the lookups mark, one bit each (a byte and the one before it).
namespace utf8fault {
inline constexpr std::uint8_t kTooShort = 1 << 0;    // a lead not followed by a continuation
inline constexpr std::uint8_t kTooLong = 1 << 1;     // ASCII followed by a continuation
inline constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 80-9F
inline constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 90-BF, F5-FF
inline constexpr std::uint8_t kSurrogate = 1 << 4;   // ED A0-BF
inline constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0, C1
inline constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5-FF 80-8F
inline constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 80-8F (the same bit: both need 80-8F)
inline constexpr std::uint8_t kTwoConts = 1 << 7;    // two continuations: right only within a character
// What the byte before tells whatever its low nibble.
inline constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
}  // namespace utf8fault

// The three tables, by the high nibble of the byte before, its low nibble,
// and the high nibble of the byte.
struct Utf8Tables {
  std::uint8_t previousHigh[16], previousLow[16], currentHigh[16];
};

inline constexpr Utf8Tables kUtf8Tables = [] {
  using namespace utf8fault;
  Utf8Tables t{};
  for (int i = 0; i < 8; ++i) t.previousHigh[i] = kTooLong;  // ASCII before
  for (int i = 8; i < 12; ++i) t.previousHigh[i] = kTwoConts;  // a continuation before
  t.previousHigh[0xC] = kTooShort | kOverlong2;
  t.previousHigh[0xD] = kTooShort;
  t.previousHigh[0xE] = kTooShort | kOverlong3 | kSurrogate;
  t.previousHigh[0xF] = kTooShort | kTooLarge | kTooLarge1000 | kOverlong4;

  t.previousLow[0x0] = kCarry | kOverlong3 | kOverlong2 | kOverlong4;  // C0 E0 F0
  t.previousLow[0x1] = kCarry | kOverlong2;                            // C1
  t.previousLow[0x2] = kCarry;
  t.previousLow[0x3] = kCarry;
  t.previousLow[0x4] = kCarry | kTooLarge;  // F4: too large from 90 on
  for (int i = 0x5; i < 16; ++i) t.previousLow[i] = kCarry | kTooLarge | kTooLarge1000;  // F5-FF
  t.previousLow[0xD] |= kSurrogate;  // ED

  for (int i = 0; i < 8; ++i) t.currentHigh[i] = kTooShort;  // ASCII now
  t.currentHigh[0x8] = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
  t.currentHigh[0x9] = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
  t.currentHigh[0xA] = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  t.currentHigh[0xB] = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
  for (int i = 0xC; i < 16; ++i) t.currentHigh[i] = kTooShort;  // a lead now
  return t;
}();

#if defined(__SSE2__)
KOTONAMI_TARGET_REGION("ssse3")
// Sixteen bytes a vector.
struct Utf8Ssse3 {
  using V = __m128i;
  static constexpr std::size_t kWidth = 16;

  static V Load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V Splat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static bool AnyHigh(V v) { return _mm_movemask_epi8(v) != 0; }
  static bool Any(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Zero())) != 0xFFFF; }
  static V SaturatingSub(V a, V b) { return _mm_subs_epu8(a, b); }
  static V HighNibbles(V v) { return _mm_and_si128(_mm_srli_epi16(v, 4), Splat(0x0F)); }
  static V LowNibbles(V v) { return _mm_and_si128(v, Splat(0x0F)); }
  static V Table(const std::uint8_t (&table)[16]) { return Load(table); }
  static V Lookup(V table, V nibbles) { return _mm_shuffle_epi8(table, nibbles); }
  // The bytes N places back: the last N of `previous`, then all but the last N of `current`.
  template <int N>
  static V Back(V current, V previous) { return _mm_alignr_epi8(current, previous, 16 - N); }
  // Non-zero in the last bytes of a vector where a character is not yet
  // whole: a lead of two or more bytes in the last, three or more in the one
  // before, four in the one before that.
  static V Unfinished(V v) {
    const V limits = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                   static_cast<char>(0xC0 - 1));
    return _mm_subs_epu8(v, limits);
  }
};
KOTONAMI_END_TARGET_REGION

KOTONAMI_TARGET_REGION("avx2")
// Thirty-two bytes a vector; the shuffles and shifts work on each half of
// it apart, so the tables stand in both halves and the bytes back are
// taken across the middle with a permute.
struct Utf8Avx2 {
  using V = __m256i;
  static constexpr std::size_t kWidth = 32;

  static V Load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V Splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static bool AnyHigh(V v) { return _mm256_movemask_epi8(v) != 0; }
  static bool Any(V v) { return !_mm256_testz_si256(v, v); }
  static V SaturatingSub(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V HighNibbles(V v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), Splat(0x0F)); }
  static V LowNibbles(V v) { return _mm256_and_si256(v, Splat(0x0F)); }
  static V Table(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static V Lookup(V table, V nibbles) { return _mm256_shuffle_epi8(table, nibbles); }
  template <int N>
  static V Back(V current, V previous) {
    // The high half of `previous` and the low half of `current`: what
    // stands just before each half of `current`.
    const V before = _mm256_permute2x128_si256(previous, current, 0x21);
    return _mm256_alignr_epi8(current, before, 16 - N);
  }
  static V Unfinished(V v) {
    const V limits = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                      static_cast<char>(0xC0 - 1));
    return _mm256_subs_epu8(v, limits);
  }
};
KOTONAMI_END_TARGET_REGION
#endif

}  // namespace kotonami::kernels
