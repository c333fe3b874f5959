// Base64 digits of an encoded word sixteen at a time: four whole groups of
// four digits become twelve bytes. A kernel's body like the other block
// loops (Kernels.cpp includes it in the SSSE3 and AVX2 regions); the loop
// takes only vectors that are digits or the pad "=" throughout, and leaves
// everything else (a foreign byte, the "?=" that ends the word, the last
// digits) to the plain decoder, so what it writes is exactly what the plain
// group loop would.

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace kotonami::kernels::KOTONAMI_KERNEL {

// The value of each digit of a vector, and in `others` 0xFF where the byte
// is neither a digit nor "=" (read as the digit 0, as the plain decoder
// does). Looked up by the byte's two halves: the high half picks a class
// bit (0x2_, 0x3_, 0x4_ and 0x6_, 0x5_ and 0x7_; none for the rest), the low
// half the classes it is a digit in, so a byte is a digit when the two
// share a bit. The value is the byte plus a difference by its high half
// (modulo 256), "/" being three below the "+" of its half and "=" zeroed.
inline __m128i DigitValues(__m128i bytes, __m128i& others) {
  const __m128i lowHalf = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowHalf);
  const __m128i low = _mm_and_si128(bytes, lowHalf);
  // Low halves: 0 in 0x3_, 0x5_, 0x7_; 1-9 in 0x3_ to 0x7_; A in 0x4_ to
  // 0x7_; B and F also in 0x2_ ("+", "/"); D also in 0x3_ ("="); C, E in
  // 0x4_, 0x6_.
  const __m128i classesOfLow =
      _mm_setr_epi8(0x0A, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0C, 0x05, 0x04,
                    0x06, 0x04, 0x05);
  const __m128i classOfHigh = _mm_setr_epi8(0, 0, 1, 2, 4, 8, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0);
  others = _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(classesOfLow, low),
                                        _mm_shuffle_epi8(classOfHigh, high)),
                          _mm_setzero_si128());
  // "+" 62, "0"-"9" 52-61, "A"-"Z" 0-25, "a"-"z" 26-51.
  const __m128i difference = _mm_setr_epi8(0, 0, 62 - '+', 52 - '0', -'A', -'A', 26 - 'a',
                                           26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i slash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'));
  const __m128i values = _mm_sub_epi8(_mm_add_epi8(bytes, _mm_shuffle_epi8(difference, high)),
                                      _mm_and_si128(slash, _mm_set1_epi8(3)));
  return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), values);
}

// Four groups of digit values to their twelve bytes, in the first twelve
// lanes (the last four are 0).
inline __m128i GroupBytes(__m128i values) {
  // Digits 2k and 2k + 1 to one 12-bit number, first * 64 + second...
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
  // ...and two of those to the group's 24 bits, first * 4096 + second, in a
  // 32-bit lane whose lowest byte is the group's last.
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
  return _mm_shuffle_epi8(groups,
                          _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// From source[r] on, at the start of a group, decodes the whole groups of
// digits or "=" sixteen bytes at a time into work[o] on, none at or past
// `until`; returns the read position where the first vector with another
// byte stopped it, after that vector's whole groups of digits, with o moved
// on by three bytes for every four digits. Each vector is decoded and
// stored whole. A vector of digits throughout moves both positions on by
// constants, so the next load does not wait for this one's test; the
// vector a word ends in moves them by its whole groups, and the plain group
// loop then stops at once, where it would have stopped at a branch of its
// own. The bytes stored past o are scratch that what comes next
// overwrites; they lie before the read position plus sixteen (o never
// passes r), so within the text's room.
inline std::size_t DecodeDigitVectors(const std::uint8_t* source, std::size_t r,
                                      std::size_t until, std::uint8_t* work, std::size_t& o) {
  std::size_t w = o;
  for (; r + 16 <= until; r += 16, w += 12) {
    __m128i others;
    const __m128i values =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + r)), others);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(work + w), GroupBytes(values));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(others));
    if (found != 0) {
      // The whole groups among the digits before the first other byte.
      const unsigned groups = static_cast<unsigned>(__builtin_ctz(found)) / 4;
      o = w + 3 * groups;
      return r + 4 * groups;
    }
  }
  o = w;
  return r;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
