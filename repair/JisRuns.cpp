#include "JisRuns.h"

#include "Charsets.h"

namespace kotonami::repair {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kShiftOut = 0x0E;  // SO: to half-width katakana
constexpr std::uint8_t kShiftIn = 0x0F;   // SI: back from it

enum class Mode { Roman, Kanji, Katakana };

// The mode that the two-byte designation at `at` selects.
std::optional<Mode> Designation(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  const char set = text[at], final = text[at + 1];
  if (set == '$' && (final == 'B' || final == '@')) return Mode::Kanji;
  if (set == '(' && (final == 'B' || final == 'J')) return Mode::Roman;
  if (set == '(' && final == 'I') return Mode::Katakana;
  return std::nullopt;
}

// The length of the escape in `form` at `at`; nullopt when there is none.
std::optional<std::size_t> EscapeAt(std::string_view text, std::size_t at, EscapeForm form) {
  const std::size_t left = text.size() - at;
  switch (form) {
    case EscapeForm::Esc: return left >= 1 && text[at] == char(kEsc) ? std::optional<std::size_t>(1) : std::nullopt;
    case EscapeForm::Caret:
      return left >= 2 && text[at] == '^' && text[at + 1] == '[' ? std::optional<std::size_t>(2) : std::nullopt;
    case EscapeForm::Question: return left >= 1 && text[at] == '?' ? std::optional<std::size_t>(1) : std::nullopt;
    case EscapeForm::Lost: return 0;
  }
  return std::nullopt;
}

// Whether an escape of any form may start with `byte`: ESC, "^", "?", or
// the designation itself where ESC was lost.
bool MayStartEscape(std::uint8_t byte) {
  return byte == kEsc || byte == '^' || byte == '?' || byte == '$' || byte == '(';
}

bool IsJisByte(std::uint8_t byte) { return byte >= 0x21 && byte <= 0x7E; }
bool IsKatakanaByte(std::uint8_t byte) { return byte >= 0x21 && byte <= 0x5F; }

// U+FF61-U+FF9F, the half-width katakana of JIS X 0201 bytes 0x21-0x5F.
void AppendKatakana(std::uint8_t byte, std::string& out) {
  AppendCodePoint(0xFF61 + (byte - 0x21), out);
}

// JIS X 0208 rows that hold what Japanese text is written with: punctuation
// and full-width forms (1), full-width digits and letters (3), kana (4, 5),
// NEC row 13 (①, ㈱), the kanji (16-84) and the IBM kanji (89-92). Not the
// symbols of row 2 (↑ is `",`), Greek, Cyrillic or box drawing, which code
// punctuation reads as.
bool IsTextRow(std::uint8_t row) {
  return row == 0x21 || row == 0x23 || row == 0x24 || row == 0x25 || row == 0x2D ||
         (row >= 0x30 && row <= 0x74) || (row >= 0x79 && row <= 0x7C);
}

// The escape and designation at `at` inside a run in `mode`, as their total
// length and the mode they select.
struct Switch {
  std::size_t length;
  Mode mode;
};
std::optional<Switch> SwitchAt(std::string_view text, std::size_t at, EscapeForm form, Mode mode) {
  if (at >= text.size() || !MayStartEscape(Bytes(text)[at])) return std::nullopt;
  const std::optional<std::size_t> escape = EscapeAt(text, at, form);
  if (!escape) return std::nullopt;
  const std::optional<Mode> next = Designation(text, at + *escape);
  if (!next) return std::nullopt;
  // Without ESC, "$B" and "$@" in a kanji run are characters.
  if (form == EscapeForm::Lost && mode == Mode::Kanji && *next == Mode::Kanji) return std::nullopt;
  return Switch{*escape + 2, *next};
}

}  // namespace

std::optional<EscapeForm> RunOpening(std::string_view text, std::size_t at) {
  if (at + 1 < text.size() && Bytes(text)[at] == kShiftOut && IsKatakanaByte(Bytes(text)[at + 1])) {
    return EscapeForm::Esc;
  }
  if (at >= text.size() || !MayStartEscape(Bytes(text)[at])) return std::nullopt;
  for (const EscapeForm form : {EscapeForm::Esc, EscapeForm::Caret, EscapeForm::Question, EscapeForm::Lost}) {
    const std::optional<std::size_t> escape = EscapeAt(text, at, form);
    if (!escape) continue;
    const std::optional<Mode> mode = Designation(text, at + *escape);
    if (mode == Mode::Kanji) return form;
    const bool marked = form == EscapeForm::Esc || form == EscapeForm::Caret;
    if (mode == Mode::Katakana && marked) return form;
  }
  return std::nullopt;
}

RunCursor OpenRun(std::string_view text, std::size_t at, EscapeForm form) {
  if (Bytes(text)[at] == kShiftOut) return {at + 1, RunMode::Shifted};
  const std::size_t escape = *EscapeAt(text, at, form);
  const Mode mode = *Designation(text, at + escape);
  return {at + escape + 2, mode == Mode::Katakana ? RunMode::Katakana : RunMode::Kanji};
}

// SO or SI at the cursor, as a step: SO shifts a kanji run to katakana, SI
// shifts it back or ends the run that SO opened; in a katakana run both
// change nothing.
std::optional<RunStep> ShiftAt(std::string_view text, RunCursor& cursor) {
  if (cursor.pos >= text.size()) return std::nullopt;
  const std::uint8_t byte = Bytes(text)[cursor.pos];
  if (byte != kShiftOut && byte != kShiftIn) return std::nullopt;
  RunStep step;
  step.kind = RunStep::Kind::Switch;
  step.length = 1;
  ++cursor.pos;
  if (byte == kShiftOut && cursor.mode == RunMode::Kanji) cursor.mode = RunMode::ShiftedFromKanji;
  if (byte == kShiftIn && cursor.mode == RunMode::ShiftedFromKanji) cursor.mode = RunMode::Kanji;
  if (byte == kShiftIn && cursor.mode == RunMode::Shifted) step.kind = RunStep::Kind::Closed;
  return step;
}

namespace {

// A JIS X 0208 code of a kanji run, as a step.
RunStep KanjiStep(std::uint8_t row, std::uint8_t cell) {
  RunStep step;
  step.length = 2;
  step.code = JisCharacter(row, cell);
  step.kind = step.code == 0 ? RunStep::Kind::NoCharacter : RunStep::Kind::Character;
  step.text = IsTextRow(row);
  return step;
}

// Whether the pair `first`, `second` of a kanji run is a code for certain:
// two JIS bytes that no escape of the run's form starts with ("^[" in the
// caret form, "?" in the "?" form, "(" where ESC was lost; "$B" and "$@"
// are codes there, as SwitchAt says).
bool SurelyCode(std::uint8_t first, std::uint8_t second, EscapeForm form) {
  if (!IsJisByte(first) || !IsJisByte(second)) return false;
  switch (form) {
    case EscapeForm::Esc: return true;
    case EscapeForm::Caret: return first != '^';
    case EscapeForm::Question: return first != '?';
    case EscapeForm::Lost: return first != '(';
  }
  return false;
}

}  // namespace

RunStep StepRun(std::string_view text, EscapeForm form, RunCursor& cursor) {
  const auto* bytes = Bytes(text);
  const std::size_t pos = cursor.pos;
  // Most steps of a kanji run: a code, without an escape to look for.
  if (cursor.mode == RunMode::Kanji && pos + 1 < text.size() && SurelyCode(bytes[pos], bytes[pos + 1], form)) {
    cursor.pos += 2;
    return KanjiStep(bytes[pos], bytes[pos + 1]);
  }
  const Mode mode = cursor.mode == RunMode::Kanji ? Mode::Kanji : Mode::Katakana;
  if (const std::optional<RunStep> shift = ShiftAt(text, cursor)) return *shift;
  RunStep step;
  if (const std::optional<Switch> next = SwitchAt(text, pos, form, mode)) {
    step.length = next->length;
    cursor.pos += next->length;
    if (next->mode == Mode::Roman) {
      step.kind = RunStep::Kind::Closed;
    } else {
      step.kind = RunStep::Kind::Switch;
      cursor.mode = next->mode == Mode::Kanji ? RunMode::Kanji : RunMode::Katakana;
    }
    return step;
  }
  if (form == EscapeForm::Caret && pos + 1 < text.size() && bytes[pos] == '^' && bytes[pos + 1] == '[') {
    return step;  // open
  }
  if (mode == Mode::Kanji && pos + 1 < text.size() && IsJisByte(bytes[pos]) && IsJisByte(bytes[pos + 1])) {
    cursor.pos += 2;
    return KanjiStep(bytes[pos], bytes[pos + 1]);
  }
  if (mode == Mode::Katakana && pos < text.size() && IsKatakanaByte(bytes[pos])) {
    step.kind = RunStep::Kind::Character;
    step.length = 1;
    cursor.pos += 1;
    step.code = 0xFF61 + (bytes[pos] - 0x21);  // U+FF61-U+FF9F, JIS X 0201 bytes 0x21-0x5F
    step.text = bytes[pos] >= 0x26;            // ｦ on; before it ｡｢｣､･
    return step;
  }
  return step;  // open: the run goes no further
}

std::optional<std::string> DecodeIso2022Jp(std::string_view bytes, std::string& out) {
  const auto* data = Bytes(bytes);
  Mode mode = Mode::Roman;
  std::optional<Mode> shiftedFrom;  // the mode SI goes back to
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::uint8_t byte = data[pos];
    if (byte == kShiftOut || byte == kShiftIn) {
      if (byte == kShiftOut && !shiftedFrom) {
        shiftedFrom = mode;
        mode = Mode::Katakana;
      } else if (byte == kShiftIn && shiftedFrom) {
        mode = *shiftedFrom;
        shiftedFrom.reset();
      }
      ++pos;
    } else if (byte == kEsc) {
      const std::optional<Mode> next = Designation(bytes, pos + 1);
      if (!next) return "unknown escape sequence in ISO-2022-JP";
      mode = *next;
      pos += 3;
    } else if (mode == Mode::Kanji && IsJisByte(byte)) {
      if (pos + 1 >= bytes.size() || !IsJisByte(data[pos + 1])) return "a JIS code cut in half";
      const char32_t code = JisCharacter(byte, data[pos + 1]);
      if (code == 0) return "JIS run holds codes that are no characters";
      AppendCodePoint(code, out);
      pos += 2;
    } else if (mode == Mode::Katakana && IsKatakanaByte(byte)) {
      AppendKatakana(byte, out);
      ++pos;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);  // roman text, and controls in any mode
      ++pos;
    } else {
      return "8-bit byte in ISO-2022-JP";
    }
  }
  return std::nullopt;
}

}  // namespace kotonami::repair
