// Stage 2: collects the JIS code bytes of the decoded text into one bare run
// behind the alignment sentinel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "JisText.h"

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

// The hiragana and katakana row bytes, which cast pair alignment's votes.
inline constexpr std::uint8_t kHiraganaRow = 0x24;  // "$"
inline constexpr std::uint8_t kKatakanaRow = 0x25;  // "%"
static_assert((kHiraganaRow & 0xFE) == (kKatakanaRow & 0xFE));
constexpr bool IsKanaRow(std::uint8_t byte) { return (byte & 0xFE) == kHiraganaRow; }

// In Shift_JIS mode (not half-width exclusive), the votes of the run that
// ExtractJisRun collects from a text held whole, as PairVotes counts them
// from position 1, found without writing the run: every pair begins at an
// odd position, so it votes +1 when its row byte is "$" or "%" and -1 when
// its cell byte is, and the closing byte stands at an odd position too.
long ShiftJisRunVotes(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength);

// Reads work[0, scanEnd], where work[scanEnd] is a NUL, and writes jis:
// the sentinel at 0, the collected bytes from 1, a NUL after them.
// Returns n, the number of collected bytes (jis[n + 1] is the NUL).
// jis must hold scanEnd + 2 bytes; those after the NUL may be left as
// scratch (runs are copied sixteen bytes at a time).
std::size_t ExtractJisBytes(const std::uint8_t* work, std::size_t scanEnd,
                            bool HalfWidthExclusive, ExtractionState& state,
                            std::uint8_t* jis);

// Sees the run as it is written: Read is called with each stretch of bytes
// written since the last call, jis[from, to), while they are still in the
// nearest cache. Pair alignment counts its votes this way instead of
// reading the run again.
//
// Read returns where writing goes on: `to` when the run stays where it was
// written, or a position of the same parity nearer the start when the
// reader has taken the bytes away to make room (it may keep some of them
// just before that position). Positions keep their parity, so a reader that
// reads the run this way sees each byte at a position of the parity it has
// in the whole run, and the run needs a block of kRunBlockSize bytes only.
//
// A reader that has seen all it needs of the run says so (Satisfied): the
// extraction then stops after the stretch it has just read, with no closing
// step.
class RunReader {
 public:
  virtual std::size_t Read(std::uint8_t* jis, std::size_t from, std::size_t to) = 0;
  bool Satisfied() const { return satisfied_; }

 protected:
  ~RunReader() = default;
  bool satisfied_ = false;
};

// Extraction hands its reader what it wrote every kReadChunk bytes or
// sooner: between two calls it writes less than twice that, and the block
// loops store scratch a few dozen bytes past what they write.
inline constexpr std::size_t kReadChunk = 4096;
inline constexpr std::size_t kRunBlockSize = 2 * kReadChunk + 128;

// ExtractJisBytes for a caller that knows textLength, the position of the
// first NUL of work (scanEnd when work[0, scanEnd) holds none), and that
// reads the run as it is written. work[scanEnd] is not read, so work may be
// the input text itself. The reader sees the collected bytes of the pass
// that counts, and the closing step's.
std::size_t ExtractJisRun(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength,
                          bool HalfWidthExclusive, ExtractionState& state, std::uint8_t* jis,
                          RunReader& reader);

// The decoded text a window at a time, for a run extracted without the
// whole decoded text in memory. Each window holds the bytes a pass left
// unexamined at the end of the one before it, then the text that follows.
class TextWindows {
 public:
  struct Window {
    const std::uint8_t* bytes;
    std::size_t size;
    bool last;  // it ends where the text ends
  };
  // The text's first window; each pass starts here again.
  virtual Window First() = 0;
  // The window after one that was not the last, beginning with the `count`
  // bytes at `keep` (at most kLongestEscape, from the window before).
  virtual Window Next(const std::uint8_t* keep, std::size_t count) = 0;
  // Whether the text holds a NUL byte; asked once the last window was read.
  virtual bool HoldsNul() const = 0;

 protected:
  ~TextWindows() = default;
};

// A decoded text held whole, work[0, scanEnd) with its first NUL at
// textLength (scanEnd when it has none): one window.
class WholeText final : public TextWindows {
 public:
  WholeText(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength)
      : work_(work), scanEnd_(scanEnd), textLength_(textLength) {}
  Window First() override { return {work_, scanEnd_, true}; }
  Window Next(const std::uint8_t*, std::size_t) override { return First(); }  // never asked
  bool HoldsNul() const override { return textLength_ < scanEnd_; }

 private:
  const std::uint8_t* work_;
  std::size_t scanEnd_;
  std::size_t textLength_;
};

// ExtractJisRun over a text in windows: the same run, handed to the reader
// alike. The text's last byte is jis's closing byte as ExtractJisRun keeps
// it, and the text ends at its first NUL just the same.
std::size_t ExtractJisRun(TextWindows& text, bool HalfWidthExclusive, ExtractionState& state,
                          std::uint8_t* jis, RunReader& reader);

}  // namespace kotonami
