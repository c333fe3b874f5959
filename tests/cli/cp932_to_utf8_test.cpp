// The UTF-8 view of a result: CP932 as Windows reads it, every byte that
// starts no character shown as U+FFFD and none dropped.
#include "Cp932ToUtf8.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "RunCli.h"

namespace kotonami::cli {
namespace {

using cli_test::Hex;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The parts of a text, converted one after another as the filter does.
std::string InParts(const std::vector<std::string_view>& parts) {
  std::string utf8;
  Cp932ToUtf8Parts converter([&utf8](std::string_view chunk) { utf8 += chunk; });
  for (std::string_view part : parts) converter.Convert(part);
  converter.Finish();
  return utf8;
}

// A whole text handed over at once.
std::string Cp932ToUtf8(std::string_view cp932) { return InParts({cp932}); }

// UTF-8 of a code point below U+10000.
std::string Utf8(char32_t c) {
  if (c < 0x80) return std::string(1, char(c));
  if (c < 0x800) return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
  return {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
}

// What one byte on its own reads as in CP932, by the code page's layout:
// ASCII as itself (0x5C and 0x7E too), half-width katakana 0xA1-0xDF at
// U+FF61-U+FF9F, and nothing else is a character alone.
std::string SingleByteReading(unsigned b) {
  if (b < 0x80) return Utf8(b);
  if (b >= 0xA1 && b <= 0xDF) return Utf8(0xFF61 + (b - 0xA1));
  return kReplacement;  // 0x80, 0xA0, 0xFD-0xFF, and lead bytes without a trail
}

TEST(Cp932ToUtf8, EverySingleByte) {
  for (unsigned b = 0; b < 256; ++b) {
    const std::string in(1, char(b));
    EXPECT_EQ(Hex(Cp932ToUtf8(in)), Hex(SingleByteReading(b))) << "byte " << Hex(in);
  }
}

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

const Case kCases[] = {
    {"empty", "", ""},
    {"hiragana", "\x82\xC6\x82\xA2\x82\xA4", "\xE3\x81\xA8\xE3\x81\x84\xE3\x81\x86"},
    // Where CP932 and plain Shift_JIS differ: fullwidth forms, not the JIS ones.
    {"wave dash is fullwidth tilde", "\x81\x60", Utf8(0xFF5E)},
    {"backslash sign is fullwidth", "\x81\x5F", Utf8(0xFF3C)},
    {"NEC row 13", "\x87\x40", Utf8(0x2460)},            // ①
    {"IBM extension", "\xFA\x40", Utf8(0x2170)},         // ⅰ
    {"user-defined area", "\xF0\x40", Utf8(0xE000)},
    // A lead byte whose next byte cannot be its trail: only the lead byte is
    // replaced and the next byte read on its own.
    {"lead byte before space", "\x81\x20", kReplacement + " "},
    {"unassigned code", "\x85\x40", kReplacement + "@"},
    {"lone lead byte at the end", "\x82\xA0\x81", Utf8(0x3042) + kReplacement},
    {"invalid bytes between characters", "\x82\xA0\xFF\x80\x82\xA2",
     Utf8(0x3042) + kReplacement + kReplacement + Utf8(0x3044)},
};

TEST(Cp932ToUtf8, Cases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Hex(Cp932ToUtf8(c.in)), Hex(c.want)) << c.name << ", input " << Hex(c.in);
  }
}

// A text cut anywhere, also between a lead byte and its trail byte or after
// a lead byte that has none, and a byte at a time, reads as the whole text.
TEST(Cp932ToUtf8, PartsReadAsTheWhole) {
  const std::string texts[] = {
      "\x82\xC6\x82\xA2\x82\xA4", "\x81\x20", "\x85\x40\x81", "\x82\xA0\x81",
      "\x85\x81\x82\x40", "\x81\x81\x81\x81\x81", "\x82\xA0\xFF\x80\x82\xA2\xA1",
      "\x81", "\x81\x81\x81",
  };
  for (const std::string& text : texts) {
    const std::string whole = Cp932ToUtf8(text);
    const std::string_view view(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      EXPECT_EQ(Hex(InParts({view.substr(0, cut), view.substr(cut)})), Hex(whole))
          << "cut at " << cut << " of " << Hex(text);
    }
    std::vector<std::string_view> bytes;
    for (std::size_t at = 0; at < text.size(); ++at) bytes.push_back(view.substr(at, 1));
    EXPECT_EQ(Hex(InParts(bytes)), Hex(whole)) << "a byte at a time, " << Hex(text);
  }
}

// Output larger than the converter's working chunk, with bad bytes on both
// sides of where a chunk fills up.
TEST(Cp932ToUtf8, LongTextKeepsEveryByte) {
  std::string in, want;
  for (int i = 0; i < 60000; ++i) {
    in += (i % 7919 == 0) ? "\xFF\x82\xA0" : "\x82\xA0";
    want += (i % 7919 == 0) ? kReplacement + Utf8(0x3042) : Utf8(0x3042);
  }
  in += '\x81';
  want += kReplacement;
  const std::string out = Cp932ToUtf8(in);
  EXPECT_EQ(out.size(), want.size());
  EXPECT_TRUE(out == want);
}

}  // namespace
}  // namespace kotonami::cli
