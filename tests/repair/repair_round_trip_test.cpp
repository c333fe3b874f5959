// Real Japanese text, damaged in every way the repair knows, comes back as it
// was written, byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "Repair.h"
#include "Streamed.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using namespace testing;

// Lines of the manual pages with Japanese in them that ISO-2022-JP (with only
// its kanji and ASCII escapes), CP932 and EUC-JP all hold as they are, and
// that use no sign of damage in their ordinary sense.
std::vector<std::string> JapaneseLines(std::size_t wanted) {
  std::vector<std::string> lines;
  const std::vector<std::filesystem::path> pages = JapaneseManPages();
  for (std::size_t i = 0; i < pages.size() && lines.size() < wanted; i += 7) {
    std::istringstream text(ManPageText(pages[i]));
    for (std::string line; std::getline(text, line) && lines.size() < wanted;) {
      const bool japanese = line.find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9") != std::string::npos;
      const bool signs = line.find_first_of("$^=?\x1B\r") != std::string::npos;
      if (!japanese || signs) continue;
      const auto jis = Convert(line, "UTF-8", "ISO-2022-JP");
      if (!jis || jis->find("\x1B(J") != std::string::npos) continue;
      const bool roundTrips = Convert(*jis, "ISO-2022-JP", "UTF-8") == line &&
                              Convert(line, "UTF-8", "CP932").has_value() &&
                              Convert(*Convert(line, "UTF-8", "CP932"), "CP932", "UTF-8") == line &&
                              Convert(line, "UTF-8", "EUC-JP").has_value();
      if (roundTrips) lines.push_back(line);
    }
  }
  return lines;
}

class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lines_ = JapaneseLines(1500); }
  static std::vector<std::string> lines_;

  // Repairs `damaged` and compares it with `original`: equal, every note a repair.
  static void Expect(const std::string& damaged, const std::string& original, const std::string& how) {
    const Repaired got = RepairText(damaged);
    ASSERT_EQ(got.text, original) << how << "\n damaged: " << damaged.substr(0, 300);
    for (const Note& note : got.notes) {
      ASSERT_TRUE(note.repaired) << how << ": " << note.reason << " at " << note.offset;
    }
    EXPECT_FALSE(got.notes.empty()) << how;
    ExpectStreamedSame(damaged, got, how);
  }
};
std::vector<std::string> RoundTrip::lines_;

TEST_F(RoundTrip, HasText) {
  // manpages-ja is among the test packages (scripts/deps.sh).
  ASSERT_GE(lines_.size(), 1000u) << "too few Japanese lines: is manpages-ja installed?";
}

std::string QEncode(std::string_view bytes) {
  std::string out;
  char hex[4];
  for (const unsigned char byte : bytes) {
    const bool literal = byte > 0x20 && byte < 0x7F && byte != '=' && byte != '?' && byte != '_';
    if (literal) {
      out += static_cast<char>(byte);
    } else {
      std::snprintf(hex, sizeof hex, "=%02X", byte);
      out += hex;
    }
  }
  return out;
}

// A header of encoded words, 30 bytes of the line in each, so that characters
// and kanji runs are split between words; the words on folded lines.
std::string EncodedHeader(std::string_view bytes, const std::string& label, bool q) {
  std::string header = "Subject:";
  for (std::size_t i = 0; i < bytes.size(); i += 30) {
    const std::string_view part = bytes.substr(i, 30);
    header += i == 0 ? " " : "\r\n ";
    header += "=?" + label + (q ? "?q?" + QEncode(part) : "?B?" + Base64(part)) + "?=";
  }
  return header + "\r\n";
}

TEST_F(RoundTrip, EncodedWords) {
  const struct {
    const char* label;
    const char* iconvName;
  } charsets[] = {{"ISO-2022-JP", "ISO-2022-JP"}, {"shift_jis", "CP932"},
                  {"EUC-JP", "EUC-JP"}, {"utf-8", "UTF-8"}};
  for (const auto& charset : charsets) {
    for (const bool q : {false, true}) {
      for (const std::string& line : lines_) {
        const std::string bytes = *Convert(line, "UTF-8", charset.iconvName);
        Expect(EncodedHeader(bytes, charset.label, q), "Subject: " + line + "\r\n",
               std::string(charset.label) + (q ? " Q" : " B"));
      }
    }
  }
}

std::string ReplaceEsc(std::string text, std::string_view by) {
  std::string out;
  for (const char c : text) {
    if (c == '\x1B') {
      out += by;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(RoundTrip, JisRuns) {
  std::string original, jis;
  for (const std::string& line : lines_) {
    original += line + "\r\n";
    jis += *Convert(line, "UTF-8", "ISO-2022-JP") + "\r\n";
  }
  Expect(jis, original, "ESC");
  Expect(ReplaceEsc(jis, "^["), original, "ESC as ^[");
  Expect(ReplaceEsc(jis, ""), original, "ESC lost");
  Expect(ReplaceEsc(jis, "?"), original, "ESC as ?");
}

// Shift_JIS text wrapped every 72-78 bytes by a line break put inside a
// two-byte character, with each kind of line break in turn.
TEST_F(RoundTrip, SplitShiftJis) {
  // Manual page lines are short: ten of them make one line of a mail body.
  std::string original;
  for (std::size_t i = 0; i < lines_.size(); ++i) original += lines_[i] + (i % 10 == 9 ? "\n" : "");
  const std::string sjis = *Convert(original, "UTF-8", "CP932");
  std::mt19937 random(2047);
  const char* breaks[] = {"\r\n", "\n", "\r"};
  std::string wrapped;
  std::size_t column = 0, width = 72, splits = 0;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto byte = static_cast<unsigned char>(sjis[i]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    wrapped += sjis[i];
    column = byte == '\n' ? 0 : column + 1;
    if (!lead) continue;
    wrapped += column >= width ? breaks[splits++ % 3] : "";
    if (column >= width) {
      column = 0;
      width = 72 + random() % 7;
    }
    wrapped += sjis[++i];
  }
  ASSERT_GT(splits, 100u);
  Expect(wrapped, original, "Shift_JIS split by line breaks");
}

}  // namespace
}  // namespace kotonami::repair
