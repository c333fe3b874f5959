// Stage 2: collects the JIS code bytes of the decoded text into one bare run
// behind the alignment sentinel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "JisText.h"
#include "RunReading.h"

namespace kotonami {

// The byte stored at JisBuffer position 0. Pair alignment may make it the row
// byte of the first pair: a lost hiragana row byte comes back that way.
inline constexpr std::uint8_t kSentinel = 0x24;  // "$"

// The extraction state that RestoreText sets up and only stage 2 changes.
// countedFrom is what a second extraction of the same text needs to run
// only the pass that counts: the mode that pass started in.
struct ExtractionState {
  Mode mode = Mode::Roman;
  int passesLeft = 2;
  Mode countedFrom = Mode::Roman;
};

struct JisCode {
  std::uint8_t row;
  std::uint8_t cell;
  friend bool operator==(const JisCode&, const JisCode&) = default;
};

// Shift_JIS lead and trail byte to a JIS code, by byte arithmetic that wraps
// modulo 256. The standard mapping for every JIS X 0208 code; defined for
// every pair of bytes.
JisCode SjisToJis(std::uint8_t lead, std::uint8_t trail);

// In Shift_JIS mode (not half-width exclusive), the votes of the run that
// ExtractJisRun collects from a text held whole, as PairVotes counts them
// from position 1, found without writing the run: every pair begins at an
// odd position, so it votes +1 when its row byte is "$" or "%" and -1 when
// its cell byte is, and the closing byte stands at an odd position too.
long ShiftJisRunVotes(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength);

// Reads work[0, scanEnd) and writes jis: the sentinel at 0, the collected
// bytes from 1, a NUL after them. Returns n, the number of collected bytes
// (jis[n + 1] is the NUL). jis must hold scanEnd + 2 bytes; those after the
// NUL may be left as scratch (runs are copied sixteen bytes at a time).
// textLength is the position of the first NUL of work (scanEnd when
// work[0, scanEnd) holds none). work[scanEnd] is not read, so work may be
// the input text itself. The reader sees the collected bytes of the pass
// that counts, and the closing step's, as they are written.
std::size_t ExtractJisRun(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength,
                          bool HalfWidthExclusive, ExtractionState& state, std::uint8_t* jis,
                          RunReader& reader);

// ExtractJisRun over a text in windows: the same run, handed to the reader
// alike. The text's last byte is jis's closing byte as ExtractJisRun keeps
// it, and the text ends at its first NUL just the same.
std::size_t ExtractJisRun(TextWindows& text, bool HalfWidthExclusive, ExtractionState& state,
                          std::uint8_t* jis, RunReader& reader);

}  // namespace kotonami
