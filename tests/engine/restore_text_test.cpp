#include "RestoreText.h"

#include <gtest/gtest.h>

#include <string>

#include "Bytes.h"
#include "Iconv.h"

namespace kotonami {
namespace {

using namespace std::string_literals;
using testing::Hex;
using testing::ShiftJis;

struct Case {
  const char* name;
  std::string in;
  bool halfWidthExclusive;
  std::string want;
};

// Expected Shift_JIS from the system's iconv; the Base64 payloads from
// `printf '\x1b$B...\x1b(B' | base64`.
TEST(RestoreText, EndToEnd) {
  const std::string toiu = ShiftJis("という");
  const std::string konnichiwa = ShiftJis("こんにちは");
  const Case cases[] = {
      {"empty, half-width exclusive", "", true, ""},
      {"empty, Shift_JIS mode", "", false, ""},
      {"encoded word", "=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=", true, toiu},
      {"encoded word, Shift_JIS mode", "=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=", false, ""},
      {"header line", "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=", true, toiu},
      {"folded header, pads", "Subject: =?ISO-2022-JP?B?GyRCJDMkcxsoQg==?=\r\n"
                              " =?iso-2022-jp?B?GyRCJEskQSRPGyhC?=\r\n", true, konnichiwa},
      {"JIS with ESC", "\x1B$B$3$s$K$A$O\x1B(B\r\n", true, konnichiwa},
      {"JIS with ESC lost", "$3$s$K$A$O\r\n", true, konnichiwa},
      {"JIS in caret form", "Re: ^[$B$3$s$K$A$O^[(B\r\n", true, konnichiwa},
      {"JIS with the first row byte lost", "3$s$K$A$O", true, konnichiwa},
      {"Shift_JIS split by line breaks", "\x82\xB1\x82\r\n\xF1\x82\xC9\x82\xBF\x82\r\n\xCD", false,
       konnichiwa},
      {"Shift_JIS mode passes JIS over", "\x1B$B$3$s\x1B(B", false, ""},
      // Characters of a decoded word come out once, not again from the
      // input bytes behind the decoded text.
      {"word then Shift_JIS", "=?ISO-2022-JP?B?GyRCJCIbKEI=?= \x82\xA0\x82\xA2", false,
       ShiftJis("あい")},
      {"lead byte with no trail byte", "\x82\xA0\x82\r\n", false, "\x82\xA0"},
      {"NUL ends the text", "\x82\xA0\0\x82\xA2"s, false, "\x82\xA0"},
      // The closing step adds the final 0xE0 as a cell byte: (0x21, 0xE0)
      // converts to 0x81 0x00, and the result ends before the 0x00.
      {"zero trail byte ends the result", "\x1B$B!\xE0", true, "\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(RestoreText(c.in, c.halfWidthExclusive)), Hex(c.want))
        << c.name << (c.halfWidthExclusive ? " (half-width exclusive)" : "") << ": in "
        << Hex(c.in);
  }
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Texts that fill every buffer: each input byte yields a collected byte.
// Under AddressSanitizer these also prove no stage steps outside a buffer.
TEST(RestoreText, LongTextsAreProcessedWhole) {
  for (std::size_t length : {BufferSize - 2, BufferSize - 1, BufferSize, std::size_t{100000}}) {
    SCOPED_TRACE(length);
    const std::string hiragana = Repeat("\x82\xA0", length / 2);  // あ...
    EXPECT_EQ(RestoreText(hiragana, false), hiragana);
    // ESC lost: the second pass takes every byte, the closing step the last.
    EXPECT_EQ(RestoreText(Repeat("$\x22", length / 2), true), hiragana);
  }
}

// A call on a long text leaves nothing behind for the next one.
TEST(RestoreText, CallsAreIndependent) {
  const std::string shortText = "\x82\xA0\x82";
  const std::string fresh = RestoreText(shortText, false);
  RestoreText(Repeat("\x88\x9F", 20000), false);
  EXPECT_EQ(RestoreText(shortText, false), fresh);
  EXPECT_EQ(Hex(fresh), Hex("\x82\xA0"));
}

// The streamed restore reports the length of the text read: up to the first
// NUL, wherever it stands (also inside an encoded word), or the whole text;
// its blocks joined are RestoreText's result.
TEST(RestoreTextStreamed, ReportsWhereTheTextEnds) {
  const std::string word = "=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=";
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"\x82\xA0", 2},
      {"\0\x82\xA0", 0},
      {"\x82\xA0\0\0", 2},
      {word, word.size()},
      {word + '\0' + word, word.size()},
      {word.substr(0, 20) + '\0' + word.substr(20), 20},
      {Repeat("$\x22", 20000) + '\0', 40000},
  };
  for (const auto& c : cases) {
    for (bool halfWidthExclusive : {true, false}) {
      SCOPED_TRACE(Hex(c.text.substr(0, 64)) + (halfWidthExclusive ? " -x" : ""));
      std::string result;
      const std::size_t length = RestoreTextStreamed(
          c.text, halfWidthExclusive, [&result](std::string_view block) { result += block; });
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(Hex(result), Hex(RestoreText(c.text, halfWidthExclusive)));
    }
  }
}

}  // namespace
}  // namespace kotonami
