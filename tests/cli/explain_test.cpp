// The lines of --explain made from notes directly: what a result may hold
// is shown so that a terminal only prints it, and the report stops at its
// limit.
#include "Explain.h"

#include <gtest/gtest.h>

#include <map>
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

// A catalogue of a few of the report's words, in a language of the test's
// own (upper case), the values moved about where the translation wants.
const char* Shouted(const char* english) {
  static const std::map<std::string, const char*> words = {
      {"byte %s: ", "BYTE %s: "},
      {"repaired %s \"%s\" -> \"%s\"", "REPAIRED %s <%s> TO <%s>"},
      {" (%s)", " [%s]"},
      {"left alone %s \"%s\": %s", "KEPT %s <%s>: %s"},
      {"encoded word", "ENCODED WORD"},
      {"encoded word without its end", "NO END"},
      {"unknown charset %s", "CHARSET %s UNKNOWN"},
      {"bytes in %s, not %s", "NOT %2$s BUT %1$s"},
  };
  const auto found = words.find(english);
  return found == words.end() ? english : found->second;
}

// The repair's reasons as the report shows them in another language: those
// it knows translated with their values, any other (such as one the repair
// has newly learnt to give) in English as it stands, each on its own
// between the "; " that the repair puts between two.
TEST(Explainer, ReasonsInTheUsersWords) {
  const struct {
    const char* name;
    std::string reason;
    std::string shown;
  } cases[] = {
      {"a fixed phrase", "encoded word without its end", "NO END"},
      {"a value moved", "bytes in CP932, not iso-2022-jp", "NOT iso-2022-jp BUT CP932"},
      {"one the catalogue lacks", "encoded word with bad padding", "encoded word with bad padding"},
      {"one the report does not know", "a reason of tomorrow", "a reason of tomorrow"},
      {"known and unknown together", "encoded word without its end; a reason of tomorrow; bytes in "
       "EUC-JP, not x", "NO END; a reason of tomorrow; NOT x BUT EUC-JP"},
      {"a value's bytes shown escaped", "unknown charset \x1B[2J\xFF", "CHARSET \\x1B[2J\\xFF UNKNOWN"},
      {"words around a value must all be there", "unknown charset ", "unknown charset "},
  };
  const std::string text = "=?x?B?YWJj?=";
  for (const auto& c : cases) {
    Explainer repaired("f", text, Shouted);
    EXPECT_EQ(repaired.Line(Note{0, text.size(), Damage::EncodedWord, true, "abc", c.reason}),
              "f:1:1: BYTE 0: REPAIRED ENCODED WORD <" + text + "> TO <abc> [" + c.shown + "]\n")
        << c.name;
    Explainer left("f", text, Shouted);
    EXPECT_EQ(left.Line(Note{0, text.size(), Damage::EncodedWord, false, "", c.reason}),
              "f:1:1: BYTE 0: KEPT ENCODED WORD <" + text + ">: " + c.shown + "\n")
        << c.name;
  }
  // Words the catalogue lacks are the report's English.
  Explainer explainer("f", text, Shouted);
  EXPECT_EQ(explainer.Line(Note{0, 1, Damage::SplitCharacter, false, "", "why"}),
            "f:1:1: BYTE 0: KEPT split character <=>: why\n");
}

// A long reason is cut at 160 bytes of its English; the reason the cut
// reaches is shown in English as far as it goes, those before it translated.
TEST(Explainer, LongReasonCutAfterTranslation) {
  const std::string charset(300, 'c');
  const std::string reason = "encoded word without its end; unknown charset " + charset;
  const std::string text = "=?x?B?YWJj?=";
  Explainer explainer("f", text, Shouted);
  const std::string line = explainer.Line(Note{0, text.size(), Damage::EncodedWord, false, "", reason});
  const std::string shown = "NO END; " + reason.substr(30, 160 - 30) + "...";
  EXPECT_EQ(line, "f:1:1: BYTE 0: KEPT ENCODED WORD <" + text + ">: " + shown + "\n");
}

}  // namespace
}  // namespace kotonami::cli
