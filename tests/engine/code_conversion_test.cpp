// Both conversions between Shift_JIS and JIS X 0208, over every code and
// every byte pair, against the system's iconv and the textbook formula.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Iconv.h"
#include "JisByteExtraction.h"
#include "ShiftJisOutput.h"

namespace kotonami {
namespace {

bool IsOddRow(std::uint8_t row) { return (row & 0x7F) % 2 == 1; }

// The textbook mapping, written from the code chart's layout rather than the
// engine's steps: two rows per lead byte from 0x81, lead bytes jumping from
// 0x9F to 0xE0; odd rows take trail bytes 0x40-0x9E skipping 0x7F, even rows
// 0x9F-0xFC.
SjisCode ReferenceJisToSjis(int row, int cell) {
  int lead = (row - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  int trail = (row % 2 == 1) ? cell + 0x1F + (cell >= 0x60 ? 1 : 0) : cell + 0x7E;
  return {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
}

// The system's own converter, where it knows the character.
std::optional<SjisCode> IconvShiftJis(testing::Iconv& iconv, std::uint8_t row,
                                      std::uint8_t cell) {
  const char jis[] = {0x1B, '$', 'B', static_cast<char>(row), static_cast<char>(cell),
                      0x1B, '(', 'B'};
  const std::optional<std::string> sjis = iconv.Convert(std::string_view(jis, sizeof jis));
  if (!sjis || sjis->size() != 2) return std::nullopt;
  return SjisCode{static_cast<std::uint8_t>((*sjis)[0]), static_cast<std::uint8_t>((*sjis)[1])};
}

TEST(CodeConversion, EveryJisX0208CodeBothWays) {
  testing::Iconv oracle("SHIFT_JIS", "ISO-2022-JP");
  ASSERT_TRUE(oracle.ok());
  int checkedAgainstIconv = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const auto r = static_cast<std::uint8_t>(row);
      const auto c = static_cast<std::uint8_t>(cell);
      const SjisCode sjis = JisToSjis(r, c);
      ASSERT_EQ(sjis, ReferenceJisToSjis(row, cell)) << std::hex << row << " " << cell;
      ASSERT_EQ(SjisToJis(sjis.lead, sjis.trail), (JisCode{r, c}))
          << std::hex << row << " " << cell;
      if (const auto expected = IconvShiftJis(oracle, r, c)) {
        ASSERT_EQ(sjis, *expected) << std::hex << row << " " << cell;
        ++checkedAgainstIconv;
      }
    }
  }
  // JIS X 0208 assigns 6,879 characters; iconv must have known nearly all.
  EXPECT_GE(checkedAgainstIconv, 6800);
}

// What holds for every pair of bytes, valid or not.
TEST(CodeConversion, EveryBytePair) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const auto a = static_cast<std::uint8_t>(first);
      const auto b = static_cast<std::uint8_t>(second);

      // Pair conversion: the lead byte is never 0x00; the trail byte is 0x00
      // exactly for cell 0xE0 in an odd row and cell 0x82 in an even row.
      const SjisCode sjis = JisToSjis(a, b);
      ASSERT_NE(sjis.lead, 0) << first << " " << second;
      const bool zeroTrail = IsOddRow(a) ? b == 0xE0 : b == 0x82;
      ASSERT_EQ(sjis.trail == 0, zeroTrail) << first << " " << second;

      // A lead byte with any trail byte of 0x20 or more never gives a 0x00,
      // so the JIS run holds no NUL.
      const bool isLead = (a >= 0x80 && a <= 0x9F) || a >= 0xE0;
      if (isLead && b >= 0x20) {
        const JisCode jis = SjisToJis(a, b);
        ASSERT_TRUE(jis.row >= 0x1E && jis.row <= 0x9E) << first << " " << second;
        ASSERT_TRUE(jis.cell >= 0x21 && jis.cell <= 0xC2) << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace kotonami
