// Half-width katakana in ISO-2022-JP (ESC "(I" and SO/SI), encoded words
// whose syntax a transport damaged, and words in charsets other than the
// Japanese ones, which are read in their label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"
#include "Repair.h"
#include "Streamed.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using kotonami::testing::Hex;
using testing::Base64;
using testing::ExpectStreamedSame;

struct Case {
  const char* name;
  std::string in;
  std::string want;
  std::string reason;  // of the one repair's note; "" for none
};

// Each case holds one repair, of `damage`, and text around it.
void Check(const Case& c, Damage damage) {
  const Repaired got = RepairText(c.in);
  EXPECT_EQ(got.text, c.want) << c.name << "\n in:   " << Hex(c.in) << "\n got:  " << Hex(got.text);
  ASSERT_EQ(got.notes.size(), 1u) << c.name;
  EXPECT_TRUE(got.notes[0].repaired) << c.name << ": " << got.notes[0].reason;
  EXPECT_EQ(got.notes[0].damage, damage) << c.name;
  EXPECT_EQ(got.notes[0].reason, c.reason) << c.name;
  ExpectStreamedSame(c.in, got, c.name);
}

TEST(RepairKinds, HalfWidthKatakana) {
  const std::string jis = "\x1B$B$3\x0E" "1\x0F$s\x1B(B";  // こ, SO ｱ SI, ん
  const Case runs[] = {
      {"SO and SI alone", "a \x0E" "186\x0F b", "a ｱｸｶ b", ""},
      {"SO and SI inside a kanji run", "x " + jis + " y", "x こｱん y", ""},
      {"ESC ( I", "a \x1B(I186\x1B(B b", "a ｱｸｶ b", ""},
      {"ESC ( I shown as ^[", "Re: ^[(I186^[(B!", "Re: ｱｸｶ!", ""},
      {"SO left open by its line", "a \x0E" "186\r\nnext", "a ｱｸｶ\r\nnext", "JIS run without its end"},
  };
  for (const Case& c : runs) Check(c, Damage::JisRun);
  const Case words[] = {
      {"SO and SI in a word", "Subject: =?ISO-2022-JP?B?" + Base64("\x0E" "186\x0F") + "?= ok",
       "Subject: ｱｸｶ ok", ""},
      {"SO and SI in a kanji run in a word", "Subject: =?ISO-2022-JP?B?" + Base64(jis) + "?=",
       "Subject: こｱん", ""},
      {"ESC ( I in a word", "Subject: =?ISO-2022-JP?B?" + Base64("\x1B(I186\x1B(B") + "?=",
       "Subject: ｱｸｶ", ""},
      {"ESC ( I in a Q word", "Subject: =?ISO-2022-JP?Q?=1B(I186=1B(B?=", "Subject: ｱｸｶ", ""},
  };
  for (const Case& c : words) Check(c, Damage::EncodedWord);
}

// SO without katakana after it is no run; SO is text then, as ESC is.
TEST(RepairKinds, ShiftOutAloneIsText) {
  for (const std::string text : {"a \x0E b", "\x0E", "a\x0E\x0F"}) {
    const Repaired got = RepairText(text);
    EXPECT_EQ(got.text, text) << Hex(text);
    EXPECT_TRUE(got.notes.empty()) << Hex(text);
  }
}

TEST(RepairKinds, WordSyntaxDamage) {
  constexpr const char* kBreak = "line break inside an encoded word";
  const Case cases[] = {
      {"CR LF and a blank inside Base64", "Subject: =?UTF-8?B?5pel\r\n 5pys?= ok\r\n", "Subject: 日本 ok\r\n",
       kBreak},
      {"a bare LF inside Base64", "Subject: =?UTF-8?B?5pel\n5pys?=\n", "Subject: 日本\n", kBreak},
      {"a line break cutting a JIS run's Base64",
       "Subject: =?ISO-2022-JP?B?GyRCJEgk\r\n JCQmGyhC?=\r\n", "Subject: という\r\n", kBreak},
      {"a line break inside the charset name", "Subject: =?ISO-2022\r\n -JP?B?GyRCJEgkJCQmGyhC?=\r\n",
       "Subject: という\r\n", kBreak},
      {"a bare LF inside the charset name", "Subject: =?UTF\n-8?B?5pel5pys?=\n", "Subject: 日本\n", kBreak},
      {"a line break inside Q text, soft", "Subject: =?UTF-8?Q?=E6=97=\r\n =A5_x?=!", "Subject: 日 x!", kBreak},
      {"ESC [ K inside Base64", "Subject: =?UTF-8?B?5pel\x1B[K5pys?= ok", "Subject: 日本 ok",
       "terminal control sequence inside an encoded word"},
      {"a colour sequence inside Base64", "Subject: =?UTF-8?B?5p\x1B[0;31mel5pys?=", "Subject: 日本",
       "terminal control sequence inside an encoded word"},
      {"a stray = at a Q word's end", "Subject: =?ISO-8859-1?Q?Gr=FC=DFe=?= x", "Subject: Grüße x",
       "stray = at the end of a Q word"},
      {"a stray = after a JIS run in Q", "Subject: =?ISO-2022-JP?Q?=1B$B$H$$$&=1B(B=?=",
       "Subject: という", "stray = at the end of a Q word"},
  };
  for (const Case& c : cases) Check(c, Damage::EncodedWord);
}

// Damage is mended only where the word still ends in "?=": a word cut short
// by its line stays cut short, and what follows stays text.
TEST(RepairKinds, WordSyntaxDamageNeedsTheWordsEnd) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"the next line is a header", "Subject: =?UTF-8?B?5pel\nTo: x@example.org\n",
       "Subject: 日\nTo: x@example.org\n"},
      {"the next line is a folded word", "Subject: =?UTF-8?B?5pel\r\n =?UTF-8?B?5pys?=\r\n",
       "Subject: 日\r\n 本\r\n"},
      {"a blank line ends the word", "Subject: =?UTF-8?B?5pel\n\n5pys?=\n", "Subject: 日\n\n5pys?=\n"},
      {"a name broken before a blank line", "=?UTF\n\n-8?B?5pel?=", "=?UTF\n\n-8?B?5pel?="},
      {"prose after a cut word", "Subject: =?UTF-8?Q?=E6=97=A5\nHello there ?= x\n",
       "Subject: 日\nHello there ?= x\n"},
  };
  for (const auto& c : cases) {
    const Repaired got = RepairText(c.in);
    EXPECT_EQ(got.text, c.want) << c.name << "\n got:  " << Hex(got.text);
    for (const Note& note : got.notes) {
      EXPECT_EQ(note.reason.find("inside an encoded word"), std::string::npos) << c.name << ": " << note.reason;
    }
  }
}

// A word whose bytes are valid in its label is read in it, whatever the
// charset: none of these is Japanese, though their bytes fit CP932 or
// EUC-JP. The bytes are Python's codecs' encoding of the text.
TEST(RepairKinds, WordsInOtherCharsetsKeepTheirLabel) {
  const struct {
    const char* charset;
    const char* base64;
    const char* q;
    const char* want;
    bool everywhere;  // the Windows build's charsets have it too
  } cases[] = {
      {"ISO-8859-1", "R3L832U=", "Gr=FC=DFe", "Grüße", true},
      {"ISO-8859-2", "o/NkvA==", "=A3=F3d=BC", "Łódź", true},
      {"ISO-8859-7", "yuHr5+zd8eE=", "=CA=E1=EB=E7=EC=DD=F1=E1", "Καλημέρα", false},
      {"KOI8-R", "8NLJ18XU", "=F0=D2=C9=D7=C5=D4", "Привет", true},
      {"windows-1252", "k2NhZumU", "=93caf=E9=94", "“café”", true},
      {"GB2312", "1tDOxA==", "=D6=D0=CE=C4", "中文", false},
      {"GBK", "1tDOxLzyzOU=", "=D6=D0=CE=C4=BC=F2=CC=E5", "中文简体", false},
      {"EUC-KR", "x9Gxub7u", "=C7=D1=B1=B9=BE=EE", "한국어", false},
      {"Big5", "wWPF6aSkpOU=", "=C1c=C5=E9=A4=A4=A4=E5", "繁體中文", false},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    if (!c.everywhere) continue;
#endif
    const std::string charset = c.charset;
    Check({c.charset, "Subject: =?" + charset + "?B?" + c.base64 + "?= (1)",
           "Subject: " + std::string(c.want) + " (1)", ""},
          Damage::EncodedWord);
    Check({c.charset, "Subject: Re: =?" + charset + "?Q?" + c.q + "?=\n", "Subject: Re: " + std::string(c.want) + "\n",
           ""},
          Damage::EncodedWord);
  }
}

// Only a label that its bytes cannot have is doubted: then the Japanese
// charsets are tried, as for the Japanese labels.
TEST(RepairKinds, LabelsThatTheirBytesCannotHave) {
  const Case cases[] = {
      // 93 FA 96 7B: 日本 in Shift_JIS; 0x93 and 0x96 are C1 controls in ISO-8859-1.
      {"Shift_JIS labelled ISO-8859-1", "Subject: =?ISO-8859-1?B?k/qWew==?=", "Subject: 日本",
       "bytes in CP932, not iso-8859-1"},
      {"UTF-8 labelled ISO-8859-1", "Subject: =?ISO-8859-1?B?5pel5pys?=", "Subject: 日本",
       "bytes in UTF-8, not iso-8859-1"},
      {"EUC-JP labelled UTF-8", "Subject: =?UTF-8?B?xvzL3A==?=", "Subject: 日本", "bytes in EUC-JP, not utf-8"},
      // UTF-8 that is valid Latin-1 too stays Latin-1: the label holds.
      {"UTF-8 bytes valid in ISO-8859-1", "Subject: =?ISO-8859-1?Q?caf=C3=A9?=", "Subject: cafÃ©", ""},
  };
  for (const Case& c : cases) Check(c, Damage::EncodedWord);
}

}  // namespace
}  // namespace kotonami::repair
