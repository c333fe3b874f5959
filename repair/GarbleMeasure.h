// How garbled a stretch of text reads, in one place: the measure that says
// whether a stretch looks like text read in the wrong charset, and whether a
// reading of it in another charset is clearly better.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kotonami::repair {

// The garble of `text`, a sum over its characters and their neighbours that
// ordinary text in any script keeps at or near 0. It counts what wrong
// readings leave behind and real text never holds:
// - C1 controls (2 each) and U+FFFD (1 each);
// - a Latin-1 sign or a CP1252 sign beside another non-ASCII Latin-1 or
//   CP1252 character, or beside kana or kanji; two accented letters side by
//   side count nothing (French has them), nor a run of one sign (a rule of
//   dashes);
// - the kanji that CP932 makes of a UTF-8 lead byte and a continuation (lead
//   0xE3-0xE9, trail 0x80-0xBF), 1 each, 2 for the three that every kana of
//   UTF-8 becomes (U+7E3A, U+7E67, U+7E5D);
// - half-width katakana beside full-width kana or kanji, and a half-width
//   comma or middle dot beside half-width katakana (EUC-JP read as CP932);
// - a small accented letter before an ASCII capital or sign, and Latin-1
//   characters with one such between them (CP932 read as CP850, UTF-16LE
//   read as Latin-1).
// The sets come from the charsets through the converter, at first use.
std::size_t GarbleOf(std::u32string_view text);

// GarbleOf a character at a time, for text that is not yet code points:
// the garble of the characters added so far.
class GarbleCount {
 public:
  void Add(char32_t c) {
    // ASCII adds nothing but after a small accented letter (ß-ÿ): it only
    // moves the neighbours on. Most characters of a word go this way.
    if (c < 0x80 && (previousCode_ < 0xDF || previousCode_ > 0xFF)) {
      before_ = previous_;
      previous_ = 0;  // ASCII
      previousCode_ = c;
      return;
    }
    AddOther(c);
  }
  std::size_t garble() const { return garble_; }

 private:
  void AddOther(char32_t c);

  std::size_t garble_ = 0;
  // The kinds of the last two characters (GarbleMeasure.cpp's Kind), and the last one.
  std::uint8_t previous_ = 0, before_ = 0;
  char32_t previousCode_ = 0;
};

// How many kana and kanji `text` holds, when nothing in it belongs to
// another script (Latin accents, C1, Greek, Cyrillic...); nullopt if so.
std::optional<std::size_t> JapaneseCharacters(std::u32string_view text);

// How many kanji `text` holds, and how many of them are not of JIS level 1
// (the 2965 common kanji): level 2, CP932's extensions, or in no Japanese
// charset. Chance pairings of bytes give mostly such rare kanji.
std::size_t KanjiCount(std::u32string_view text);
std::size_t RareKanji(std::u32string_view text);

// Whether CP932 has no character for `c`: JIS X 0213's rarer kanji, read
// from bytes where CP932 has its NEC and IBM kanji, are such.
bool OutsideCp932(char32_t c);

// How many U+FFFD `text` holds.
std::size_t CountLost(std::u32string_view text);

}  // namespace kotonami::repair
