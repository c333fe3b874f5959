// Text read in the wrong charset and stored again: a table for each
// misreading, its lossy forms and two layers, each with text around it;
// and text that only looks like one, left as it is.
#include <gtest/gtest.h>

#include <string>

#include "Bytes.h"
#include "Repair.h"
#include "Streamed.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using kotonami::testing::Hex;
using testing::Convert;
using testing::ExpectStreamedSame;

struct Case {
  const char* name;
  std::string in;
  std::string want;
  std::string reading;  // the reason of the one misread-text note; "" for none
};

void Check(const Case& c) {
  const Repaired got = RepairText(c.in);
  EXPECT_EQ(got.text, c.want) << c.name << "\n in:   " << Hex(c.in) << "\n got:  " << Hex(got.text);
  std::string reasons;
  for (const Note& note : got.notes) {
    EXPECT_EQ(note.damage, Damage::MisreadText) << c.name;
    EXPECT_TRUE(note.repaired) << c.name << ": " << note.reason;
    reasons += note.reason;
  }
  EXPECT_EQ(reasons, c.reading) << c.name;
  ExpectStreamedSame(c.in, got, c.name);
}

// The misread strings are what Python's codecs give (errors="replace" or
// "ignore" for the lossy ones; "・" where a Windows converter writes it).
TEST(Misread, Utf8ReadAsCp932) {
  const Case cases[] = {
      {"kana", "Hello: 縺薙ｓ縺ｫ縺｡縺ｯ (greeting)\n", "Hello: こんにちは (greeting)\n", "UTF-8 read as CP932"},
      {"kanji", "件名 譌･譛ｬ隱槭〒 end", "件名 日本語で end", "UTF-8 read as CP932"},
      {"a byte without a reading, as ・, and the TAB after it swallowed", "AAA_鬥ｬ蜷・繧ｭ繝ｼ.txt",
       "AAA_馬\xEF\xBF\xBDキー.txt", "UTF-8 read as CP932; 1 character lost, written as U+FFFD"},
      {"as ? at the end", "name=繝輔ぃ繧､繝ｫ蜷阪〒縺?", "name=ファイル名で\xEF\xBF\xBD",
       "UTF-8 read as CP932; 1 character lost, written as U+FFFD"},
      {"stored in CP932, among clean CP932",
       *Convert("日本語のテキストです。件名: 縺薙ｓ縺ｫ縺｡縺ｯ\n", "UTF-8", "CP932"),
       "日本語のテキストです。件名: こんにちは\n", "UTF-8 read as CP932"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Misread, Cp932ReadAsCp1252) {
  const Case cases[] = {
      {"hiragana", "<p>‚±‚ñ‚É‚¿‚Í</p>", "<p>こんにちは</p>", "CP932 read as CP1252"},
      {"0x81 as ?", "ƒrƒ…?[‚Å“G‚ð•\\Ž¦", "ビュ\xEF\xBF\xBDで敵を表示",
       "CP932 read as CP1252; 1 character lost, written as U+FFFD"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Misread, Cp932ReadAsCp850) {
  const Case cases[] = {
      {"a file name", "âtâ@âCâïû╝üiâeâXâgüj.png", "ファイル名（テスト）.png", "CP932 read as CP850"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Misread, Utf8ReadAsWestern) {
  const Case cases[] = {
      {"CP1252", "Title: æ—¥æœ¬èªžã®æ–‡å\u00AD—\n", "Title: 日本語\xEF\xBF\xBD文字\n",
       "UTF-8 read as CP1252; 1 character lost, written as U+FFFD"},
      {"Latin-1, C1 kept", "x æ\u0096\u0087å\u00AD\u0097å\u008C\u0096ã\u0081\u0091 y", "x 文字化け y",
       "UTF-8 read as Latin-1"},
      {"CP1252 with its undefined bytes dropped", "æ–‡å\u00AD—åŒ–ã‘", "文字化\xEF\xBF\xBD",
       "UTF-8 read as CP1252; 1 character lost, written as U+FFFD"},
      {"twice, の lost by the first", "Ã¦â€”Â¥Ã¦Å“Â¬Ã¨ÂªÅ¾Ã£Â®", "日本語\xEF\xBF\xBD",
       "UTF-8 read as CP1252, then UTF-8 read as CP1252; 1 character lost, written as U+FFFD"},
      {"Latin-1, then CP1252 with C1 dropped", "Ã¦Â—Â¥Ã¦ÂœÂ¬Ã¨ÂªÂžÃ£ÂÂ®",
       "日本語\xEF\xBF\xBD", "UTF-8 read as Latin-1, then UTF-8 read as CP1252; 1 character lost, written as U+FFFD"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Misread, EucJpAndUtf16) {
  const Case cases[] = {
      {"EUC-JP read as Latin-1", "- Ê¸»ú²½¤± -", "- 文字化け -", "EUC-JP read as Latin-1"},
      // Kanji alone, all of JIS level 1: each pair a Latin-1 sign or
      // capital and another non-ASCII character.
      {"EUC-JP kanji alone read as Latin-1", "- Ê¸»ú²½ -", "- 文字化 -", "EUC-JP read as Latin-1"},
      {"EUC-JP kanji alone, two", "[´Á»ú] ok", "[漢字] ok", "EUC-JP read as Latin-1"},
      {"EUC-JP read as CP932", "､ﾒ､鬢ｬ､ﾊ､ﾈ･ｫ･ｿ･ｫ･ﾊ", "ひらがなとカタカナ", "EUC-JP read as CP932"},
      {"UTF-16LE read as Latin-1", "(Á0ë0¿0ê0¹0)", "(チルタリス)", "UTF-16LE read as Latin-1"},
  };
  for (const Case& c : cases) Check(c);
}

// CP1252 has no character for 0x81, 0x8D, 0x8F, 0x90 and 0x9D, and some
// converters drop them without a trace: "ビュー" loses the 0x81 of ー and
// leaves "[" behind. Where one byte vanished, others may have (ロー without
// 0x8D and 0x81 reads as ゼ): such text is left, and reported.
TEST(Misread, Cp932ReadAsCp1252WithBytesDropped) {
  const std::string text = "ƒrƒ…[‚Å“G‚ð•\\Ž¦ ok";
  const Repaired got = RepairText(text);
  EXPECT_EQ(got.text, text);
  ASSERT_EQ(got.notes.size(), 1u);
  EXPECT_FALSE(got.notes[0].repaired);
  EXPECT_EQ(got.notes[0].damage, Damage::MisreadText);
  EXPECT_EQ(got.notes[0].length, text.size() - 3);
}

// Kanji alone from EUC-JP read as Latin-1 are taken only where all are of
// JIS level 1: level 2 is what chance pairs of bytes mostly read as. Such a
// stretch is left, and reported.
TEST(Misread, EucJpRareKanjiAloneLeft) {
  // 憂鬱曖昧 in EUC-JP (CD AB DD B5 DB A3 CB E6), read as Latin-1: 鬱 and 曖
  // are of JIS level 2. Written out as bytes: the tests' converter on
  // Windows gives no such text, and an empty result must not be read.
  const std::string damaged = "\u00CD\u00AB\u00DD\u00B5\u00DB\u00A3\u00CB\u00E6";
  const std::string text = "x " + damaged + " y";
  const Repaired got = RepairText(text);
  EXPECT_EQ(got.text, text);
  ASSERT_EQ(got.notes.size(), 1u);
  EXPECT_FALSE(got.notes[0].repaired);
  EXPECT_EQ(got.notes[0].reason, "EUC-JP read as Latin-1 gives kanji alone, not all of them common (JIS level 1)");
  EXPECT_EQ(got.notes[0].offset, 2u);
  EXPECT_EQ(got.notes[0].length, damaged.size());
}

// CP932's NEC and IBM rows (lead bytes 0xED 0xEE 0xFA-0xFC) read as
// Shift_JIS-2004 are rare kanji of JIS X 0213: reversed where at least
// three such characters, one beyond the BMP, tell it. Windows' code pages
// have no Shift_JIS-2004.
TEST(Misread, Cp932ReadAsShiftJis2004) {
#if defined(_WIN32)
  GTEST_SKIP() << "no Shift_JIS-2004 among Windows' code pages";
#endif
  struct Sample {
    const char* name;
    std::string before, cp932, after;
    bool repaired;  // else left; reported when `reported`
    bool reported;
  };
  const Sample cases[] = {
      // ①纊ⅷⅨ淼髙黑, the last four in the IBM rows; 黑 reads as U+29A72.
      {"NEC and IBM rows", "", "\x87\x40\xED\x40\xEE\xF6\xFA\x52\xFB\x45\xFB\xFC\xFC\x4B", "", true, true},
      {"among common text", "件名: ", "\x82\xB1\x82\xEA\xFB\xFC\x8B\xB4\x82\xCC\xFC\x4B\xFA\x52", " です", true,
       true},
      {"two that tell: reported", "x ", "\xFC\x4B\xED\x40", " y", false, true},
      // One alone is a rare kanji as a name has it.
      {"one that tells: left", "", "\xFC\x4B\x93\x63\x82\xB3\x82\xF1", "", false, false},
  };
  for (const Sample& c : cases) {
    const std::string misread = *Convert(c.cp932, "SHIFT_JISX0213", "UTF-8");
    const std::string text = c.before + misread + c.after;
    const Repaired got = RepairText(text);
    const std::string want = c.repaired ? c.before + *Convert(c.cp932, "CP932", "UTF-8") + c.after : text;
    EXPECT_EQ(got.text, want) << c.name;
    ASSERT_EQ(got.notes.size(), c.reported ? 1u : 0u) << c.name;
    if (!c.reported) continue;
    EXPECT_EQ(got.notes[0].repaired, c.repaired) << c.name;
    EXPECT_EQ(got.notes[0].reason.substr(0, 28), "CP932 read as Shift_JIS-2004") << c.name;
  }
  // JIS X 0213 text with a kanji beyond the BMP, and one with two that CP932
  // lacks in other rows: no misreading.
  for (const std::string text : {"𩩲田さん", "𠀋𡈽の話"}) {
    const Repaired got = RepairText(text);
    EXPECT_EQ(got.text, text);
    EXPECT_TRUE(got.notes.empty()) << text;
  }
}

// Text that is not misread, though it has the marks of a misreading.
TEST(Misread, LeftAsItIs) {
  const std::string texts[] = {
      "café, Grüß Gott, São Paulo, Ærø, „Zitat“, l’été, ¿Qué?, naïve œuvre™ — 10 €\n",
      "Ã‰tienne and ÃŸ are how some mail shows É and ß\n",
      "ｶﾀｶﾅ､ﾃｽﾄ and 半角ｶﾅ in one old mail\n",
      "文字化け… “引用” ※注意 ─── 縺 and 繧 as themselves\n",
      "printf(\"%s\\n\", u8\"日本語\"); // Ã © ±\n",
      "Maße: 20°±²³, ½¼ « Zitat » ±°\n",
  };
  for (const std::string& text : texts) {
    const Repaired got = RepairText(text);
    EXPECT_EQ(got.text, text);
    EXPECT_TRUE(got.notes.empty()) << text << ": " << (got.notes.empty() ? "" : got.notes[0].reason);
  }
}

}  // namespace
}  // namespace kotonami::repair
