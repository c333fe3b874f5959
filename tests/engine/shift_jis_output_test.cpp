#include "PairAlignment.h"
#include "ShiftJisOutput.h"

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

struct Case {
  const char* name;
  std::string jis;  // JisBuffer before its NUL, sentinel first
  std::size_t start;
  std::string want;  // the result: OutputBuffer before its first NUL
};

// The Shift_JIS of the expected characters was taken from `iconv -t SHIFT_JIS`.
TEST(ShiftJisOutput, AlignsAndConverts) {
  const Case cases[] = {
      {"sentinel alone", "$", 1, ""},
      {"one byte after the sentinel never gives a character", "$\x78", 1, ""},
      {"even '$' makes the sentinel a row byte", "$\x22$", 0, "\x82\xA0"},
      {"tie starts at 1", "$$!%!!$!%", 1, "\x82\x9F\x83\x40\x81\x43\x81\x44"},  // ぁァ，．
      {"lost first row byte", "$\x22$$$&$($*", 0,
       "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8"},  // あいうえお
      {"row byte kept", "$$\x22$$$&$($*", 1,
       "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8"},
      // 今日はいい天気です with the row byte of 今 lost: its cell byte
      // becomes the hiragana ぃ.
      {"orphan cell byte", "$\x23\x46\x7C$\x4F$$$$\x45\x37\x35$$\x47$\x39", 0,
       "\x82\xA1\x93\xFA\x82\xCD\x82\xA2\x82\xA2\x93\x56\x8B\x43\x82\xC5\x82\xB7"},
      {"cell bytes vote too", "$!$", 0, "\x82\x9F"},
      {"odd byte at the end dropped", "$$\x22$$$", 1, "\x82\xA0\x82\xA2"},
      {"line feed as cell byte", "$$\x22$\n", 1, "\x82\xA0\x82\x88"},
      {"top bit of the cell byte kept", "$\xA4\xA2", 1, "\x82\x20"},
      {"rows and cells past the table", "$\x7F!!\x7F\x22\x7F", 1,
       "\xF0\x40\x81\x9F\x81\xFD"},
      {"zero trail byte ends the result", "$!\xE0!!", 1, "\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": jis " + Hex(c.jis));
    std::vector<std::uint8_t> jis(c.jis.begin(), c.jis.end());
    EXPECT_EQ(AlignPairs(jis.data(), jis.size()), c.start);
    std::vector<std::uint8_t> out(jis.size() + 1 + 8, kJunk);
    const std::size_t length = WriteShiftJis(jis.data(), jis.size(), c.start, out.data());
    EXPECT_EQ(Hex(testing::Bytes(out.data(), length)), Hex(c.want));
    EXPECT_EQ(out[length], 0);
  }
}

// Pairs are converted in place in JisBuffer too; a zero trail byte stops
// the run there, and nothing after it is converted.
TEST(ShiftJisOutput, ConvertsPairsInPlace) {
  std::vector<std::uint8_t> jis = {0x24, 0x24, 0x22, 0x21, 0xE0, 0x21, 0x21};
  std::vector<std::uint8_t> out(jis.size() + 1, kJunk);
  ASSERT_EQ(WriteShiftJis(jis.data(), jis.size(), 1, out.data()), 3u);
  EXPECT_EQ(Hex(testing::Bytes(jis.data(), jis.size())),
            Hex("\x24\x82\xA0\x81\x00\x21\x21"s));
  EXPECT_EQ(Hex(testing::Bytes(out.data(), 4)), Hex("\x82\xA0\x81\x00"s));
}

TEST(JisToSjis, KnownPairs) {
  const struct {
    std::uint8_t row, cell;
    SjisCode want;
  } cases[] = {
      {0x24, 0x22, {0x82, 0xA0}},  // あ
      {0x30, 0x21, {0x88, 0x9F}},  // 亜
      {0x21, 0x21, {0x81, 0x40}},  // ideographic space
      {0x25, 0x22, {0x83, 0x41}},  // ア
      {0x5F, 0x21, {0xE0, 0x40}},  // 漾
      {0x7E, 0x7E, {0xEF, 0xFC}},  // last code of the table
      {0xA4, 0x22, {0x82, 0xA0}},  // the row byte's top bit is cleared
      {0xA4, 0xA2, {0x82, 0x20}},  // the cell byte's is not
      {0x7F, 0x21, {0xF0, 0x40}},
      {0x01, 0x21, {0x31, 0x40}},  // rows below 0x21 give ASCII lead bytes
      {0x20, 0x21, {0x40, 0x9F}},
      {0x80, 0x21, {0x30, 0x9F}},  // 0x80 converts as row 0x00
      {0x21, 0x7F, {0x81, 0x9F}},
      {0x22, 0x7F, {0x81, 0xFD}},
      {0x21, 0x0A, {0x81, 0x2A}},  // a line feed as cell byte
      {0x24, 0x0A, {0x82, 0x88}},
      {0x21, 0xE0, {0x81, 0x00}},  // the two cells that give a zero trail
      {0x22, 0x82, {0x81, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JisToSjis(c.row, c.cell), c.want)
        << std::hex << int(c.row) << " " << int(c.cell);
  }
}

}  // namespace
}  // namespace kotonami
