#include "Repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"
#include "Streamed.h"

namespace kotonami::repair {
namespace {

using namespace std::string_literals;

using kotonami::testing::Hex;
using testing::ExpectStreamedSame;

struct Case {
  const char* name;
  std::string in;
  std::string want;
  std::vector<Damage> repaired;  // the damage of each repair note, in order
};

void Check(const Case& c) {
  const Repaired got = RepairText(c.in);
  EXPECT_EQ(got.text, c.want) << c.name << "\n in:   " << Hex(c.in) << "\n got:  " << Hex(got.text);
  std::vector<Damage> repaired;
  for (const Note& note : got.notes) {
    EXPECT_TRUE(note.repaired) << c.name << ": " << DamageName(note.damage) << ": " << note.reason;
    repaired.push_back(note.damage);
  }
  EXPECT_EQ(repaired, c.repaired) << c.name;
  ExpectStreamedSame(c.in, got, c.name);
}

constexpr Damage kWord = Damage::EncodedWord;
constexpr Damage kRun = Damage::JisRun;
constexpr Damage kSplit = Damage::SplitCharacter;

// Base64 payloads from `printf '...' | base64`, the bytes written with
// Python's codecs (cp932, euc_jp, utf-8) where a charset is not JIS.
TEST(RepairText, EncodedWords) {
  const Case cases[] = {
      {"the restore's own road, with its context", "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=",
       "Subject: という", {kWord}},
      {"digits and ASCII around the word", "第24=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=No.4 URL",
       "第24というNo.4 URL", {kWord}},
      {"lower-case charset and b", "=?iso-2022-jp?b?GyRCJEgkJCQmGyhC?=", "という", {kWord}},
      {"mixed case", "=?Iso-2022-Jp?B?GyRCJEgkJCQmGyhC?=", "という", {kWord}},
      {"Q encoding", "(=?ISO-2022-JP?Q?=1B$B$H$$$&=1B(B?=)", "(という)", {kWord}},
      {"q, with _ for a space", "=?utf-8?q?caf=C3=A9_au_lait?=", "café au lait", {kWord}},
      {"ISO-2022-JP-MS with NEC and IBM codes", "=?ISO-2022-JP-MS?B?GyRCLSEtai1ifGIbKEI=?=",
       "①㈱№髙", {kWord}},
      {"CP50221, the same codes", "=?CP50221?B?GyRCLSEtai1ifGIbKEI=?=", "①㈱№髙", {kWord}},
      {"〜 in ISO-2022-JP stays U+301C", "=?ISO-2022-JP?B?GyRCIUEbKEI=?=", "\u301C", {kWord}},
      {"1978 kanji escape ESC $@", "=?ISO-2022-JP?B?GyRAJEgkJCQmGyhC?=", "という", {kWord}},
      {"Shift_JIS", "=?Shift_JIS?B?k/qWew==?=", "日本", {kWord}},
      {"Windows-31J", "=?windows-31j?B?k/qWew==?=", "日本", {kWord}},
      {"EUC-JP", "=?EUC-JP?B?xvzL3A==?=", "日本", {kWord}},
      {"UTF-8", "=?UTF-8?B?5pel5pys?=", "日本", {kWord}},
      {"US-ASCII", "=?us-ascii?Q?plain_text?=", "plain text", {kWord}},
      {"ISO-8859-1", "=?ISO-8859-1?B?Y2Fm6Q==?=", "café", {kWord}},
      {"language suffix", "=?UTF-8*ja?B?5pel5pys?=", "日本", {kWord}},
      {"adjacent words: the space between goes", "=?UTF-8?B?5pel?= =?UTF-8?B?5pys?=", "日本", {kWord}},
      {"folded header line", "Subject: =?UTF-8?B?5pel?=\r\n =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\r\n",
       "Subject: 日という\r\n", {kWord}},
      {"text between words stays", "=?UTF-8?B?5pel?= x =?UTF-8?B?5pys?=", "日 x 本", {kWord, kWord}},
      {"a blank line ends a header", "=?UTF-8?B?5pel?=\r\n\r\n=?UTF-8?B?5pys?=", "日\r\n\r\n本",
       {kWord, kWord}},
      {"a UTF-8 character split across two words", "=?UTF-8?B?44E=?= =?UTF-8?B?gg==?=", "あ", {kWord}},
      {"a kanji run split across two words", "=?ISO-2022-JP?B?GyRCJEgkJA==?= =?ISO-2022-JP?B?JCYbKEI=?=",
       "という", {kWord}},
      {"Shift_JIS bytes labelled ISO-2022-JP", "=?ISO-2022-JP?B?gsaCooKk?=", "という", {kWord}},
      {"cut short at the end of the text", "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQm", "Subject: という",
       {kWord}},
      {"bad padding", "=?UTF-8?B?5pel5p?=", "日\uFFFD", {kWord}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(RepairText, JisRuns) {
  const Case cases[] = {
      {"with ESC", "a \x1B$B$3$s$K$A$O\x1B(B b", "a こんにちは b", {kRun}},
      {"ESC ( J ends a run too", "\x1B$B$3$s\x1B(J.", "こん.", {kRun}},
      {"1978 escape", "\x1B$@$3$s\x1B(B", "こん", {kRun}},
      {"caret form", "Re: ^[$B$3$s$K$A$O^[(B!", "Re: こんにちは!", {kRun}},
      {"ESC lost", "Re: $B$3$s$K$A$O(B!", "Re: こんにちは!", {kRun}},
      {"ESC shown as ?", "Re: ?$B$3$s$K$A$O?(B!", "Re: こんにちは!", {kRun}},
      {"\"$B\" inside a run without ESC is ぢ", "$B$3$B(B", "こぢ", {kRun}},
      {"half-width katakana", "\x1B(I186\x1B(B", "ｱｸｶ", {kRun}},
      {"kanji then katakana in one run", "\x1B$B$3\x1B(I1\x1B(B", "こｱ", {kRun}},
      {"NEC row 13 and IBM rows", "\x1B$B-!-j-b|b\x1B(B", "①㈱№髙", {kRun}},
      {"〜 stays U+301C", "\x1B$B!A\x1B(B", "\u301C", {kRun}},
      {"a run left open by its line", "\x1B$B$3$s\r\nnext", "こん\r\nnext", {kRun}},
      {"two runs on a line", "^[$B$3^[(B and ^[$B$s^[(B", "こ and ん", {kRun, kRun}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(RepairText, SplitShiftJis) {
  // こんにちは in CP932 is 82 B1 82 F1 82 C9 82 BF 82 CD.
  const Case cases[] = {
      {"CR LF inside a character", "x\x82\xB1\x82\r\n\xF1\x82\xC9y", "xこんにy", {kSplit}},
      {"LF", "\x82\xB1\x82\n\xF1", "こん", {kSplit}},
      {"CR", "\x82\xB1\x82\r\xF1", "こん", {kSplit}},
      {"line breaks between characters stay", "\x82\xB1\r\n\x82\xF1\n\x82\xC9\r",
       "こ\r\nん\nに\r", {}},
      {"a trail byte that is ASCII", "\x83\r\n\x5E", "タ", {kSplit}},
      {"two splits", "\x82\r\n\xB1\x82\n\xF1", "こん", {kSplit, kSplit}},
  };
  for (const Case& c : cases) Check(c);
}

// Texts without damage come back as themselves, with no note.
TEST(RepairText, CleanTextIsUnchanged) {
  const Case cases[] = {
      {"empty", "", "", {}},
      {"ASCII prose with the signs", "Costs $B 2 (B-grade); x =? y ?= z; press ^[ to quit; $@",
       "Costs $B 2 (B-grade); x =? y ?= z; press ^[ to quit; $@", {}},
      {"a shell line", "echo \"$BASH(B)\" | grep '^[a-z]'", "echo \"$BASH(B)\" | grep '^[a-z]'", {}},
      {"Base64 block", "R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\r\nPz0/PQ==\r\n",
       "R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\r\nPz0/PQ==\r\n", {}},
      {"a prefix in code", "const char p[] = \"=?utf-8?B?\";", "const char p[] = \"=?utf-8?B?\";", {}},
      {"terminal colours", "\x1B[31mred\x1B[0m", "\x1B[31mred\x1B[0m", {}},
      {"UTF-8 Japanese", "日本語のテキスト〜", "日本語のテキスト〜", {}},
      {"Shift_JIS text", "\x93\xFA\x96\x7B\x8C\xEA \x83\x65\x83\x4C", "日本語 テキ", {}},
      {"EUC-JP text", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE", "日本語の", {}},
      {"NUL is text", "a\0b"s, "a\0b"s, {}},
  };
  for (const Case& c : cases) Check(c);
}

// Signs of damage in code and in writing about mail: string literals that
// end a run, runs of symbols that are code punctuation, encoded words in
// comments and words of plain ASCII given as examples. None is damage.
TEST(RepairText, CodeIsNoDamage) {
  const Case cases[] = {
      {"a caret escape in a list of literals", "  {\"^[$B\",\n   \"^[(B\"},\n",
       "  {\"^[$B\",\n   \"^[(B\"},\n", {}},
      {"a run in a literal, its ESC written as \\x1B",
       "{\"passes JIS over\", \"\\x1B$B$3$s\\x1B(B\", false},\n",
       "{\"passes JIS over\", \"\\x1B$B$3$s\\x1B(B\", false},\n", {}},
      {"kana, then the literal's end", "x = \"^[$B$3\",\n", "x = \"^[$B$3\",\n", {}},
      {"a run ended by a literal's end", "f('$B$3$s(B');\n", "f('$B$3$s(B');\n", {}},
      {"a word in a comment", "# Match a word, looks like =?utf-8?B?5pel?=\n",
       "# Match a word, looks like =?utf-8?B?5pel?=\n", {}},
      {"a word in a C++ comment", "  // e.g. =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\n",
       "  // e.g. =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\n", {}},
      {"an ASCII word in prose", "    base64 (like =?iso-8859-1?b?bmloISBuaWgh?=) -- please\n",
       "    base64 (like =?iso-8859-1?b?bmloISBuaWgh?=) -- please\n", {}},
      {"an ASCII word in a literal", "    return decode('=?utf-8?q?hello?=')\n",
       "    return decode('=?utf-8?q?hello?=')\n", {}},
      {"a word in a literal", "  {\"words\", \"=?utf-8?B?44GC?= \"},\n",
       "  {\"words\", \"=?utf-8?B?44GC?= \"},\n", {}},
      {"a format, no charset", "'=?%s?q?%s?=' % (charset, text)", "'=?%s?q?%s?=' % (charset, text)", {}},
  };
  for (const Case& c : cases) Check(c);
}

// What the caution above must not cost: damage where a mail holds it.
TEST(RepairText, DamageBesideTheCaution) {
  const Case cases[] = {
      {"a display name in quotes, ESC lost", "From: \"$B;3ED(B\" <yamada@example.jp>\n",
       "From: \"山田\" <yamada@example.jp>\n", {kRun}},
      {"a quoted word in a display name", "From: \"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\" <y@example.jp>",
       "From: \"山田\" <y@example.jp>", {kWord}},
      {"an ASCII word in a header", "Subject: =?ISO-2022-JP?B?SGVsbG8=?=\n", "Subject: Hello\n", {kWord}},
      {"an ASCII word in a quoted header", "> Subject: Re: =?utf-8?q?hello?=\n", "> Subject: Re: hello\n",
       {kWord}},
      {"an ASCII word on a folded line", "Subject: =?utf-8?B?5pel?=\n =?utf-8?q?_ok?=\n",
       "Subject: 日 ok\n", {kWord}},
      {"a caret run of punctuation and kana", "^[$B!V$3$s!W^[(B\n", "「こん」\n", {kRun}},
      {"a run before a quote that ends no literal", "He said \"$B$3$s(B\" to me\n",
       "He said \"こん\" to me\n", {kRun}},
  };
  for (const Case& c : cases) Check(c);
}

// Damage in a text of another charset: the rest is read in that charset.
TEST(RepairText, DamageInShiftJisText) {
  Check({"word in a Shift_JIS body", "\x93\xFA\x96\x7B =?UTF-8?B?5pel?=", "日本 日", {kWord}});
  // 83 5E is タ: its "^" is no caret form of ESC, though "[$B" follows.
  const Repaired got = RepairText("\x83^[$B$3$s^[(B");
  EXPECT_EQ(got.text.substr(0, 4), "タ[") << Hex(got.text);
}

TEST(RepairText, LeftAloneIsReported) {
  struct Left {
    const char* name;
    std::string in;
    Damage damage;
    std::string reason;
  };
  const Left cases[] = {
      {"unknown charset", "=?x-foo?B?YWJj?=", kWord, "unknown charset x-foo"},
      {"JIS codes that are no characters", "\x1B$B/!\x1B(B", kRun,
       "JIS run holds codes that are no characters"},
      {"ESC run with nothing in it", "\x1B$B x", kRun, "JIS run without its end"},
      {"8-bit bytes of no charset in ISO-2022-JP", "=?ISO-2022-JP-MS?B?//8=?=", kWord,
       "8-bit byte in ISO-2022-JP"},
  };
  for (const Left& c : cases) {
    const Repaired got = RepairText(c.in);
    EXPECT_EQ(got.text, c.in) << c.name << ": left alone means as it was";
    ASSERT_EQ(got.notes.size(), 1u) << c.name;
    EXPECT_FALSE(got.notes[0].repaired) << c.name;
    EXPECT_EQ(got.notes[0].damage, c.damage) << c.name;
    EXPECT_EQ(got.notes[0].reason, c.reason) << c.name;
    EXPECT_EQ(got.notes[0].offset, 0u) << c.name;
    ExpectStreamedSame(c.in, got, c.name);
  }
}

TEST(RepairText, RepairsSayWhatWasOdd) {
  const Repaired cut = RepairText("=?ISO-2022-JP?B?GyRCJEgkJCQm");
  ASSERT_EQ(cut.notes.size(), 1u);
  EXPECT_EQ(cut.notes[0].reason, "encoded word without its end");
  EXPECT_EQ(cut.notes[0].result, "という");

  const Repaired relabelled = RepairText("x =?ISO-2022-JP?B?gsaCooKk?=");
  ASSERT_EQ(relabelled.notes.size(), 1u);
  EXPECT_EQ(relabelled.notes[0].offset, 2u);
  EXPECT_EQ(relabelled.notes[0].length, 26u);
  EXPECT_EQ(relabelled.notes[0].reason, "bytes in CP932, not iso-2022-jp");
}

TEST(RepairText, BytesOfNoCharsetBecomeReplacementCharacters) {
  // Mostly UTF-8, so read as UTF-8; the stray bytes, none of which is a
  // character of CP1252 either (9D, 81, 90), and the pair no common
  // character of CP932, are each replaced and noted.
  const std::string text = "日本語のテキスト \x9D\x81 ok \x90";
  const Repaired got = RepairText(text);
  EXPECT_EQ(got.text, "日本語のテキスト \uFFFD\uFFFD ok \uFFFD");
  ASSERT_EQ(got.notes.size(), 2u);
  EXPECT_EQ(got.notes[0].damage, Damage::InvalidBytes);
  EXPECT_EQ(got.notes[0].length, 2u);
  EXPECT_EQ(got.notes[0].result, "");  // not repaired: no result, as for words left alone
  EXPECT_EQ(got.notes[0].reason, "no character of UTF-8 or CP1252: written as U+FFFD");
  EXPECT_EQ(got.notes[1].offset, 31u);
  EXPECT_FALSE(got.notes[1].repaired);
  ExpectStreamedSame(text, got, "stray bytes");
}

// glibc's UHC (CP949) converter takes the two bytes A2 E8 before it says
// they are no character: the repair must not step past the word's end.
TEST(RepairText, ConverterThatTakesBadBytesAtTheEnd) {
#if defined(_WIN32)
  GTEST_SKIP() << "glibc's own converter";
#endif
  const Repaired got = RepairText("=?uhc?B?/6Lo?= x");  // FF A2 E8
  EXPECT_EQ(got.text, "\uFFFD\uFFFD x");
}

// Nothing is lost: every prefix of a word or a run, repaired, either comes
// back as it was or holds one repair, which gives a character that is no
// U+FFFD, and the rest as it was. A word cut so short that nothing decodes
// stays as it came.
TEST(RepairText, EveryPrefixKeepsItsBytes) {
  const std::string lead = "Subject: ";
  const std::string stretches[] = {
      "=?utf-8?B?5pel5pys?=",
      "=?UTF-8?Q?=E6=97=A5_=E6=9C=AC?=",
      "=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=",
      "=?ISO-2022-JP?Q?=1B$B$H$$$&=1B(B?=",
      "=?Shift_JIS?B?k/qWew==?=",
      "=?utf-8?B?5pel?= =?utf-8?B?5pys?=",
      "\x1B$B$3$s$K$A$O\x1B(B",
      "^[$B$3$s$K$A$O^[(B",
      "^[(I186^[(B",
      "$B$3$s$K$A$O(B",
      "?$B$3$s$K$A$O?(B",
  };
  for (const std::string& stretch : stretches) {
    for (std::size_t cut = 0; cut <= stretch.size(); ++cut) {
      const std::string text = lead + stretch.substr(0, cut);
      const Repaired got = RepairText(text);
      std::vector<const Note*> repairs;
      for (const Note& note : got.notes) {
        if (note.repaired) repairs.push_back(&note);
      }
      if (repairs.empty()) {
        EXPECT_EQ(got.text, text) << "nothing repaired, so nothing changed";
        continue;
      }
      ASSERT_EQ(repairs.size(), 1u) << text;
      const Note& repair = *repairs[0];
      EXPECT_EQ(repair.offset, lead.size()) << text;
      EXPECT_EQ(got.text, lead + repair.result + text.substr(repair.offset + repair.length))
          << "what follows the repair is as it came";
      std::string characters = repair.result;
      for (std::size_t at; (at = characters.find("\uFFFD")) != std::string::npos;) characters.erase(at, 3);
      EXPECT_FALSE(characters.empty()) << text << ": a repair must give a character";
    }
  }
}

// Words that hold nothing are left as they stand, with the reason.
TEST(RepairText, WordsOfNothingStay) {
  for (const std::string text : {"=?utf-8?B?5", "=?utf-8?B?5p", "=?utf-8?B?" "?=", "=?utf-8?Q?" "?="}) {
    const Repaired got = RepairText(text);
    EXPECT_EQ(got.text, text);
    ASSERT_EQ(got.notes.size(), 1u) << text;
    EXPECT_FALSE(got.notes[0].repaired) << text;
    EXPECT_EQ(got.notes[0].reason, "encoded words that hold no character") << text;
  }
}

// A stretch longer than any real damage is left as it stands, at no cost of
// memory: a group of encoded words past 2 MiB, a charset name past 40
// bytes. A repair of megabytes is written, its note keeps its beginning.
TEST(RepairText, StretchesLongerThanAnyHeader) {
  std::string word = "=?UTF-8?B?";
  while (word.size() < (3u << 20)) word += "44GC";
  std::string words;
  while (words.size() < (3u << 20)) words += "=?UTF-8?B?44GC?= ";
  for (const std::string& text : {word + "?=", words}) {
    const Repaired got = RepairText(text);
    EXPECT_TRUE(got.text == text);
    ASSERT_EQ(got.notes.size(), 1u);
    EXPECT_FALSE(got.notes[0].repaired);
    EXPECT_EQ(got.notes[0].reason.rfind("encoded words longer than any header", 0), 0u) << got.notes[0].reason;
  }

  const std::string name = "=?" + std::string(1 << 20, 'a') + "?B?5pel?=";
  const Repaired named = RepairText(name);
  EXPECT_TRUE(named.text == name);
  EXPECT_TRUE(named.notes.empty());
  const std::string longest = "=?" + std::string(40, 'a') + "?B?5pel?=";
  ASSERT_EQ(RepairText(longest).notes.size(), 1u);
  EXPECT_EQ(RepairText(longest).notes[0].reason, "unknown charset " + std::string(40, 'a'));

  std::string run = "^[$B";
  std::string want;
  for (int i = 0; i < 500000; ++i) {
    run += "$3";
    want += "こ";
  }
  const Repaired repaired = RepairText(run + "^[(B");
  EXPECT_TRUE(repaired.text == want);
  ASSERT_EQ(repaired.notes.size(), 1u);
  EXPECT_EQ(repaired.notes[0].result, want.substr(0, kNoteResultCharacters * 3));
}

TEST(RepairText, LongInputs) {
  // A word of 1 MB: "あ" (E3 81 82, Base64 "44GC") 262,144 times.
  std::string word = "=?UTF-8?B?";
  std::string want;
  for (int i = 0; i < (1 << 18); ++i) {
    word += "44GC";
    want += "あ";
  }
  const Repaired got = RepairText("Subject: " + word + "?=\n");
  EXPECT_EQ(got.text, "Subject: " + want + "\n");
  EXPECT_EQ(got.notes.size(), 1u);
  ExpectStreamedSame("Subject: " + word + "?=\n", got, "a word of 1 MB");

  // The same word cut short at the end of the text.
  const Repaired cut = RepairText(word);
  EXPECT_EQ(cut.text, want);

  // 1 MB of openings of runs that never close: each form is read once, not
  // once for each opening, and the text stays as it was.
  for (const std::string unit : {"$B", "^[$B", "?$B", "$B(I"}) {
    std::string text;
    while (text.size() < (1u << 20)) text += unit;
    const Repaired got = RepairText(text);
    EXPECT_TRUE(got.text == text) << unit;
    EXPECT_TRUE(got.notes.empty()) << unit;
  }
}

}  // namespace
}  // namespace kotonami::repair
