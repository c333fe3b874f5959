// The streaming interfaces of JIS byte extraction: the reader that sees the
// run as it is written, and the decoded text handed over a window at a
// time. Apart from the stage, so that pair alignment's counter and the
// stream's windows need no more of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kotonami {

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

}  // namespace kotonami
