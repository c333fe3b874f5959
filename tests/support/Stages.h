// The engine's stages called whole, as the tests and the reference engine
// compare them: the product calls them in pieces (RestoreText reads the run
// as it is written), so these live here, each a few lines over the stages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "JisByteExtraction.h"
#include "PairAlignment.h"
#include "ShiftJisOutput.h"

namespace kotonami {

// Reads work[0, scanEnd], where work[scanEnd] is a NUL, and writes jis as
// ExtractJisRun does: the sentinel at 0, the collected bytes from 1, a NUL
// after them. Returns n, the number of collected bytes. jis must hold
// scanEnd + 2 bytes.
inline std::size_t ExtractJisBytes(const std::uint8_t* work, std::size_t scanEnd,
                                   bool HalfWidthExclusive, ExtractionState& state,
                                   std::uint8_t* jis) {
  struct NoReader final : RunReader {
    std::size_t Read(std::uint8_t*, std::size_t, std::size_t to) override { return to; }
  } none;
  // The text here ends at its first NUL: decoded words may hold one.
  const void* nul = std::memchr(work, 0, scanEnd);
  const std::size_t textLength =
      nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - work) : scanEnd;
  return ExtractJisRun(work, scanEnd, textLength, HalfWidthExclusive, state, jis, none);
}

// jis[0, size) is the sentinel and the collected run (no NUL inside).
// Returns the position of the first pair's row byte: 1 or 0.
inline std::size_t AlignPairs(const std::uint8_t* jis, std::size_t size) {
  return StartOfPairs(PairVotes(jis, 1, size));
}

// Converts the pairs of jis[start, size) in place and writes them to out,
// followed by a NUL. Returns the length of the result. out must hold
// size + 1 bytes.
inline std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size, std::size_t start,
                                 std::uint8_t* out) {
  const std::size_t length = ConvertPairs(jis, size, start, jis + start);
  std::memcpy(out, jis + start, length);
  out[length] = 0;
  return length;
}

}  // namespace kotonami
