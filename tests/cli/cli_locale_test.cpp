// The filter gives the same bytes whatever locale it is started in: none at
// all (as in a fresh container), C, POSIX or C.UTF-8. Its text goes in and
// out as bytes; only the quoting of file names in messages follows the locale.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCli.h"

namespace kotonami::cli_test {
namespace {

using namespace std::string_literals;

struct Run {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  Stdout out = Stdout::Captured;
};

// The filter's contract in short: each mode, each output encoding, its notes
// and errors, and the repair with its report.
const Run kRuns[] = {
    {"encoded word, -x", {"-x"}, kHeader},
    {"encoded word, -x --utf8", {"-x", "--utf8"}, kHeader},
    {"encoded word to a terminal", {"-x"}, kHeader, Stdout::Terminal},
    {"nothing restored, with its note", {}, kHeader},
    {"caret-form JIS", {"-x"}, "^[$B$H$$$&^[(B"},
    {"Shift_JIS split by CR LF", {}, "\x82\xC6\x82\r\n\xA2\x82\xA4\n"},
    {"lone lead byte in UTF-8", {"-x", "--utf8"}, "!\xE0"},
    {"NUL ends the text, with a warning", {"-x"}, kHeader + "\0tail"s},
    {"repair of a mixed text", {"-r"},
     kHeader + "\ncaf\xC3\xA9 \x1B$B$3$s\x1B(B \xE3\x81\x82\n"},
    {"repair to a terminal", {"-r"}, kHeader + "\n", Stdout::Terminal},
    {"repair with its report", {"-r", "--explain"}, kHeader + "\n\x82\r\n\xA0\n"},
    {"help", {"--help"}, ""},
    {"bad option", {"--no-such-option"}, ""},
    {"missing file", {"/nonexistent/text.eml"}, ""},
};

// Sets one locale variable for the children started while it lives, with
// every other locale variable unset; an empty value leaves all unset.
class LocaleForChildren {
 public:
  explicit LocaleForChildren(const std::optional<std::string>& lcAll) {
    for (const char* name : kNames) {
      if (const char* value = std::getenv(name)) saved_.push_back({name, value});
      unsetenv(name);
    }
    if (lcAll) setenv("LC_ALL", lcAll->c_str(), 1);
  }
  ~LocaleForChildren() {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG",
                                           "LANGUAGE"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

std::vector<Outcome> RunAll(const std::optional<std::string>& lcAll) {
  const LocaleForChildren locale(lcAll);
  std::vector<Outcome> outcomes;
  for (const Run& run : kRuns) outcomes.push_back(RunCli(run.args, run.input, run.out));
  return outcomes;
}

TEST(CliLocaleTest, EveryLocaleGivesTheSameBytes) {
  const std::vector<Outcome> reference = RunAll("C.UTF-8");
  for (const std::optional<std::string>& locale :
       {std::optional<std::string>{}, std::optional<std::string>{"C"},
        std::optional<std::string>{"POSIX"}}) {
    const std::vector<Outcome> outcomes = RunAll(locale);
    for (std::size_t i = 0; i < std::size(kRuns); ++i) {
      SCOPED_TRACE(kRuns[i].name + ", LC_ALL="s + (locale ? *locale : "(none)"));
      EXPECT_EQ(Hex(outcomes[i].out), Hex(reference[i].out));
      EXPECT_EQ(outcomes[i].err, reference[i].err);
      EXPECT_EQ(outcomes[i].exitCode, reference[i].exitCode);
    }
  }
  // The runs did something: a restore, a repair and an error among them.
  EXPECT_EQ(Hex(reference[0].out), Hex(kToiuSjis));
  EXPECT_NE(reference[8].out.find(kToiuUtf8), std::string::npos);
  EXPECT_EQ(reference[12].exitCode, 2);
}

}  // namespace
}  // namespace kotonami::cli_test
