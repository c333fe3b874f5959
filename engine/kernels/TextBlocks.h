// Block loops over the input text: the first scan of RestoreText and the
// look for a kanji escape sequence, templates over a set of block functions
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
  for (; at + kBlockSize + 1 <= size; at += kBlockSize) {
    FetchAhead(bytes + at);
    const typename B::Block block = B::Load(bytes + at);
    const typename B::Block next = B::Load(bytes + at + 1);
    const Mask found = (B::Equal(block, '=') & B::Equal(next, '?')) | B::Equal(block, 0);
    if (found) return at + FirstByte(found);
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
  std::size_t r = 0;
  for (; r + kBlockSize <= end; r += kBlockSize) {
    FetchAhead(work + r);
    const typename B::Block block = B::Load(work + r);
    for (Mask m = B::Equal(block, kEsc) | B::Equal(block, kCaret); m; m &= m - 1) {
      if (kanjiAt(r + FirstByte(m))) return true;
    }
  }
  for (; r < end; ++r) {
    if (kanjiAt(r)) return true;
  }
  return false;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
