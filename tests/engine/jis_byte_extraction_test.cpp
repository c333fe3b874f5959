#include "JisByteExtraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"
#include "Stages.h"

namespace kotonami {
namespace {

using namespace std::string_literals;
using testing::Hex;
using testing::kJunk;
using testing::U8;

const std::string ESC = "\x1B";

struct Case {
  const char* name;
  std::string work;  // the decoded text; its length is the end of the scan
  std::string want;  // the run behind the sentinel
};

void ExpectRun(const Case& c, bool halfWidthExclusive) {
  SCOPED_TRACE(std::string(c.name) + (halfWidthExclusive ? " (half-width exclusive)" : "") +
               ": work " + Hex(c.work));
  std::string work = c.work;  // c_str() supplies the NUL at the end of the scan
  std::vector<std::uint8_t> jis(work.size() + 2 + 8, kJunk);
  ExtractionState state;
  const std::size_t n =
      ExtractJisBytes(U8(work.c_str()), work.size(), halfWidthExclusive, state, jis.data());
  EXPECT_EQ(jis[0], kSentinel);
  ASSERT_LE(n, work.size());
  EXPECT_EQ(Hex(testing::Bytes(jis.data() + 1, n)), Hex(c.want));
  EXPECT_EQ(jis[n + 1], 0);
  // Past the NUL the stage may leave scratch, but only within the
  // scanEnd + 2 bytes the buffer is promised to hold.
  for (std::size_t i = work.size() + 2; i < jis.size(); ++i) {
    EXPECT_EQ(jis[i], kJunk) << "written past the buffer at " << i;
  }
  EXPECT_EQ(state.passesLeft, 0);
  EXPECT_EQ(state.mode, Mode::Kanji);
}

// Cases whose run is the same in both modes.
TEST(JisByteExtraction, BothModes) {
  const Case cases[] = {
      {"empty text", "", ""},
      {"one byte: only the closing step takes it", "A", "A"},
      {"escape cut short by the end of the text", ESC + "$", "$"},
      {"lone lead byte", "\x82", "\x82"},
      {"lead byte with only a line break after it", "\x82\r\n", ""},
  };
  for (const Case& c : cases) {
    ExpectRun(c, true);
    ExpectRun(c, false);
  }
}

// Half-width exclusive: the 7-bit bytes of kanji runs.
TEST(JisByteExtraction, HalfWidthExclusive) {
  const Case cases[] = {
      {"kanji run", ESC + "$B$3$s$K$A$O" + ESC + "(B", "$3$s$K$A$O"},
      {"ESC lost: second pass reads all as kanji", "$B$3$s$K$A$O(B", "$B$3$s$K$A$O(B"},
      {"closing step keeps a final line feed", "$3$s$K$A$O\r\n", "$3$s$K$A$O\n"},
      {"caret form B", "^[$B$3$s^[(B", "$3$s"},
      {"caret form J", "^[$J$3^[(J", "$3"},
      {"'^[$@' is no escape", "^[$@$3^[(B", "^[$@$3"},
      {"'ESC $@' is no escape", ESC + "$@$3$s", "$@$3$s"},
      {"caret form cut short", "^[$", "^[$"},
      {"space skipped", ESC + "$B$ 3" + ESC + "(B", "$3"},
      {"half-width katakana skipped", ESC + "$B$\xB1" "3" + ESC + "(B", "$3"},
      {"line break inside run skipped", ESC + "$B$3\r\n$s" + ESC + "(B", "$3$s"},
      {"0x7F collected", ESC + "$B$3\x7F!" + ESC + "(B", "$3\x7F!"},
      {"Shift_JIS pair dropped with its 7-bit trail", ESC + "$B$3\x81\x40$s" + ESC + "(B", "$3$s"},
      {"closing byte kept in roman mode", ESC + "$B$3" + ESC + "(B$s", "$3s"},
      {"roman text after a run: no second pass", ESC + "$B$3" + ESC + "(Babc", "$3c"},
      {"Shift_JIS text gives nothing", "\x82\xA0\x82\xA2", ""},
      {"lead byte at the end", "\x82\xA0\x82", "\x82"},
      // Two decoded words: the first one's pad left a NUL, the pass goes on.
      {"NUL inside the decoded text", ESC + "$B$\x22\0$$"s + ESC + "(B\0"s, "\x24\x22\x24\x24"},
  };
  for (const Case& c : cases) ExpectRun(c, true);
}

// Shift_JIS mode: the two-byte characters, joined across line breaks.
TEST(JisByteExtraction, ShiftJis) {
  const Case cases[] = {
      {"one character", "\x82\xA0", "\x24\x22"},
      {"split by CR LF", "\x82\r\n\xA0", "\x24\x22"},
      {"final line feed kept", "\x82\xA0\r\n", "\x24\x22\x0A"},
      {"half-width katakana skipped", "\xB1\x82\xA0", "\x24\x22"},
      {"JIS text gives nothing", ESC + "$B$3$s$K$A$O" + ESC + "(B", ""},
      {"space as trail byte", "\x81\x20\x82\xA0", "\x20\xA3\x24\x22"},
      {"lead byte as trail byte", "\x82\x82\xA0\xA0", "\x23\x62\xA0"},
      {"escape inside a split is not seen", "\x82" + ESC + "(B\x82\xA0", "\x22\xAB\x24\x22"},
      {"lead byte at the end", "\x82\xA0\x82", "\x24\x22\x82"},
      {"lead byte with no trail before the end", "\x82\xA0\x82\r\n", "\x24\x22"},
      {"NUL inside the decoded text", ESC + "$B$\x22\0$$"s + ESC + "(B\0"s, ""},
      {"NUL between halves is passed over", "\x82\0\xA0"s, "\x24\x22"},
  };
  for (const Case& c : cases) ExpectRun(c, false);
}

// Each escape sequence, ESC or caret form, followed by a kanji run and one
// more byte: kanji sequences collect the run, roman ones do not (the second
// pass meets the same roman sequence first); the closing step adds ".".
TEST(JisByteExtraction, EscapeSequences) {
  const struct {
    std::string sequence;
    bool kanji;
  } escapes[] = {
      {ESC + "$B", true},  {ESC + "$J", true},  {ESC + "(J", false},
      {ESC + "(@", false}, {ESC + "(B", false}, {"^[$B", true},
      {"^[$J", true},      {"^[(J", false},     {"^[(@", false},
      {"^[(B", false},
  };
  for (const auto& e : escapes) {
    ExpectRun({"escape", e.sequence + "$3$s.", e.kanji ? "$3$s." : "."}, true);
  }
  ExpectRun({"ESC (I is no escape", ESC + "(I$3", "(I$3"}, true);
}

// Shift_JIS to JIS, worked through by hand from the code charts.
TEST(SjisToJis, KnownCodes) {
  const struct {
    std::uint8_t lead, trail;
    JisCode want;
  } cases[] = {
      {0x82, 0xA0, {0x24, 0x22}},  // あ
      {0x88, 0x9F, {0x30, 0x21}},  // 亜
      {0x81, 0x40, {0x21, 0x21}},  // ideographic space
      {0x81, 0x7E, {0x21, 0x5F}},  // ×
      {0x81, 0x80, {0x21, 0x60}},  // ÷
      {0x81, 0x9F, {0x22, 0x21}},  // ◆
      {0x9F, 0xFC, {0x5E, 0x7E}},  // 滌
      {0xE0, 0x40, {0x5F, 0x21}},  // 漾
      {0xEA, 0xA4, {0x74, 0x26}},  // 熙
      {0xF0, 0x40, {0x7F, 0x21}},  // past the table
      {0xFC, 0xFC, {0x98, 0x7E}},
      {0x81, 0x20, {0x20, 0xA3}},  // a space taken as trail byte
      {0x82, 0x28, {0x22, 0xAB}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisToJis(c.lead, c.trail), c.want)
        << std::hex << int(c.lead) << " " << int(c.trail);
  }
}

}  // namespace
}  // namespace kotonami
