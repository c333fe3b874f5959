// ISO-2022-JP (JIS) text to UTF-8: runs found in the text, whatever became of
// their ESC bytes, and the whole byte stream of an encoded word.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kotonami::repair {

// What stands for ESC before a designation ("$B", "$@", "(I", "(B", "(J").
enum class EscapeForm {
  Esc,       // the ESC byte itself
  Caret,     // "^[", as a terminal shows ESC
  Lost,      // nothing: the ESC byte was dropped
  Question,  // "?", as a converter shows a byte it cannot show
};

// Whether a JIS run opens at `at`, and in which form: an escape followed by
// the designation of kanji ("$B", "$@") or, except in the lost and "?" forms,
// half-width katakana ("(I"); or SO (0x0E) before a katakana byte, the
// shift to half-width katakana that SI (0x0F) ends, in the ESC form (a
// control byte is as sure a sign as ESC).
std::optional<EscapeForm> RunOpening(std::string_view text, std::size_t at);

// Katakana by SO goes back, on SI, to kanji (ShiftedFromKanji) or ends the
// run that SO opened (Shifted).
enum class RunMode { Kanji, Katakana, ShiftedFromKanji, Shifted };

// Where a reading of a run stands: between two of its steps, in a mode. Two
// readings of one form that stand at the same place in the same mode read on
// alike, whatever came before.
struct RunCursor {
  std::size_t pos = 0;
  RunMode mode = RunMode::Kanji;
  bool operator==(const RunCursor&) const = default;
};

// One step of a run: an escape that switches its mode, a character, or how
// the run ends.
struct RunStep {
  enum class Kind {
    Switch,
    Character,
    Closed,      // by its escape back to roman ("(B", "(J")
    Open,        // a byte that the run cannot hold came first (line break, 8-bit, end)
    NoCharacter  // a code that is no character
  };
  Kind kind = Kind::Open;
  std::size_t length = 0;  // bytes taken; 0 for Open
  char32_t code = 0;       // of a character
  bool text = false;       // a character that reads as text: kana, kanji, full-width forms
};

// The reading just after the opening at `at` in `form`.
RunCursor OpenRun(std::string_view text, std::size_t at, EscapeForm form);

// Reads the step at `cursor` and moves the cursor past it. SO and SI switch
// in every form, being bytes of their own. Inside a run the
// escapes come in the run's form; in the lost form only those that no code
// could be ("(B", "(J", "(I") end or switch it, as "$B" in a kanji run is the
// hiragana ぢ. In the caret form "^[" is always an escape: a run reaching
// one that switches to nothing ends there, open.
RunStep StepRun(std::string_view text, EscapeForm form, RunCursor& cursor);

// The whole ISO-2022-JP byte stream of an encoded word, which starts in roman
// mode, SO and SI shifts to and from half-width katakana included: appends
// its UTF-8 to `out`, or says why not (nullopt on success).
std::optional<std::string> DecodeIso2022Jp(std::string_view bytes, std::string& out);

}  // namespace kotonami::repair
