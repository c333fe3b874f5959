// What JIS byte extraction knows of a text's bytes: their classes, and the
// escape sequences that switch between roman and kanji mode. The table
// JisEscapes is the one definition of the sequences; both matchers below
// are derived from it, and the block loops use them too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kotonami {

enum class Mode : std::uint8_t { Roman, Kanji };

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCaret = 0x5E;    // "^", first half of the caret form "^["
constexpr std::uint8_t kBracket = 0x5B;  // "["

// Byte classes outside an escape sequence:
//   0x00-0x1F control, 0x20 space, 0xA0-0xDF half-width katakana: skipped;
//   0x21-0x7F: 7-bit bytes;
//   0x80-0x9F and 0xE0-0xFF: Shift_JIS lead bytes.
enum class ByteClass : std::uint8_t { Skipped, SevenBit, Lead };

constexpr std::uint8_t kFirstTrail = 0x20;     // a trail byte is the next byte >= 0x20
constexpr std::uint8_t kFirstKatakana = 0xA0;  // 0xA0-0xDF
constexpr std::uint8_t kKatakanaCount = 0x40;

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x21 && b <= 0x7F) {
      table[b] = ByteClass::SevenBit;
    } else if ((b >= 0x80 && b <= 0x9F) || b >= 0xE0) {
      table[b] = ByteClass::Lead;
    } else {
      table[b] = ByteClass::Skipped;
    }
  }
  return table;
}();

// The hiragana and katakana row bytes, which cast pair alignment's votes.
inline constexpr std::uint8_t kHiraganaRow = 0x24;  // "$"
inline constexpr std::uint8_t kKatakanaRow = 0x25;  // "%"
static_assert((kHiraganaRow & 0xFE) == (kKatakanaRow & 0xFE));
constexpr bool IsKanaRow(std::uint8_t byte) { return (byte & 0xFE) == kHiraganaRow; }

struct JisEscape {
  std::uint8_t bytes[4];
  std::uint8_t length;
  Mode mode;
};

// Tried in this order; the first row that matches wins. ESC "$@" and
// ESC "(I" are deliberately absent, and so is any sequence whose ESC or
// caret form is missing.
constexpr JisEscape JisEscapes[] = {
    {{kEsc, '$', 'B'}, 3, Mode::Kanji},
    {{kEsc, '$', 'J'}, 3, Mode::Kanji},
    {{kEsc, '(', 'J'}, 3, Mode::Roman},
    {{kEsc, '(', '@'}, 3, Mode::Roman},
    {{kEsc, '(', 'B'}, 3, Mode::Roman},
    {{kCaret, kBracket, '$', 'B'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '$', 'J'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '(', 'J'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', '@'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', 'B'}, 4, Mode::Roman},
};
constexpr std::size_t kLongestEscape = 4;  // the caret form

// The rows read as a form (ESC, or "^["), a set byte and a final byte, for
// the early way out of MatchEscape and for a matcher without a branch on the
// row. Derived from JisEscapes; the check below holds that every row fits
// this reading.
struct EscapeShape {
  std::uint8_t kanjiSet;          // the set byte of the kanji rows
  std::uint8_t romanSet;          // and of the roman rows
  std::uint64_t kanjiFinals = 0;  // bit (final - 0x40) for each kanji row's final byte
  std::uint64_t romanFinals = 0;
};

constexpr EscapeShape kEscapeShape = [] {
  EscapeShape shape{};
  for (const JisEscape& row : JisEscapes) {
    const std::uint8_t set = row.bytes[row.length - 2];
    const std::uint64_t final = std::uint64_t{1} << (row.bytes[row.length - 1] - 0x40);
    if (row.mode == Mode::Kanji) {
      shape.kanjiSet = set;
      shape.kanjiFinals |= final;
    } else {
      shape.romanSet = set;
      shape.romanFinals |= final;
    }
  }
  return shape;
}();

// Rows read as form, set byte and final byte: that holds when each mode has one set byte, the final
// bytes lie in 0x40-0x7F, and the ESC rows and the caret rows have the same sets and finals.
constexpr bool RowsHaveOneShape() {
  std::uint64_t finals[2][2] = {};  // [caret form][kanji]
  for (const JisEscape& row : JisEscapes) {
    const bool caretForm = row.bytes[0] == kCaret;
    const bool kanji = row.mode == Mode::Kanji;
    const std::uint8_t set = row.bytes[row.length - 2];
    const std::uint8_t final = row.bytes[row.length - 1];
    if (row.length != 3 + caretForm || (caretForm && row.bytes[1] != kBracket) ||
        (!caretForm && row.bytes[0] != kEsc) || final < 0x40 || final >= 0x80 ||
        set != (kanji ? kEscapeShape.kanjiSet : kEscapeShape.romanSet)) {
      return false;
    }
    finals[caretForm][kanji] |= std::uint64_t{1} << (final - 0x40);
  }
  return kEscapeShape.kanjiSet != kEscapeShape.romanSet && finals[0][0] == finals[1][0] &&
         finals[0][1] == finals[1][1];
}
static_assert(RowsHaveOneShape());

// The rows of one form (ESC, or "^["), which stand together in the table.
struct EscapeRows {
  std::size_t begin, end;
  std::size_t length;
};

constexpr EscapeRows RowsOfForm(std::uint8_t first) {
  EscapeRows rows{0, 0, 0};
  for (std::size_t i = 0; i < std::size(JisEscapes); ++i) {
    if (JisEscapes[i].bytes[0] != first) continue;
    if (rows.end == 0) rows = {i, i, JisEscapes[i].length};
    if (rows.end != i || rows.length != JisEscapes[i].length) return {0, 0, 0};
    rows.end = i + 1;
  }
  return rows;
}
constexpr EscapeRows kEscRows = RowsOfForm(kEsc);
constexpr EscapeRows kCaretRows = RowsOfForm(kCaret);
static_assert(kEscRows.end > kEscRows.begin && kCaretRows.end > kCaretRows.begin &&
                  kEscRows.end - kEscRows.begin + kCaretRows.end - kCaretRows.begin ==
                      std::size(JisEscapes),
              "every row begins with ESC or \"^\", and the rows of a form stand together");

// The first of `rows` that matches at `at`, all its bytes known to be there.
constexpr const JisEscape* FirstMatchingRow(const std::uint8_t* at, EscapeRows rows) {
  for (std::size_t i = rows.begin; i < rows.end; ++i) {
    bool same = true;
    for (std::size_t k = 1; k < rows.length; ++k) same &= at[k] == JisEscapes[i].bytes[k];
    if (same) return &JisEscapes[i];
  }
  return nullptr;
}

// The row of JisEscapes that matches at work[at], all of whose bytes lie
// before end; nullptr when none does. Only the rows of the form at hand are
// compared, and most ESC and "^" bytes of a text that is not JIS fail on
// the byte after them.
constexpr const JisEscape* MatchEscape(const std::uint8_t* work, std::size_t at, std::size_t end) {
  if (work[at] == kEsc) {
    if (end - at < kEscRows.length) return nullptr;
    const std::uint8_t set = work[at + 1];
    if (set != kEscapeShape.kanjiSet && set != kEscapeShape.romanSet) return nullptr;
    return FirstMatchingRow(work + at, kEscRows);
  }
  if (work[at] == kCaret) {
    if (end - at < kCaretRows.length || work[at + 1] != kBracket) return nullptr;
    return FirstMatchingRow(work + at, kCaretRows);
  }
  return nullptr;
}

// MatchEscape where all four bytes from `at` may be read, without a branch
// on which row matched. Returns the sequence's length and sets `mode` to the
// mode it selects, or returns 0 and leaves `mode` as it is.
constexpr std::size_t TakeEscape(const std::uint8_t* at, Mode& mode) {
  const bool caretForm = at[0] == kCaret;
  const std::uint8_t set = at[1 + caretForm];
  const std::uint8_t final = at[2 + caretForm];
  const bool isForm = (at[0] == kEsc) | (caretForm & (at[1] == kBracket));
  const unsigned place = static_cast<std::uint8_t>(final - 0x40);
  const bool finalInRange = place < 64;
  const std::uint64_t bit = std::uint64_t{finalInRange} << (place & 63);
  const bool kanji =
      isForm & (set == kEscapeShape.kanjiSet) & ((kEscapeShape.kanjiFinals & bit) != 0);
  const bool roman =
      isForm & (set == kEscapeShape.romanSet) & ((kEscapeShape.romanFinals & bit) != 0);
  mode = kanji ? Mode::Kanji : roman ? Mode::Roman : mode;
  return (kanji | roman) ? 3 + std::size_t{caretForm} : 0;
}

// The two matchers agree wherever four bytes can be read: for each row's
// form, with the row's set byte and every final byte, and with every set
// byte and the row's final byte.
constexpr bool MatchersAgree() {
  for (const JisEscape& row : JisEscapes) {
    const bool caretForm = row.bytes[0] == kCaret;
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (int varied = 0; varied < 2; ++varied) {
        std::uint8_t at[kLongestEscape] = {row.bytes[0], kBracket, 0, 0};
        at[1 + caretForm] = varied ? static_cast<std::uint8_t>(byte) : row.bytes[row.length - 2];
        at[2 + caretForm] = varied ? row.bytes[row.length - 1] : static_cast<std::uint8_t>(byte);
        const JisEscape* want = MatchEscape(at, 0, kLongestEscape);
        Mode mode = Mode::Roman;
        const std::size_t length = TakeEscape(at, mode);
        if (want ? length != want->length || mode != want->mode : length != 0) return false;
      }
    }
  }
  return true;
}
static_assert(MatchersAgree());

}  // namespace kotonami
