// The scans that clean text goes through, a block at a time: whether it is
// valid UTF-8, where the ASCII ends, and where the next sign of damage
// stands. They work in the engine's blocks (kernels/), whose portable set
// serves where SSE2 does not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/Blocks.h"

namespace kotonami::repair {

// The first position from `from` on whose byte is 0x80 or above; `size` if
// none. Inline, with the baseline's block functions rather than through the
// active kernel: it runs between every two stretches of non-ASCII text.
inline std::size_t SkipAscii(const std::uint8_t* text, std::size_t from, std::size_t size) {
  using B = kernels::BaselineBlocks;
  std::size_t at = from;
  for (; at + kernels::kBlockSize <= size; at += kernels::kBlockSize) {
    if (const kernels::Mask high = B::High(B::Load(text + at))) {
      return at + kernels::FirstByte(high);
    }
  }
  while (at < size && text[at] < 0x80) ++at;
  return at;
}

// How far text[0, size) is known valid UTF-8 by blocks: a position at the
// start of a character before which every character is valid. A plain
// check goes on from there; it meets the first fault there or later.
std::size_t ValidUtf8Blocks(const std::uint8_t* text, std::size_t size);

// The first position from `from` on that holds ESC, SO, "=?", "^[", "$B" or
// "$@": where an encoded word or a JIS run may begin. `size` if none.
std::size_t FindDamageSign(const std::uint8_t* text, std::size_t from, std::size_t size);

// The first position from `from` on where a sign of damage (as
// FindDamageSign) or a mark of a misreading (as FindMisreadMark, judged in
// the whole text) starts, in one pass; `size` if neither.
std::size_t FindDamageSignOrMark(const std::uint8_t* text, std::size_t from, std::size_t size);

}  // namespace kotonami::repair
