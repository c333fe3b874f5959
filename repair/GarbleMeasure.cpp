#include "GarbleMeasure.h"

#include <algorithm>
#include <cstdint>

#include "MisreadTables.h"

namespace kotonami::repair {
namespace {

enum class Kind : std::uint8_t {
  Ascii,  // first: a count starts after ASCII
  C1,           // U+0080-U+009F
  Cp1252Sign,   // what CP1252 makes of 0x80-0x9F
  LatinLetter,  // À-ÿ but × and ÷
  LatinSign,    // U+00A0-U+00BF, × and ÷
  Box,          // box drawing and shades, as CP850 reads its upper half
  Kana,
  Kanji,
  CrowdKanji,      // a CP932 reading of a UTF-8 lead byte and a continuation
  KanaCrowdKanji,  // one of a UTF-8 kana's lead bytes: U+7E3A U+7E67 U+7E5D
  CjkSign,         // U+3000-U+303F
  FullWidth,
  HalfKana,
  HalfSign,  // U+FF61-U+FF65, the half-width signs
  Lost,      // U+FFFD
  Symbol,    // signs Japanese charsets hold: circled numbers, arrows...
  Other,
};

bool In(const std::vector<char32_t>& sorted, char32_t code) {
  return std::binary_search(sorted.begin(), sorted.end(), code);
}

Kind KindOf(char32_t c) {
  if (c < 0x80) return Kind::Ascii;
  if (c < 0xA0) return Kind::C1;
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return Kind::LatinSign;
  if (c < 0x100) return Kind::LatinLetter;
  const MisreadTables& tables = Tables();
  if (In(tables.cp1252Signs, c)) return Kind::Cp1252Sign;
  if (c >= 0x3000 && c < 0x3040) return Kind::CjkSign;
  if (c >= 0x3040 && c < 0x3100) return Kind::Kana;
  if ((c >= 0x4E00 && c < 0xA000) || (c >= 0x3400 && c < 0x4DC0) || (c >= 0xF900 && c < 0xFB00)) {
    if (In(tables.kanaCrowdKanji, c)) return Kind::KanaCrowdKanji;
    return In(tables.crowdKanji, c) ? Kind::CrowdKanji : Kind::Kanji;
  }
  if (c >= 0xFF61 && c <= 0xFF65) return Kind::HalfSign;
  if (c > 0xFF65 && c <= 0xFF9F) return Kind::HalfKana;
  if ((c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFEF)) return Kind::FullWidth;
  if (c >= 0x2500 && c < 0x25A0) return Kind::Box;
  if (c == 0xFFFD) return Kind::Lost;
  // General punctuation, letterlike signs, arrows, mathematics, enclosed
  // numbers, shapes: all in the Japanese charsets.
  if ((c >= 0x2010 && c < 0x2070) || (c >= 0x2100 && c < 0x2300) || (c >= 0x2460 && c < 0x2500) ||
      (c >= 0x25A0 && c < 0x2700)) {
    return Kind::Symbol;
  }
  return Kind::Other;
}

bool IsLatinish(Kind k) {
  return k == Kind::C1 || k == Kind::Cp1252Sign || k == Kind::LatinLetter || k == Kind::LatinSign ||
         k == Kind::Box;
}

bool IsJapanese(Kind k) {
  return k == Kind::Kana || k == Kind::Kanji || k == Kind::CrowdKanji || k == Kind::KanaCrowdKanji ||
         k == Kind::CjkSign;
}

bool IsKanji(Kind k) { return k == Kind::Kanji || k == Kind::CrowdKanji || k == Kind::KanaCrowdKanji; }

bool IsHalfWidth(Kind k) { return k == Kind::HalfKana || k == Kind::HalfSign; }

std::size_t Alone(Kind k) {
  switch (k) {
    case Kind::C1: return 2;
    case Kind::Lost: return 1;
    case Kind::CrowdKanji: return 1;
    case Kind::KanaCrowdKanji: return 2;
    default: return 0;
  }
}

// Whether two neighbours are a pair that wrong readings make.
bool OddPair(Kind a, Kind b) {
  if (IsLatinish(a) && IsLatinish(b)) return !(a == Kind::LatinLetter && b == Kind::LatinLetter);
  if ((IsLatinish(a) && IsJapanese(b)) || (IsJapanese(a) && IsLatinish(b))) return true;
  if ((IsJapanese(a) && IsHalfWidth(b)) || (IsHalfWidth(a) && IsJapanese(b))) return true;
  return (a == Kind::HalfSign && b == Kind::HalfKana) || (a == Kind::HalfKana && b == Kind::HalfSign);
}

}  // namespace

// A small accented letter before a capital or a sign of ASCII:
// CP850 and CP1252 make that of a CP932 lead byte and its trail, while no
// word of a European language has it.
bool OddLetterBeforeAscii(char32_t previous, char32_t c) {
  const bool small = previous >= 0xDF && previous <= 0xFF && previous != 0xF7;
  return small && ((c >= 'A' && c <= 'Z') || c == '@' || (c >= '[' && c <= '`') || (c >= '{' && c <= '~'));
}

// Latin-1 characters each after an ASCII digit, capital or sign: UTF-16
// read as Latin-1 makes that of kana ("0" is the high byte of U+30xx),
// CP850 of CP932.
bool OddAlternation(Kind before, char32_t between, Kind kind) {
  const bool ascii = between > 0x20 && between < 0x7F && !(between >= 'a' && between <= 'z');
  return ascii && IsLatinish(before) && IsLatinish(kind);
}

void GarbleCount::AddOther(char32_t c) {
  const Kind kind = KindOf(c);
  const auto previous = static_cast<Kind>(previous_), before = static_cast<Kind>(before_);
  // A run of one sign (dashes, dots) is a rule or a pause, not garble.
  const bool odd = (OddPair(previous, kind) && c != previousCode_) || OddLetterBeforeAscii(previousCode_, c) ||
                   OddAlternation(before, previousCode_, kind);
  garble_ += Alone(kind) + (odd ? 1 : 0);
  before_ = previous_;
  previous_ = static_cast<std::uint8_t>(kind);
  previousCode_ = c;
}

std::size_t GarbleOf(std::u32string_view text) {
  GarbleCount count;
  for (const char32_t c : text) count.Add(c);
  return count.garble();
}

std::optional<std::size_t> JapaneseCharacters(std::u32string_view text) {
  std::size_t japanese = 0;
  for (const char32_t c : text) {
    const Kind kind = KindOf(c);
    if (kind == Kind::Kana || kind == Kind::Kanji || kind == Kind::CrowdKanji || kind == Kind::KanaCrowdKanji) {
      ++japanese;
    } else if (kind == Kind::LatinSign) {
      // Of Latin-1's signs, JIS X 0208 holds only these.
      if (c != 0xD7 && c != 0xF7 && c != 0xB0 && c != 0xB1 && c != 0xA7 && c != 0xA8 && c != 0xB4 &&
          c != 0xB6) {
        return std::nullopt;
      }
    } else if (kind != Kind::Ascii && kind != Kind::CjkSign && kind != Kind::FullWidth && !IsHalfWidth(kind) &&
               kind != Kind::Symbol && kind != Kind::Box && kind != Kind::Lost) {
      return std::nullopt;
    }
  }
  return japanese;
}

std::size_t KanjiCount(std::u32string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char32_t c) { return IsKanji(KindOf(c)); }));
}

std::size_t RareKanji(std::u32string_view text) {
  // Level 1 is CP932's 0x889F-0x9872, read off the charset's own table.
  const std::vector<std::uint16_t>& cp932 = Tables().readers[static_cast<int>(Reader::Cp932)].bytesOf;
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [&](char32_t c) {
    if (!IsKanji(KindOf(c))) return false;
    const std::uint16_t bytes = c < 0x10000 && !cp932.empty() ? cp932[c] : 0;
    return bytes < 0x889F || bytes > 0x9872;
  }));
}

bool OutsideCp932(char32_t c) {
  const std::vector<std::uint16_t>& cp932 = Tables().readers[static_cast<int>(Reader::Cp932)].bytesOf;
  return c >= 0x80 && (c >= 0x10000 || cp932.empty() || cp932[c] == 0);
}

std::size_t CountLost(std::u32string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), U'\uFFFD')); }

}  // namespace kotonami::repair
