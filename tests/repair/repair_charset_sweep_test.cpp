// Every charset label the system's iconv knows, in encoded words carrying
// hostile payloads: whatever the converter makes of them, the repair writes
// valid UTF-8, and a decoded word brings no control character but TAB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Repair.h"

namespace kotonami::repair {
namespace {

using namespace std::string_literals;

// The labels `iconv -l` lists: separated by commas, spaces and line breaks,
// each ending in "/" or "//". (Those with "/" or ":" inside cannot stand in
// an encoded word, and stay text.)
std::vector<std::string> IconvLabels() {
  std::vector<std::string> labels;
  FILE* list = popen("iconv -l", "r");
  if (list == nullptr) return labels;
  std::string label;
  for (int c; (c = std::fgetc(list)) != EOF;) {
    if (c == ',' || c == ' ' || c == '\n') {
      while (label.ends_with('/')) label.pop_back();
      if (!label.empty()) labels.push_back(label);
      label.clear();
    } else {
      label += static_cast<char>(c);
    }
  }
  pclose(list);
  return labels;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out += j <= n ? kDigits[group >> (18 - 6 * j) & 0x3F] : '=';
    }
  }
  return out;
}

// Payloads that some converter turns into a code point past U+10FFFF, a
// surrogate, a five- or six-byte form, or a control character, read big-
// and little-endian, in two, four and one byte units.
const std::vector<std::string> kPayloads = {
    "\x00\x11\x00\x00"s,          "\x00\x00\x11\x00"s,  // U+110000
    "\x7F\xFF\xFF\xFF"s,          "\xFF\xFF\xFF\x7F"s,  // U+7FFFFFFF
    "\x00\x00\xD8\x00"s,          "\x00\xD8\x00\x00"s,  // a surrogate alone
    "\xD8\x00\x00\x41"s,          "\x00\xD8\x41\x00"s,  // a high surrogate, then A
    "\xDC\x00"s,                  "+2AA-"s,             // a low surrogate; UTF-7
    "\x00\x00\x00\x1B\x00\x00\x00]"s, "\x1B\x00\x00\x00]\x00\x00\x00"s,  // ESC ] in UCS-4
    "\x00\x1B\x00]\x00\x9B"s,     "\x1B\x00]\x00\x9B\x00"s,              // and in UCS-2, CSI
    "\x1B]0;title\x07\x9B\x85\r\n"s,
    [] {  // every byte value
      std::string all;
      for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
      return all;
    }(),
};

// One text per label: each payload in a B word and in a Q word, on lines of
// their own with text between, so that each is decoded by itself.
std::string WordsFor(const std::string& label) {
  std::string text;
  for (const std::string& payload : kPayloads) {
    text += "Subject: =?" + label + "?B?" + Base64(payload) + "?=\n-\n";
    std::string q;
    char hex[4];
    for (const char c : payload) {
      std::snprintf(hex, sizeof hex, "=%02X", static_cast<unsigned char>(c));
      q += hex;
    }
    text += "Subject: =?" + label + "?Q?" + q + "?=\n-\n";
  }
  return text;
}

// What a decoded word may not bring becomes U+FFFD, once for each character,
// and the note says so; the text's own bytes pass as they are.
TEST(CharsetSweep, ReplacedCharactersAreNoted) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
    std::string reason;  // of the one note; empty: no note
  } cases[] = {
      {"ESC ] and BEL hidden in Base64", "=?utf-8?B?" + Base64("a\x1B]0;x\x07" "b") + "?=",
       "a\uFFFD]0;x\uFFFDb", "2 control characters, written as U+FFFD"},
      {"CR LF and a C1 control in Q", "=?iso-8859-1?Q?a=0D=0Ab=9B?=", "a\uFFFD\uFFFDb\uFFFD",
       "3 control characters, written as U+FFFD"},
      {"TAB stays", "=?utf-8?Q?a=09b?=", "a\tb", ""},
      {"U+110000 in UCS-4", "=?UCS-4?B?" + Base64("\x00\x11\x00\x00"s) + "?=", "\uFFFD",
       "1 characters outside Unicode, written as U+FFFD"},
      {"a six-byte form is one character", "=?UCS-4?B?" + Base64("\x7F\xFF\xFF\xFF") + "?=", "\uFFFD",
       "1 characters outside Unicode, written as U+FFFD"},
      {"the text's own ESC ] is the text's", "x\x1B]0;y\x07 z", "x\x1B]0;y\x07 z", ""},
  };
  for (const auto& c : cases) {
    const Repaired got = RepairText(c.in);
    EXPECT_EQ(kotonami::testing::Hex(got.text), kotonami::testing::Hex(c.want)) << c.name;
    if (c.reason.empty()) {
      for (const Note& note : got.notes) EXPECT_EQ(note.reason, "") << c.name;
    } else {
      ASSERT_EQ(got.notes.size(), 1u) << c.name;
      EXPECT_TRUE(got.notes[0].repaired) << c.name;
      EXPECT_EQ(got.notes[0].reason, c.reason) << c.name;
    }
  }
}

TEST(CharsetSweep, EveryIconvLabelGivesValidUtf8WithoutControls) {
  const std::vector<std::string> labels = IconvLabels();
  ASSERT_GT(labels.size(), 1000u) << "iconv -l listed too few charsets";
  std::size_t repairedWords = 0, outside = 0;
  for (const std::string& label : labels) {
    const std::string text = WordsFor(label);
    const Repaired got = RepairText(text);
    const std::size_t invalid = kotonami::testing::FirstInvalidUtf8(got.text);
    EXPECT_EQ(invalid, std::string::npos)
        << label << ": " << kotonami::testing::Hex(got.text.substr(invalid == std::string::npos ? 0 : invalid, 12));
    const std::size_t control = kotonami::testing::FirstControl(got.text, "\t\n");
    EXPECT_EQ(control, std::string::npos)
        << label << ": " << kotonami::testing::Hex(got.text.substr(control == std::string::npos ? 0 : control, 12));
    for (const Note& note : got.notes) {
      repairedWords += note.repaired;
      outside += note.reason.find("outside Unicode") != std::string::npos;
    }
  }
  // The sweep reached the converters: most labels decode, and some gave
  // characters that Unicode has not, which were replaced and reported.
  EXPECT_GT(repairedWords, labels.size());
  EXPECT_GT(outside, 0u);
}

}  // namespace
}  // namespace kotonami::repair
