// Base64Blocks.h's decoding of digits for AVX2, thirty-two at a time: the
// same lookups in both 128-bit lanes, whose twelve bytes each are then
// moved together. A kernel's body, included in the AVX2 region only.

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace kotonami::kernels::KOTONAMI_KERNEL {

// DigitValues of Base64Blocks.h, the same tables in both lanes.
inline __m256i WideDigitValues(__m256i bytes, __m256i& others) {
  const __m256i lowHalf = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowHalf);
  const __m256i low = _mm256_and_si256(bytes, lowHalf);
  const __m256i classesOfLow = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0x0A, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0C, 0x05, 0x04,
                    0x06, 0x04, 0x05));
  const __m256i classOfHigh =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 1, 2, 4, 8, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0));
  others = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(classesOfLow, low),
                                              _mm256_shuffle_epi8(classOfHigh, high)),
                             _mm256_setzero_si256());
  const __m256i difference = _mm256_broadcastsi128_si256(_mm_setr_epi8(
      0, 0, 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0));
  const __m256i slash = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('/'));
  const __m256i values =
      _mm256_sub_epi8(_mm256_add_epi8(bytes, _mm256_shuffle_epi8(difference, high)),
                      _mm256_and_si256(slash, _mm256_set1_epi8(3)));
  return _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('=')), values);
}

// GroupBytes of Base64Blocks.h for eight groups: the twenty-four bytes in
// the first twenty-four lanes.
inline __m256i WideGroupBytes(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i lanes = _mm256_shuffle_epi8(
      groups, _mm256_broadcastsi128_si256(
                  _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)));
  // Each lane's twelve bytes are its first three 32-bit words.
  return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

// DecodeDigitVectors of Base64Blocks.h by thirty-two bytes: the same
// positions, the stores thirty-two bytes wide.
inline std::size_t DecodeWideDigitVectors(const std::uint8_t* source, std::size_t r,
                                          std::size_t until, std::uint8_t* work,
                                          std::size_t& o) {
  std::size_t w = o;
  for (; r + 32 <= until; r += 32, w += 24) {
    __m256i others;
    const __m256i values = WideDigitValues(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + r)), others);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + w), WideGroupBytes(values));
    const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(others));
    if (found != 0) {
      const unsigned groups = static_cast<unsigned>(__builtin_ctz(found)) / 4;
      o = w + 3 * groups;
      return r + 4 * groups;
    }
  }
  o = w;
  return DecodeDigitVectors(source, r, until, work, o);
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
