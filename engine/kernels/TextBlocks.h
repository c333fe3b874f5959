// Block loops over the input text: the first scan of RestoreText, the
// repair's look for signs of damage and the look for a kanji escape
// sequence, templates over a set of block functions
// (Blocks.h).
//
// A kernel's body: Kernels.cpp includes it once for each kernel, inside the
// kernel's target region, with KOTONAMI_KERNEL naming the kernel's namespace.

#include <cstddef>
#include <cstdint>

#include "JisText.h"
#include "kernels/Blocks.h"

namespace kotonami::kernels::KOTONAMI_KERNEL {

// From `at` on, the first NUL or "=" followed by "?" (every prefix begins
// with "=?"), as far as whole blocks and the byte after them go; otherwise
// where the blocks end. Stopping at every "=" would stop often in JIS text,
// where "=" is a common cell byte.
template <typename B>
inline std::size_t FindPrefixOrNul(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  // Byte i of the second load follows byte i of the first.
  for (; at + B::kBytes + 1 <= size; at += B::kBytes) {
    FetchAhead(bytes + at);
    const typename B::Block block = B::Load(bytes + at);
    const typename B::Block next = B::Load(bytes + at + 1);
    const Mask found = (B::Equal(block, '=') & B::Equal(next, '?')) | B::Equal(block, 0);
    if (found) return at + FirstByte(found);
  }
  return at;
}

// The repair's look for where damage may begin: from `at` on, the first
// ESC, SO, "=?", "^[", "$B" or "$@", as far as whole blocks and the byte after
// them go; otherwise where the blocks end.
template <typename B>
inline std::size_t FindDamageSign(const std::uint8_t* text, std::size_t at, std::size_t size) {
  // Byte i of the second load follows byte i of the first: the second byte
  // of each sign.
  for (; at + kBlockSize < size; at += kBlockSize) {
    FetchAhead(text + at);
    const typename B::Block first = B::Load(text + at);
    const typename B::Block second = B::Load(text + at + 1);
    // SO (0x0E) shifts to half-width katakana.
    const Mask signs = B::Equal(first, kEsc) | B::Equal(first, 0x0E) |
                       (B::Equal(first, '=') & B::Equal(second, '?')) |
                       (B::Equal(first, kCaret) & B::Equal(second, kBracket)) |
                       (B::Equal(first, '$') & (B::Equal(second, 'B') | B::Equal(second, '@')));
    if (signs) return at + FirstByte(signs);
  }
  return at;
}

// Whether a kanji escape sequence stands anywhere in work[0, end), examined
// by a pass or not.
template <typename B>
inline bool HasKanjiEscape(const std::uint8_t* work, std::size_t end) {
  auto kanjiAt = [&](std::size_t at) {
    const JisEscape* escape = MatchEscape(work, at, end);
    return escape != nullptr && escape->mode == Mode::Kanji;
  };
  // A kanji sequence is ESC or "^[" followed by the kanji set byte: only an
  // ESC before that byte, or a "^" before "[" and that byte, is matched.
  // "^" is a common cell byte of JIS text, and ESC a byte of random text:
  // matching each of them cost this pass most of its time. Byte i of `second`
  // and `third` follows byte i of the block by one and two.
  constexpr std::uint8_t kSet = kEscapeShape.kanjiSet;
  std::size_t r = 0;
  for (; r + B::kBytes + 2 <= end; r += B::kBytes) {
    FetchAhead(work + r);
    const typename B::Block block = B::Load(work + r);
    const typename B::Block second = B::Load(work + r + 1);
    const typename B::Block third = B::Load(work + r + 2);
    const Mask escSet = B::Equal(block, kEsc) & B::Equal(second, kSet);
    const Mask caretSet =
        B::Equal(block, kCaret) & B::Equal(second, kBracket) & B::Equal(third, kSet);
    for (Mask m = escSet | caretSet; m; m &= m - 1) {
      if (kanjiAt(r + FirstByte(m))) return true;
    }
  }
  for (; r < end; ++r) {
    if (kanjiAt(r)) return true;
  }
  return false;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
