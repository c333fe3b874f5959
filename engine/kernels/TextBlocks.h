// Block loops over the input text: the first scan of RestoreText, the copy
// between encoded words, and the look for a kanji escape sequence. Each is
// a template over a set of block functions (Blocks.h); Kernels.cpp compiles
// one copy of the first and last for each processor kernel, and encoded-word
// decoding takes the copy inline with the baseline's functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "JisText.h"
#include "kernels/Blocks.h"

namespace kotonami::kernels {

// From `at` on, the first NUL or "=" followed by "?" (every prefix begins
// with "=?"), as far as whole blocks and the byte after them go; otherwise
// where the blocks end. Stopping at every "=" would stop often in JIS text,
// where "=" is a common cell byte.
template <typename B>
[[gnu::always_inline]] inline std::size_t FindPrefixOrNul(const std::uint8_t* bytes, std::size_t at,
                                                          std::size_t size) {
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

// Copies whole blocks of source[read, len) to work[write] on while they
// hold no "=", moving both positions on, and returns whether it stopped at
// an "=" (else the blocks ended). The block that holds the "=" is stored
// whole, with no branch on how many of its bytes are copied: the stretches
// between words are short and of every length. The bytes stored past the
// copy lie before len (the write position never passes the read position);
// what comes next overwrites them, or they stay as scratch after the
// decoded text's NUL.
template <typename B>
[[gnu::always_inline]] inline bool CopyToEquals(const std::uint8_t* source, std::size_t len,
                                                std::size_t& read, std::uint8_t* work,
                                                std::size_t& write) {
  while (read + kBlockSize <= len) {
    const typename B::Block block = B::Load(source + read);
    const Mask equals = B::Equal(block, '=');
    B::Store(work + write, block);
    if (equals != 0) {
      const std::size_t count = FirstByte(equals);
      read += count;
      write += count;
      return true;
    }
    read += kBlockSize;  // all sixteen bytes are text to copy
    write += kBlockSize;
  }
  return false;
}

// Whether a kanji escape sequence stands anywhere in work[0, end), examined
// by a pass or not.
template <typename B>
[[gnu::always_inline]] inline bool HasKanjiEscape(const std::uint8_t* work, std::size_t end) {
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

}  // namespace kotonami::kernels
