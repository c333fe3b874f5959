// The Windows text box's boundary, the shared rules on the system's code page
// 932: whatever bytes are set come back byte for byte, readable characters
// show as themselves, and line breaks are the control's CR LF.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Bytes.h"
#include "EditText.h"

namespace kotonami {
namespace {

using testing::Hex;

std::string RoundTrip(const std::string& bytes) { return FromEditText(ToEditText(bytes)); }

TEST(EditText, EveryByteAndPairComesBack) {
  for (unsigned first = 0; first < 256; ++first) {
    const std::string single(1, static_cast<char>(first));
    ASSERT_EQ(Hex(RoundTrip(single)), Hex(single));
    for (unsigned second = 0; second < 256; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(Hex(RoundTrip(pair)), Hex(pair));
    }
  }
}

TEST(EditText, RandomBytesComeBack) {
  std::mt19937 random(20261216);
  for (int t = 0; t < 200; ++t) {
    std::string bytes(random() % 2000, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 256);
    ASSERT_EQ(Hex(RoundTrip(bytes)), Hex(bytes)) << "text " << t;
  }
}

struct ShowCase {
  const char* name;
  std::string bytes;
  std::wstring shown;
};

const ShowCase kShowCases[] = {
    {"hiragana", "\x82\xA0\x82\xA2", L"あい"},
    {"half-width katakana", "\xB1", L"ｱ"},
    {"line feed as CR LF", "a\nb", L"a\r\nb"},
    {"lone lead byte", "\x82", {0xF782}},
    {"lead byte before a line feed", "\x82\n", {0xF782, L'\r', L'\n'}},
    {"CR", "\r", {0xF70D}},
    {"NUL", std::string(1, '\0'), {0xF700}},
    // Windows reads 0x80 as U+0080, which no text means.
    {"0x80", "\x80", {0xF780}},
    // 髙 encodes to its IBM form 0xFB 0xFC; its NEC-selected form 0xEE 0xE0
    // shows with the first form selector.
    {"a character's other form", "\xEE\xE0\xFB\xFC", {0x9AD9, 0xFE0B, 0x9AD9}},
};

TEST(EditText, ShowsCharactersAndEscapes) {
  for (const ShowCase& c : kShowCases) {
    EXPECT_EQ(ToEditText(c.bytes), c.shown) << c.name;
  }
}

struct ReadCase {
  const char* name;
  std::wstring shown;
  std::string bytes;
};

const ReadCase kReadCases[] = {
    {"CR LF", L"a\r\nb", "a\nb"},
    {"a CR alone", L"a\rb", "a\nb"},
    {"a line feed alone", L"a\nb", "a\nb"},
    {"an escape", {L'a', 0xF782}, "a\x82"},
    {"a character CP932 lacks", L"é", "?"},
};

TEST(EditText, ReadsEveryLineBreakAsALineFeed) {
  for (const ReadCase& c : kReadCases) {
    EXPECT_EQ(Hex(FromEditText(c.shown)), Hex(c.bytes)) << c.name;
  }
}

}  // namespace
}  // namespace kotonami
