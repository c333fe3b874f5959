#include "EncodedWordDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"

namespace kotonami {
namespace {

using namespace std::string_literals;
using testing::Hex;
using testing::kJunk;
using testing::U8;

const std::string kUpper = "=?ISO-2022-JP?B?";
const std::string kLower = "=?iso-2022-jp?B?";

std::string Word(const std::string& payload) { return kUpper + payload + "?="; }

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

// Runs the stage on `in` with a junk-filled WorkBuffer and checks the decoded
// text, its NUL, and that nothing past the len + 1 bytes the buffer is
// promised was written (after the NUL the stage may leave scratch).
void ExpectDecodes(const Case& c) {
  SCOPED_TRACE(std::string(c.name) + ": in " + Hex(c.in));
  std::vector<std::uint8_t> work(c.in.size() + 1 + 8, kJunk);
  const std::size_t d = DecodeEncodedWords(U8(c.in), c.in.size(), work.data());
  ASSERT_LE(d, c.in.size());
  EXPECT_EQ(Hex(testing::Bytes(work.data(), d)), Hex(c.want));
  EXPECT_EQ(work[d], 0);
  for (std::size_t i = c.in.size() + 1; i < work.size(); ++i) {
    ASSERT_EQ(work[i], kJunk) << "written beyond the buffer at " << i;
  }
}

// Payloads between a prefix and "?="; the bytes follow from the Base64 bit
// packing, with "=" read as the digit 0 and foreign bytes skipped.
TEST(EncodedWordDecoding, Payloads) {
  const Case payloads[] = {
      {"three digits' bytes", "QUJD", "ABC"},
      {"one pad is a zero digit", "QUI=", "AB\0"s},
      {"two pads are zero digits", "QQ==", "A\0\0"s},
      {"two digits make one byte", "Q=", "\x40"},
      {"pads first", "==QQ", "\0\x04\x10"s},
      {"incomplete fifth digit dropped", "QUJDR", "ABC"},
      {"sixth digit completes a byte", "QUJDRA", "ABCD"},
      {"line break and space skipped", "QU\r\n JD", "ABC"},
      {"punctuation skipped", "Q!U.J-D", "ABC"},
      {"lone question mark skipped", "QU?JD", "ABC"},
      {"empty word", "", ""},
      {"high bytes skipped", "QU\x82\xA0JD", "ABC"},
      {"ISO-2022-JP text", "GyRCJEgkJCQmGyhC", "\x1B$B$H$$$&\x1B(B"},
  };
  for (const Case& p : payloads) {
    ExpectDecodes({p.name, kUpper + p.in + "?=", p.want});
    ExpectDecodes({p.name, kLower + p.in + "?=", p.want});
  }
}

TEST(EncodedWordDecoding, WordsInText) {
  const Case cases[] = {
      {"empty text", "", ""},
      {"one byte", "A", "A"},
      {"plain text", "Subject: hello\r\n", "Subject: hello\r\n"},
      {"word at start", Word("QUJD") + "y", "ABCy"},
      {"word at end", "x" + Word("QUJD"), "xABC"},
      {"word inside", "x" + Word("QUJD") + "y", "xABCy"},
      {"two bytes after", "x" + Word("QUJD") + "yz", "xABCyz"},
      {"words back to back", Word("QUJD") + Word("REVG"), "ABCDEF"},
      {"folding white space copied", Word("QUJD") + "\r\n " + Word("REVG"),
       "ABC\r\n DEF"},
      {"word split over lines", Word("QUJD\r\n REVG"), "ABCDEF"},
      {"no terminator", "ab" + kUpper + "QUJD", "abABC"},
      {"no terminator, bits dropped", "ab" + kUpper + "QUJDR", "abABC"},
      {"text ends with prefix", "ab" + kUpper, "ab"},
      {"terminator right after prefix", kUpper + "?=", ""},
      {"'=' after terminator is text", Word("QQ") + "=", "A="},
      {"question mark ends the text", kUpper + "QUJD?", "ABC"},
      {"group restarts in each word", Word("QQ") + Word("QUJD"), "AABC"},
      {"cut prefix is text", "=?ISO-2022-JP?B", "=?ISO-2022-JP?B"},
      {"equals signs are text", "a=b==c", "a=b==c"},
      // A second prefix inside a word is read as digits: "=" as 0, "?" and
      // "-" skipped, letters and figures as digits.
      {"no prefix inside a word", kUpper + "QUJD" + kUpper + "REVG?=",
       "ABC\x00\x84\x8E\xDB\x4D\xB6\x24\xF0\x51\x11\x51"s},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

// Any other spelling of the prefix, another encoding or character set is not
// an encoded word and is copied byte for byte.
TEST(EncodedWordDecoding, OtherPrefixesAreCopied) {
  const std::string others[] = {
      "=?Iso-2022-jp?B?QUJD?=",  "=?iso-2022-jp?b?QUJD?=",
      "=?ISO-2022-JP?b?QUJD?=",  "=?ISO-2022-JP?Q?=41=42?=",
      "=?UTF-8?B?QUJD?=",        "=?ISO-8859-1?B?QUJD?=",
  };
  for (const std::string& text : others) {
    ExpectDecodes({"copied", text, text});
  }
}

}  // namespace
}  // namespace kotonami
