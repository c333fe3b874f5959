// Texts that are not all UTF-8, read stretch by stretch: each paragraph in
// the charset its bytes fit, every valid UTF-8 character as it stands, and
// every stretch read otherwise reported.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Charsets.h"
#include "Repair.h"
#include "Streamed.h"

namespace kotonami::repair {
namespace {

using kotonami::testing::Hex;
using testing::ExpectStreamedSame;

constexpr std::string_view kLatin = "bytes outside UTF-8 read as CP1252";
constexpr std::string_view kCp932 = "read as CP932";
constexpr std::string_view kEucJp = "read as EUC-JP";

struct Case {
  const char* name;
  std::string in;
  std::string want;
  std::vector<std::string_view> reasons;  // of the notes, in order; all of stretches read otherwise
};

void Check(const Case& c) {
  const Repaired got = RepairText(c.in);
  EXPECT_EQ(got.text, c.want) << c.name << "\n in:   " << Hex(c.in) << "\n got:  " << Hex(got.text);
  std::vector<std::string_view> reasons;
  for (const Note& note : got.notes) {
    EXPECT_EQ(note.damage, Damage::OtherCharset) << c.name << ": " << note.reason;
    EXPECT_TRUE(note.repaired) << c.name;
    reasons.push_back(note.reason);
  }
  EXPECT_EQ(reasons, c.reasons) << c.name;
  ExpectStreamedSame(c.in, got, c.name);
}

// "ü" is C3 BC in UTF-8 and FC in Latin-1; "ß" is DF in Latin-1.
TEST(RepairStretches, Utf8WithStrayLatin1) {
  const Case cases[] = {
      {"one line of both", "f\xC3\xBCr Gr\xFC\xDF" "e\n", "für Grüße\n", {kLatin}},
      {"a Latin-1 signature under UTF-8", "Viele Grüße aus Köln.\n\n-- \nJ\xF6rg M\xFCller\n",
       "Viele Grüße aus Köln.\n\n-- \nJörg Müller\n", {kLatin, kLatin}},
      {"Japanese UTF-8 with a Latin-1 name", "日本語のテキスト、Ren\xE9 さん\n", "日本語のテキスト、René さん\n",
       {kLatin}},
      {"a UTF-8 man page line, Latin-1 tail", ".SH BESCHREIBUNG\nf\xC3\xBCr st\xC3\xA4rker\n(c) Fran\xE7ois\n",
       ".SH BESCHREIBUNG\nfür stärker\n(c) François\n", {kLatin}},
      {"EUC-JP inside UTF-8 text", "日本語 \xC6\xFC\xCB\xDC ok\n", "日本語 日本 ok\n",
       {"bytes outside UTF-8 read as EUC-JP"}},
      // One common kanji that no letter touches, and a CP932 run one of
      // whose trail bytes is ASCII ("{" of 本).
      {"CP932 kanji among ASCII", "Subject: \x91\xE6" "2\x89\xF1\n", "Subject: 第2回\n",
       {"bytes outside UTF-8 read as CP932", "bytes outside UTF-8 read as CP932"}},
      {"CP932 with an ASCII trail byte", "日本語 \x93\xFA\x96\x7B\x8C\xEA: ok\n", "日本語 日本語: ok\n",
       {"bytes outside UTF-8 read as CP932"}},
  };
  for (const Case& c : cases) Check(c);
}

// Latin-1 and CP1252 texts come back as their characters, and no ASCII
// letter goes into a two-byte character: "ö" + "g" of "Dröge" is a
// user-defined CP932 code, "ä" + "f" a kanji, "Ö" a half-width katakana.
TEST(RepairStretches, Latin1AndCp1252Texts) {
  const Case cases[] = {
      {"Dröge", "Dr\xF6ge", "Dröge", {kLatin}},
      {"Gräfin", "Gr\xE4" "fin\n", "Gräfin\n", {kLatin}},
      {"capitals", "\xD6STERREICH, \xC9TAT\n", "ÖSTERREICH, ÉTAT\n", {kLatin, kLatin}},
      {"names", "J\xF6rg M\xFCller, Fran\xE7ois P\xE9rez, \xC5se \xD8sterg\xE5rd, Se\xF1or N\xFA\xF1" "ez\n",
       "Jörg Müller, François Pérez, Åse Østergård, Señor Núñez\n",
       {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin}},  // "úñ" is one run
      {"CP1252 punctuation", "\x93Quoted\x94 \x96 it\x92s \x80" "5 \x85\n", "“Quoted” – it’s €5 …\n",
       {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin}},
      {"copyright line", "Copyright \xA9 1999-2004 Andr\xE9 L\xF6wis\n", "Copyright © 1999-2004 André Löwis\n",
       {kLatin, kLatin, kLatin}},
  };
  for (const Case& c : cases) Check(c);
}

// A text of paragraphs in different charsets reads each in its own. A text
// wholly in one Japanese charset has no note: that is simply its charset.
TEST(RepairStretches, ParagraphsInDifferentCharsets) {
  // 日本語のテキスト in CP932; 日本語 in EUC-JP.
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
  const std::string euc = "\xC6\xFC\xCB\xDC\xB8\xEC";
  const Case cases[] = {
      {"four charsets", sjis + "\n\nこんにちは\n\n" + euc + "\r\n\r\nGr\xFC\xDF" "e\n",
       "日本語のテキスト\n\nこんにちは\n\n日本語\r\n\r\nGrüße\n", {kCp932, kEucJp, kLatin}},
      {"Shift_JIS alone", sjis + "\n\n" + sjis + "\n", "日本語のテキスト\n\n日本語のテキスト\n", {}},
      {"EUC-JP alone", euc + "\n\nab\n\n" + euc, "日本語\n\nab\n\n日本語", {}},
      {"a Shift_JIS name alone in its paragraph", sjis + "\n\n\x8E\x52\x93\x63\n", "日本語のテキスト\n\n山田\n", {}},
      {"UTF-8 then Shift_JIS", "für\n\n" + sjis + "\n", "für\n\n日本語のテキスト\n", {kCp932}},
      // Half-width katakana pairs are EUC-JP kanji: EUC-JP reads this
      // paragraph without an error up to its kanji in CP932, and no further.
      {"CP932 whose start reads in EUC-JP", "für\n\n\xB1\xB2\xB3\xB4" + sjis + "\n",
       "für\n\nｱｲｳｴ日本語のテキスト\n", {kCp932}},
      // Both read it whole and score alike: EUC-JP, whose codes CP932 would
      // also read, comes first.
      {"as much EUC-JP as CP932", "für\n\n\xB1\xB2\xB3\xB4\n", "für\n\n渦慨\n", {kEucJp}},
      // Letters and signs that UTF-8 reads stay UTF-8, though the text's
      // own charset reads them too: "ö" (C3 B6) is a kanji in EUC-JP, two
      // half-width katakana in CP932.
      {"UTF-8 letters among EUC-JP", euc + "\n\nK\xC3\xB6ln \xC2\xA9\n\n" + euc + "\n",
       "日本語\n\nKöln ©\n\n日本語\n", {kEucJp, kEucJp}},
      {"UTF-8 letters after Shift_JIS", sjis + "\n\nK\xC3\xB6ln, \xCE\xB1\xCE\xB2\n", "日本語のテキスト\n\nKöln, αβ\n",
       {kCp932}},
  };
  for (const Case& c : cases) Check(c);
}

// What the stretches must not cost: damage is repaired in each as before,
// and a Shift_JIS character split by a line break is joined.
TEST(RepairStretches, DamageInsideStretches) {
  const Repaired got = RepairText("Gr\xFC\xDF" "e =?UTF-8?B?5pel?=\n\n\x82\xB1\x82\r\n\xF1\n");
  EXPECT_EQ(got.text, "Grüße 日\n\nこん\n");
  std::vector<Damage> damage;
  for (const Note& note : got.notes) damage.push_back(note.damage);
  EXPECT_EQ(damage, (std::vector<Damage>{Damage::OtherCharset, Damage::EncodedWord, Damage::OtherCharset,
                                         Damage::SplitCharacter}));
}

// The check that proves a text clean UTF-8 (and so copied whole, with no
// stretch decided) agrees with the check of characters one by one, on UTF-8
// with bytes changed at random places: the faults of each kind (a lead
// without its continuation bytes, overlong forms, surrogates, past U+10FFFF)
// land beside every kind of character.
TEST(RepairStretches, Utf8CheckAgreesWithCharacters) {
  // Characters at the edges of the ranges, and ASCII.
  const std::string pieces[] = {"a", "é", "日", "本", "𝄞", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xF0\x90\x80\x80",
                                "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF", "xyz 0123456789"};
  const std::uint8_t replacements[] = {0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                                       0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'a', 0x00};
  std::mt19937 random(20261217);
  std::size_t valid = 0, invalid = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::size_t length = random() % 80;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    for (int change = random() % 3; change > 0 && !text.empty(); --change) {
      text[random() % text.size()] = static_cast<char>(replacements[random() % std::size(replacements)]);
    }
    bool characters = true;
    const auto* bytes = Bytes(text);
    for (std::size_t at = 0; at < text.size() && characters;) {
      const std::size_t n = Utf8CharLength(bytes + at, text.size() - at);
      characters = n > 0;
      at += n;
    }
    ASSERT_EQ(IsValidUtf8(text), characters) << Hex(text);
    (characters ? valid : invalid) += 1;
  }
  EXPECT_GT(valid, 1000u);
  EXPECT_GT(invalid, 1000u);
}

}  // namespace
}  // namespace kotonami::repair
