// Real Japanese text, damaged in every way the repair knows, comes back as it
// was written, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

// Quoted-printable as a mailer writes it: bytes past ASCII, "=" and
// controls but the line break as "=XX", and a blank before a line break
// too; lines of at most 76 bytes ended by a soft break wherever they fill, a
// character cut in two included.
std::string QuotedPrintable(std::string_view bytes) {
  std::string out, line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool lastBlank = (c == ' ' || c == '\t') && (i + 1 == bytes.size() || bytes[i + 1] == '\n');
    if (c == '\n') {
      out += line + "\n";
      line.clear();
      continue;
    }
    char code[4] = {c, 0, 0, 0};
    if (byte >= 0x7F || byte == '=' || byte < 0x20 || lastBlank) std::snprintf(code, sizeof code, "=%02X", byte);
    if (line.size() + std::strlen(code) > 75) {
      out += line + "=\n";
      line.clear();
    }
    line += code;
  }
  return out + line + "\n";
}

// Base64 in lines of 76, as mailers write it.
std::string Base64Lines(std::string_view bytes) {
  const std::string digits = Base64(bytes);
  std::string out;
  for (std::size_t at = 0; at < digits.size(); at += 76) out += digits.substr(at, 76) + "\n";
  return out;
}

// The lines put into a message in each charset and transfer encoding, and
// into a mailbox of them all: each body comes back as the lines were.
TEST_F(RoundTrip, MailBodies) {
  std::string original;
  for (std::size_t i = 0; i < 400; ++i) original += lines_[i] + "\n";
  struct Body {
    const char* label;
    const char* iconvName;
    const char* encoding;
  };
  const Body bodies[] = {
      {"ISO-2022-JP", "ISO-2022-JP", "7bit"},        {"ISO-2022-JP", "ISO-2022-JP", "base64"},
      {"ISO-2022-JP", "ISO-2022-JP", "quoted-printable"}, {"Shift_JIS", "CP932", "8bit"},
      {"Shift_JIS", "CP932", "base64"},              {"Shift_JIS", "CP932", "quoted-printable"},
      {"EUC-JP", "EUC-JP", "8bit"},                  {"EUC-JP", "EUC-JP", "base64"},
      {"EUC-JP", "EUC-JP", "quoted-printable"},      {"UTF-8", "UTF-8", "8bit"},
      {"UTF-8", "UTF-8", "base64"},                  {"UTF-8", "UTF-8", "quoted-printable"},
  };
  std::string box, wantBox;
  for (const Body& body : bodies) {
    const std::string bytes = *Convert(original, "UTF-8", body.iconvName);
    const std::string fields = std::string("From: a@example.com\nSubject: ") + body.label + "\n" +
                               "Content-Type: text/plain; charset=" + body.label + "\n" +
                               "Content-Transfer-Encoding: " + body.encoding + "\n\n";
    const std::string encoding = body.encoding;
    const std::string encoded = encoding == "base64"             ? Base64Lines(bytes)
                                : encoding == "quoted-printable" ? QuotedPrintable(bytes)
                                                                 : bytes;
    // A decoded body ends with its text's line break, then the one that
    // ended its last encoded line.
    const std::string want = fields + original + (encoded == bytes ? "" : "\n");
    const std::string how = std::string(body.label) + " in " + body.encoding;
    const Repaired got = RepairText(fields + encoded);
    EXPECT_TRUE(got.text == want) << how << "\n got: " << got.text.substr(fields.size(), 300);
    ExpectStreamedSame(fields + encoded, got, how);
    box += "From a@example.com Thu Dec 17 00:00:00 2026\n" + fields + encoded + "\n";
    wantBox += "From a@example.com Thu Dec 17 00:00:00 2026\n" + want + "\n";
  }
  const std::string gotBox = RepairText(box).text;
  std::size_t differs = 0;
  while (differs < std::min(gotBox.size(), wantBox.size()) && gotBox[differs] == wantBox[differs]) ++differs;
  EXPECT_TRUE(gotBox == wantBox) << "the mailbox, from byte " << differs << ": "
                                 << gotBox.substr(differs > 40 ? differs - 40 : 0, 80) << "\nwant: " << wantBox.substr(differs > 40 ? differs - 40 : 0, 80);
}

}  // namespace
}  // namespace kotonami::repair
