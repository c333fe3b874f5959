// The restore engine: turns garbled Japanese mail text back into Shift_JIS.
//
// RestoreText is a pure function of its two arguments. It allocates its
// working buffers for the one call and keeps nothing between calls.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kotonami {

// Capacity in bytes of each working buffer for the texts the window takes;
// longer texts get buffers sized to the text (L + 2 bytes).
inline constexpr std::size_t BufferSize = 32700;

// Restores the Japanese two-byte characters found in `text` (Shift_JIS bytes)
// and returns them as Shift_JIS, one run of two-byte codes.
//
// HalfWidthExclusive true: the characters come from the 7-bit bytes of the
// text's kanji runs (ISO-2022-JP, also with ESC lost or shown as "^[").
// false: from the Shift_JIS two-byte characters of the text, also where a line
// break splits a lead byte from its trail byte.
//
// A NUL byte in `text` ends the text there. The result never holds a NUL.
std::string RestoreText(std::string_view text, bool HalfWidthExclusive);

// The block size of RestoreTextStreamed: small enough to stay in cache.
inline constexpr std::size_t kStreamBlockSize = 32 * 1024;

// RestoreText's result handed to `sink` a block at a time, so that no buffer
// the size of the result is held: each block is `blockSize` bytes rounded
// down to whole pairs (at least one), the last one shorter. The blocks
// joined are RestoreText's result, byte for byte; an empty result gives no
// block. Returns the length of the text read: up to the first NUL of `text`,
// or all of it, so that a caller that reports a NUL needs no scan of its own.
// However long the text, it holds some 10 MB of working bytes at most: a
// longer text runs through the stages a second time instead.
std::size_t RestoreTextStreamed(std::string_view text, bool HalfWidthExclusive,
                                const std::function<void(std::string_view)>& sink,
                                std::size_t blockSize = kStreamBlockSize);

}  // namespace kotonami
