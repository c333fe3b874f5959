// The sizes --max-input takes, read and written back.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CommandLine.h"

namespace kotonami::cli {
namespace {

// Suffixes count in powers of 1024. 17179869184G is 2^34 times 2^30, or 2^64, one more than 64
// bits hold, so the multiplication has to be checked for overflow as well as the digits.
TEST(ParseSize, BytesWithAnOptionalSuffix) {
  struct {
    std::string text;
    // Empty means the text is refused, which keeps it apart from "0", a valid size.
    std::optional<std::uint64_t> want;
  } cases[] = {
      {"0", 0},
      {"4096", 4096},
      {"1K", 1024},
      {"1k", 1024},
      {"3M", 3 << 20},
      {"4G", std::uint64_t{4} << 30},
      {"18446744073709551615", UINT64_MAX},
      {"17179869183G", std::uint64_t{17179869183} << 30},  // the largest that fits
      {"17179869184G", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1T", std::nullopt},
      {"1KB", std::nullopt},
      {"1.5M", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes make an empty text or a stray space visible in a failure.
    EXPECT_EQ(ParseSize(c.text), c.want) << "'" << c.text << "'";
  }
}

// A suffix is used only when it divides the size exactly: 5 GiB + 1 MiB is 5121M, while 1536 stays
// in bytes.
TEST(FormatSize, LargestSuffixThatFitsAndReadsBack) {
  struct {
    std::uint64_t bytes;
    std::string want;
  } cases[] = {
      {0, "0"},
      {1000, "1000"},
      {1024, "1K"},
      {1536, "1536"},
      {std::uint64_t{3} << 20, "3M"},
      {kDefaultMaxInput, "4G"},
      {(std::uint64_t{5} << 30) + (1 << 20), "5121M"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSize(c.bytes), c.want);
    // Parses the expected text, so it still tests ParseSize when FormatSize fails above.
    EXPECT_EQ(ParseSize(c.want), c.bytes) << c.want;
  }
}

}  // namespace
}  // namespace kotonami::cli
