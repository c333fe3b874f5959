// Text that was read in the wrong charset and stored again: UTF-8 read as
// CP932 (kana become U+7E3A U+7E67 U+7E5D and half-width katakana), CP932
// read as CP1252 or CP850 (lead bytes become U+201A, U+0192, a-circumflex),
// UTF-8 read as CP1252 or Latin-1 (lead bytes become a-tilde to e-acute),
// EUC-JP read as Latin-1 or as CP932, UTF-16LE read as Latin-1, and such
// readings on top of each other. A stage of the repair: it sees the text as
// it is decoded, and reverses a stretch only where the garble measure calls
// it garbled, the reversal is valid, reads as Japanese and is clearly less
// garbled. Bytes the wrong reading lost come back as U+FFFD, never as a
// guessed character. The examples are written as code points here: this
// file, like every source, must pass the repair unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Charsets.h"
#include "Repair.h"
#include "TextOutput.h"

namespace kotonami::repair {

// What the stage makes of one stretch (a run of text between blanks).
struct MisreadVerdict {
  bool repaired = false;
  // A reversal to one kana or kanji: repaired only beside a stretch of the
  // same readings on the same line.
  bool alone = false;
  std::string text;      // the reversal in UTF-8, when repaired or alone
  std::string readings;  // the readings reversed, when repaired or alone
  std::string reason;    // the readings and what was lost, or why it was left
};

// The verdict on `stretch` (UTF-8, no blank in it): nullopt when it does not
// look misread at all.
std::optional<MisreadVerdict> JudgeStretch(std::string_view stretch);

// Whether a mark of a misreading starts at text[at]: a character that
// clean text has only beside others, or never (Misreadings.cpp says which).
// Only a stretch that holds one is judged. A new mark goes both into this
// test, byte by byte, and into the block tests behind FindMisreadMark
// (engine/kernels/CleanTextScans.h).
bool IsMisreadMark(const std::uint8_t* text, std::size_t at, std::size_t size);

// The first position from `at` on where IsMisreadMark holds; `size` if none.
// It tests a block at a time, in the engine's active kernel.
std::size_t FindMisreadMark(const std::uint8_t* text, std::size_t at, std::size_t size);

class Misreadings {
 public:
  using NoteSink = std::function<void(Note&&)>;

  // Notes go to `notes`; none are made when it is empty.
  explicit Misreadings(const NoteSink& notes);
  Misreadings(const Misreadings&) = delete;
  Misreadings& operator=(const Misreadings&) = delete;

  // Appends `utf8`, which stands as it is in the input at `offset`, to `out`,
  // each misread stretch reversed.
  void Emit(std::string_view utf8, std::size_t offset, TextOutput& out);

  // The same for `utf8` known to hold no mark: appended whole, unsearched.
  void EmitClean(std::string_view utf8, std::size_t offset, TextOutput& out);

  // The same for text decoded from `charset`, input[offset, end): what is
  // appended to the output Begin returns passes the stage on its way to
  // `out`, a block at a time; End hands on the rest.
  TextOutput& Begin(std::size_t offset, std::size_t end, Charset charset, TextOutput& out);
  void End();

  // Between Begin and End: a note of the same input, handed on in the order
  // of offsets among the stage's own (by End at the latest).
  void Hold(Note&& note);

  // Bytes looked at so far, each time they were looked at.
  std::size_t work() const { return work_; }

 private:
  void Process(std::string_view utf8, TextOutput& out);
  void Release(std::size_t before);
  void Staged(std::string_view block);
  std::size_t SourceOffset(std::string_view utf8, std::size_t at);

  const NoteSink& notes_;
  std::size_t work_ = 0;
  // Where the text being processed stands in the input: directly (UTF-8 as
  // it is), or through its charset, counted up to `mappedUtf8_` of the
  // current piece.
  bool direct_ = true;
  Charset charset_ = Charset::Utf8;
  std::size_t source_ = 0;
  std::size_t sourceEnd_ = 0;  // where the decoded input ends
  std::deque<Note> held_;      // notes held until the stage has passed them
  std::size_t mappedUtf8_ = 0;
  // The staged path: decoded blocks, and the part after the last blank,
  // held until the stretch it starts is whole.
  TextOutput* out_ = nullptr;
  std::function<void(std::string_view)> stage_;
  TextOutput decoded_;
  std::string carry_;
};

}  // namespace kotonami::repair
