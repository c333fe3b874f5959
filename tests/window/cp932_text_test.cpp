// The text box's CP932 boundary on its own: what bytes show as, what
// characters encode to, and that every byte string comes back unchanged.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "Cp932Text.h"
#include "Iconv.h"

namespace kotonami {
namespace {

using testing::Hex;

std::u16string Escape(unsigned char byte) { return std::u16string(1, Cp932EscapeBase + byte); }

// The character as the box shows it, with the selector of its `form`-th other
// CP932 form after it (0: the form it encodes to, no selector).
std::u16string Formed(std::u16string_view character, int form) {
  std::u16string shown(character);
  if (form != 0) shown += Cp932FormSelectors[form - 1];
  return shown;
}

// The parts joined, with no operator+ on a literal: GCC 12 warns falsely of
// an overlapping copy there (-Wrestrict).
std::u16string Cat(std::initializer_list<std::u16string_view> parts) {
  std::u16string text;
  for (const std::u16string_view part : parts) text += part;
  return text;
}

std::string RoundTrip(const std::string& bytes) { return Cp932FromDisplay(Cp932ToDisplay(bytes)); }

const std::u16string kFirst(1, Cp932FormSelectors[0]);
const std::u16string kSecond(1, Cp932FormSelectors[1]);

// Random texts that lean on what is hard to keep: lead bytes in runs, line
// breaks between lead and trail bytes, ESC and 0x1A. No NUL: texts never hold one.
std::string RandomText(std::mt19937& random) {
  static constexpr unsigned char kTricky[] = {0x81, 0x82, 0x87, 0x9F, 0xE0, 0xED, 0xEE, 0xFA,
                                              0xFC, 0xFD, 0xFF, 0x80, 0xA0, 0x0D, 0x0A, 0x1B,
                                              0x1A, 0x7F, 0x40, 0xA1};
  std::uniform_int_distribution<int> length(0, 64);
  std::uniform_int_distribution<int> anyByte(1, 255);
  std::uniform_int_distribution<int> tricky(0, std::size(kTricky) - 1);
  std::bernoulli_distribution pickTricky(0.5);
  std::string text;
  for (int i = length(random); i > 0; --i) {
    text += static_cast<char>(pickTricky(random) ? kTricky[tricky(random)] : anyByte(random));
  }
  return text;
}

TEST(Cp932Text, ShowsBytes) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string shown;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII, backslash and tilde as themselves", "a\\~ z", u"a\\~ z"},
      {"ESC, 0x1A, 0x1C and 0x7F as themselves", "\x1B\x1A\x1C\x7F", u"\x1B\x1A\x1C\x7F"},
      {"hiragana and kanji", "\x82\xA0\x88\x9F", u"あ亜"},
      {"half-width katakana", "\xB1\xDF", u"ｱﾟ"},
      {"NEC and IBM extensions", "\x87\x40\x87\x8A\x87\x54\xFA\x40", u"①㈱Ⅰⅰ"},
      {"line feed", "a\nb", u"a\nb"},
      {"CR escaped", "a\r\nb", Cat({u"a", Escape(0x0D), u"\nb"})},
      {"lone lead byte at the end", "a\x82", Cat({u"a", Escape(0x82)})},
      {"lead byte before a line feed", "\x82\n\xA0", Cat({Escape(0x82), u"\n", Escape(0xA0)})},
      {"bytes that start no character", "\x80\xA0\xFD\xFE\xFF",
       Cat({Escape(0x80), Escape(0xA0), Escape(0xFD), Escape(0xFE), Escape(0xFF)})},
      {"a form selector only after a character's other form",
       "\xEE\xE0\x8B\xB4\xFB\xFC\x8B\xB4", Cat({Formed(u"髙", 1), u"橋髙橋"})},
      {"lead byte with an invalid trail byte", "\x82\x20x", Cat({Escape(0x82), u" x"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Cp932ToDisplay(c.bytes) == c.shown);
    EXPECT_EQ(Hex(RoundTrip(c.bytes)), Hex(c.bytes));
  }
}

// Characters that CP932 holds in two or three places show as themselves
// whichever form the bytes use, keep their bytes, and keep them through an
// edit beside them.
TEST(Cp932Text, TwoFormCharactersShowAsThemselves) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string character;
    int form;
  } cases[] = {
      {"髙 NEC-selected (as ISO-2022-JP-MS restores it)", "\xEE\xE0", u"髙", 1},
      {"髙 IBM extension", "\xFB\xFC", u"髙", 0},
      {"﨑 NEC-selected", "\xED\x95", u"﨑", 1},
      {"﨑 IBM extension", "\xFA\xB1", u"﨑", 0},
      {"纊 NEC-selected, first of the area", "\xED\x40", u"纊", 1},
      {"≒ JIS", "\x81\xE0", u"≒", 0},
      {"≒ NEC row 13", "\x87\x90", u"≒", 1},
      {"∵ JIS", "\x81\xE6", u"∵", 0},
      {"∵ NEC row 13", "\x87\x9A", u"∵", 1},
      {"∵ IBM extension", "\xFA\x5B", u"∵", 2},
      {"￢ JIS", "\x81\xCA", u"￢", 0},
      {"￢ NEC-selected", "\xEE\xF9", u"￢", 1},
      {"￢ IBM extension", "\xFA\x54", u"￢", 2},
      {"Ⅰ NEC row 13", "\x87\x54", u"Ⅰ", 0},
      {"Ⅰ IBM extension", "\xFA\x4A", u"Ⅰ", 1},
      {"ⅰ IBM extension", "\xFA\x40", u"ⅰ", 0},
      {"ⅰ NEC-selected", "\xEE\xEF", u"ⅰ", 1},
      {"㈱ NEC row 13", "\x87\x8A", u"㈱", 0},
      {"㈱ IBM extension", "\xFA\x58", u"㈱", 1},
  };
  const std::string a = "\x82\xA0";  // あ typed on both sides
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Cp932ToDisplay(c.bytes) == Formed(c.character, c.form));
    EXPECT_EQ(Hex(RoundTrip(c.bytes)), Hex(c.bytes));
    EXPECT_EQ(Hex(Cp932FromDisplay(Cat({u"あ", Cp932ToDisplay(c.bytes), u"あ"}))),
              Hex(a + c.bytes + a));
    EXPECT_EQ(Cp932FromDisplay(c.character).size(), 2u);  // typed anew: the form it encodes to
  }
}

// Only bytes that CP932 cannot decode show as escape characters (and CR,
// left out here): every pair either shows as characters alone, or iconv
// cannot decode it whole.
TEST(Cp932Text, EveryDecodablePairShowsAsItsCharacter) {
  testing::Iconv decoder("UTF-32LE", "CP932");
  ASSERT_TRUE(decoder.ok());
  for (int lead = 0x81; lead < 0x100; ++lead) {
    for (int trail = 0x01; trail < 0x100; ++trail) {
      if (trail == 0x0D) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string shown = Cp932ToDisplay(pair);
      const bool escaped = std::any_of(shown.begin(), shown.end(), [](char16_t c) {
        return c >= Cp932EscapeBase && c <= Cp932EscapeBase + 0xFF;
      });
      ASSERT_FALSE(escaped && decoder.Convert(pair)) << "decodes but shows escaped: " << Hex(pair);
    }
  }
}

TEST(Cp932Text, SelectorsThatNameNoFormAddNothing) {
  const struct {
    const char* name;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"after a character of one form", Cat({u"あ", kFirst}), "\x82\xA0"},
      {"alone", kFirst, ""},
      {"at the start of a line", Cat({u"a\n", kSecond}), "a\n"},
      {"second selector of a character with two forms", Cat({u"髙", kSecond}), "\xFB\xFC"},
      {"after an escape character", Cat({Escape(0x82), kFirst}), "\x82"},
      {"two in a row", Cat({u"髙", kFirst, kFirst}), "\xEE\xE0"},
      {"after a character CP932 lacks", Cat({u"\u00E9", kFirst, u"x"}), "?x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Cp932FromDisplay(c.text)), Hex(c.bytes));
  }
}

TEST(Cp932Text, EncodesCharacters) {
  const struct {
    const char* name;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"empty", u"", ""},
      {"typed Japanese", u"あ亜ｱ①", "\x82\xA0\x88\x9F\xB1\x87\x40"},
      {"escape characters as their bytes", Cat({Escape(0x82), u"\n", Escape(0x0D)}), "\x82\n\r"},
      {"letter CP932 lacks", u"caf\u00E9", "caf?"},
      {"emoji, one question mark", u"a\U0001F600b", "a?b"},
      {"lone surrogate", Cat({u"a", std::u16string(1, 0xD800), u"b"}), "a?b"},
      {"missing character between escapes", Cat({Escape(0xFF), u"\u00E9", Escape(0xFF)}),
       "\xFF?\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Cp932FromDisplay(c.text)), Hex(c.bytes));
  }
}

TEST(Cp932Text, EveryByteAndPairComesBack) {
  for (int first = 1; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second != 0) bytes += static_cast<char>(second);
      ASSERT_EQ(Hex(RoundTrip(bytes)), Hex(bytes));
    }
  }
}

TEST(Cp932Text, RandomTextsComeBack) {
  std::mt19937 random(20261215);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = RandomText(random);
    ASSERT_EQ(Hex(RoundTrip(text)), Hex(text));
  }
}

// Editing one place of the shown text changes no byte elsewhere: the bytes
// of the text before and after an inserted character stay as they were.
TEST(Cp932Text, InsertingChangesNoOtherByte) {
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    const std::string before = RandomText(random);
    const std::string after = RandomText(random);
    const std::u16string shown = Cat({Cp932ToDisplay(before), u"あ", Cp932ToDisplay(after)});
    ASSERT_EQ(Hex(Cp932FromDisplay(shown)), Hex(before + "\x82\xA0" + after));
  }
}

}  // namespace
}  // namespace kotonami
