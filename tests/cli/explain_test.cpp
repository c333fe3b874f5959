// The lines of --explain made from notes directly: what a result may hold
// is shown so that a terminal only prints it, and the report stops at its
// limit.
#include "Explain.h"

#include <gtest/gtest.h>

#include <string>

namespace kotonami::cli {
namespace {

using repair::Damage;
using repair::Note;

TEST(Explainer, ResultShownEscaped) {
  const struct {
    const char* name;
    std::string result;
    std::string shown;
  } cases[] = {
      {"Japanese as it is", "日本", "日本"},
      {"C0 and DEL", "a\x1B]\x07\x7F", "a\\x1B]\\x07\\x7F"},
      {"C1: CSI, NEL", "\u009B\u0085", "\\u009B\\u0085"},
      {"bidirectional overrides, embeddings, isolates, marks",
       "\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
       "\\u202A\\u202B\\u202C\\u202D\\u202E\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"},
      {"line separator, zero width, BOM", "\u2028\u200B\uFEFF", "\\u2028\\u200B\\uFEFF"},
      {"a backslash is escaped so that escapes read back", "\\x1B", "\\x5Cx1B"},
      {"bytes that are no UTF-8", "\xFF\xC0\x80\xF4\x90\x80\x80", "\\xFF\\xC0\\x80\\xF4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    const std::string text = "=?x?B?YWJj?=";
    Explainer explainer("f", text);
    const std::string line = explainer.Line(Note{0, text.size(), Damage::EncodedWord, true, c.result, ""});
    EXPECT_EQ(line, "f:1:1: byte 0: repaired encoded word \"=?x?B?YWJj?=\" -> \"" + c.shown + "\"\n") << c.name;
  }
}

TEST(Explainer, StopsOnceAtItsLimit) {
  EXPECT_EQ(ReportLimit(10), kSmallestReportLimit);
  EXPECT_EQ(ReportLimit(kSmallestReportLimit * 3), kSmallestReportLimit * 3);

  const std::string text(kSmallestReportLimit, '\x80');
  Explainer explainer("f", text);
  std::size_t size = 0, stops = 0, empty = 0;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const std::string line = explainer.Line(Note{at, 1, Damage::InvalidBytes, false, "", "why"});
    size += line.size();
    stops += line.find("the report stops here") != std::string::npos;
    empty += line.empty();
  }
  EXPECT_EQ(stops, 1u);
  EXPECT_GT(empty, 0u);
  EXPECT_LE(size, kSmallestReportLimit + 200);
  EXPECT_GT(size, kSmallestReportLimit - 200);
}

}  // namespace
}  // namespace kotonami::cli
