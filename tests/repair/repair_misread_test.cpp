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

// Text that is not misread, though it has the marks of a misreading.
TEST(Misread, LeftAsItIs) {
  const std::string texts[] = {
      "café, Grüß Gott, São Paulo, Ærø, „Zitat“, l’été, ¿Qué?, naïve œuvre™ — 10 €\n",
      "Ã‰tienne and ÃŸ are how some mail shows É and ß\n",
      "ｶﾀｶﾅ､ﾃｽﾄ and 半角ｶﾅ in one old mail\n",
      "文字化け… “引用” ※注意 ─── 縺 and 繧 as themselves\n",
      "printf(\"%s\\n\", u8\"日本語\"); // Ã © ±\n",
  };
  for (const std::string& text : texts) {
    const Repaired got = RepairText(text);
    EXPECT_EQ(got.text, text);
    EXPECT_TRUE(got.notes.empty()) << text << ": " << (got.notes.empty() ? "" : got.notes[0].reason);
  }
}

}  // namespace
}  // namespace kotonami::repair
