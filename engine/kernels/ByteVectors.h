// Byte vectors for block tests that combine many compares before they make
// a mask: SSE2's sixteen bytes, and AVX2's thirty-two, compiled for AVX2 and
// used only where the processor has it (Kernels.cpp). Each compare gives
// 0xFF in the bytes where it holds, 0 elsewhere; Mask gathers the top bits,
// bit i for byte i.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "kernels/Blocks.h"
#include "kernels/TargetRegion.h"

namespace kotonami::kernels {

#if defined(__SSE2__)
struct Vectors128 {
  using V = __m128i;
  static constexpr std::size_t kWidth = 16;

  static V Load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static V Splat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static V Is(V v, std::uint8_t byte) { return _mm_cmpeq_epi8(v, Splat(byte)); }
  // Unsigned: below n (n >= 1) when the smaller of the byte and n - 1 is the byte.
  static V Below(V v, std::uint8_t n) { return _mm_cmpeq_epi8(_mm_min_epu8(v, Splat(static_cast<std::uint8_t>(n - 1))), v); }
  static V InRange(V v, std::uint8_t low, std::uint8_t count) { return Below(_mm_sub_epi8(v, Splat(low)), count); }
  static V High(V v) { return _mm_cmplt_epi8(v, _mm_setzero_si128()); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(b, a); }  // a and not b
  static Mask MaskOf(V v) { return static_cast<Mask>(_mm_movemask_epi8(v)); }
};

KOTONAMI_TARGET_REGION("avx2")
struct Vectors256 {
  using V = __m256i;
  static constexpr std::size_t kWidth = 32;

  static V Load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static V Splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static V Is(V v, std::uint8_t byte) { return _mm256_cmpeq_epi8(v, Splat(byte)); }
  static V Below(V v, std::uint8_t n) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(v, Splat(static_cast<std::uint8_t>(n - 1))), v);
  }
  static V InRange(V v, std::uint8_t low, std::uint8_t count) { return Below(_mm256_sub_epi8(v, Splat(low)), count); }
  static V High(V v) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), v); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(b, a); }
  static Mask MaskOf(V v) { return static_cast<Mask>(_mm256_movemask_epi8(v)); }
};
KOTONAMI_END_TARGET_REGION
#endif

}  // namespace kotonami::kernels
