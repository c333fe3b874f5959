// The two scans that clean text goes through, sixteen bytes at a time: where
// the ASCII ends, and where the next sign of damage stands.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kotonami::repair {

// The first position from `from` on whose byte is 0x80 or above; `size` if
// none. Inline: it runs between every two stretches of non-ASCII text.
inline std::size_t SkipAscii(const std::uint8_t* text, std::size_t from, std::size_t size) {
  std::size_t at = from;
#if defined(__SSE2__)
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block))) {
      return at + static_cast<std::size_t>(__builtin_ctz(high));
    }
  }
#endif
  while (at < size && text[at] < 0x80) ++at;
  return at;
}

// The first position from `from` on that holds ESC, SO, "=?", "^[", "$B" or
// "$@": where an encoded word or a JIS run may begin. `size` if none.
std::size_t FindDamageSign(const std::uint8_t* text, std::size_t from, std::size_t size);

}  // namespace kotonami::repair
