#include "Blocks.h"

namespace kotonami::repair {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kShiftOut = 0x0E;  // SO, the shift to half-width katakana

bool IsDamageSign(const std::uint8_t* at, std::size_t left) {
  if (at[0] == kEsc || at[0] == kShiftOut) return true;
  if (left < 2) return false;
  switch (at[0]) {
    case '=': return at[1] == '?';
    case '^': return at[1] == '[';
    case '$': return at[1] == 'B' || at[1] == '@';
    default: return false;
  }
}

#if defined(__SSE2__)
constexpr std::size_t kBlock = 16;

__m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__m128i Equal(__m128i bytes, char value) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(value)); }

// Bit i set where the block at `at` holds a damage sign at position i. The
// second byte of each sign comes from the same block shifted by one load.
unsigned SignMask(const std::uint8_t* at) {
  const __m128i first = Load(at);
  const __m128i second = Load(at + 1);
  const __m128i esc = _mm_or_si128(Equal(first, kEsc), Equal(first, kShiftOut));
  const __m128i word = _mm_and_si128(Equal(first, '='), Equal(second, '?'));
  const __m128i caret = _mm_and_si128(Equal(first, '^'), Equal(second, '['));
  const __m128i kanji = _mm_and_si128(Equal(first, '$'),
                                      _mm_or_si128(Equal(second, 'B'), Equal(second, '@')));
  const __m128i any = _mm_or_si128(_mm_or_si128(esc, word), _mm_or_si128(caret, kanji));
  return static_cast<unsigned>(_mm_movemask_epi8(any));
}
#endif

}  // namespace

std::size_t FindDamageSign(const std::uint8_t* text, std::size_t from, std::size_t size) {
  std::size_t at = from;
#if defined(__SSE2__)
  // Blocks while a second load of sixteen bytes stays inside the text.
  for (; at + kBlock < size; at += kBlock) {
    if (const unsigned mask = SignMask(text + at)) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
#endif
  for (; at < size; ++at) {
    if (IsDamageSign(text + at, size - at)) return at;
  }
  return size;
}

}  // namespace kotonami::repair
