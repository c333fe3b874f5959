// The filter in a Japanese locale: its help, its messages and its report in
// Japanese from the catalogue built beside it, its text the same bytes as
// in any other locale. ja_JP.UTF-8 is made for the test in a folder of its
// own (LOCPATH), since a fresh system has no locale but C.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCli.h"

namespace kotonami::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kTryHelp = "詳しくは 'kotonami-cli --help' を実行してください。\n";

// The locale variables for the children started while it lives: LC_ALL as
// given, with LOCPATH when given, every other one unset.
class LocaleForChildren {
 public:
  LocaleForChildren(const std::string& lcAll, const std::optional<std::string>& locPath) {
    for (const char* name : kNames) {
      if (const char* value = std::getenv(name)) saved_.push_back({name, value});
      unsetenv(name);
    }
    setenv("LC_ALL", lcAll.c_str(), 1);
    if (locPath) setenv("LOCPATH", locPath->c_str(), 1);
  }
  ~LocaleForChildren() {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG",
                                           "LANGUAGE", "LOCPATH"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

class Japanese : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "kotonami-ja-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
    // localedef warns of nothing here; its status is 1 for warnings alone,
    // so the locale is judged by what it wrote.
    const Outcome made =
        RunProgram("/usr/bin/localedef", {"-i", "ja_JP", "-f", "UTF-8", folder_ + "/ja_JP.UTF-8"});
    made_ = fs::exists(folder_ + "/ja_JP.UTF-8/LC_MESSAGES");
    if (!made_) problem_ = "localedef: " + made.err;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  void SetUp() override {
    // The sources of the locale come with Debian's "locales" (scripts/deps.sh).
    if (!made_) GTEST_SKIP() << "no ja_JP.UTF-8 could be made: " << problem_;
  }

  static Outcome InJapanese(const std::vector<std::string>& args, std::string_view input = {}) {
    const LocaleForChildren locale("ja_JP.UTF-8", folder_);
    return RunCli(args, input);
  }
  static Outcome InC(const std::vector<std::string>& args, std::string_view input = {}) {
    const LocaleForChildren locale("C", std::nullopt);
    return RunCli(args, input);
  }

  static inline std::string folder_;
  static inline bool made_ = false;
  static inline std::string problem_;
};

// The options an option list names, as man_pages_test.py reads them: the
// words that start with "-" before the gap at the start of a line.
std::set<std::string> ListedOptions(const std::string& help) {
  static const std::regex entry(R"(^ +(-[^ ].*?)(  |$))", std::regex::multiline);
  static const std::regex option(R"(--?[A-Za-z0-9][A-Za-z0-9-]*)");
  std::set<std::string> options;
  for (auto line = std::sregex_iterator(help.begin(), help.end(), entry); line != std::sregex_iterator();
       ++line) {
    const std::string names = (*line)[1];
    for (auto name = std::sregex_iterator(names.begin(), names.end(), option);
         name != std::sregex_iterator(); ++name) {
      options.insert(name->str());
    }
  }
  return options;
}

TEST_F(Japanese, HelpListsEveryOptionInJapanese) {
  const Outcome japanese = InJapanese({"--help"});
  const Outcome english = InC({"--help"});
  EXPECT_EQ(japanese.exitCode, 0);
  EXPECT_EQ(japanese.err, "");
  EXPECT_TRUE(japanese.out.starts_with("使い方: kotonami-cli [OPTION]... [FILE]\n")) << japanese.out;
  EXPECT_NE(japanese.out.find("  -x, --half-width-exclusive  テキストの 7 ビット JIS バイト"),
            std::string::npos)
      << japanese.out;
  EXPECT_TRUE(english.out.starts_with("Usage: kotonami-cli")) << english.out;
  const std::set<std::string> options = ListedOptions(english.out);
  EXPECT_TRUE(options.contains("--help") && options.contains("--no-progress"));
  EXPECT_EQ(ListedOptions(japanese.out), options);
}

TEST_F(Japanese, MessagesInJapaneseExitCodesAsEver) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
    int exitCode;
  } cases[] = {
      {"unknown option", {"--no-such-option"}, "",
       "kotonami-cli: 無効なオプション '--no-such-option'\n" + kTryHelp, 2},
      {"a value moved by the translation", {"-xyz"}, "",
       "kotonami-cli: '-xyz' に無効なオプション文字 'y' があります\n" + kTryHelp, 2},
      {"bad count", {"-j", "0"}, "",
       "kotonami-cli: -j に無効な数 '0': 1 以上の整数を与えてください\n" + kTryHelp, 2},
      {"the restore's note", {}, kHeader,
       "kotonami-cli: 何も復元できませんでした: MIME/JIS のテキストには -x を付け、Shift_JIS "
       "には付けないでください\n",
       0},
  };
  for (const auto& c : cases) {
    const Outcome outcome = InJapanese(c.args, c.input);
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
  }
}

// The report in Japanese; a file's position stays where editors read it.
TEST_F(Japanese, ReportInJapanese) {
  const std::string text = kHeader + "\n=?foo?B?QUJD?=\n";
  const Outcome outcome = InJapanese({"-r", "--explain"}, text);
  EXPECT_EQ(outcome.err,
            "標準入力:1:10: バイト 9: 修復したエンコードワード "
            "\"=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\" -> \"という\"\n"
            "標準入力:2:1: バイト 44: 手を付けなかったエンコードワード \"=?foo?B?QUJD?=\": "
            "未知の文字コード foo\n");
  EXPECT_EQ(outcome.exitCode, 0);
}

// Only the words change: the text comes out the same bytes as in C.
TEST_F(Japanese, TextAsInAnyLocale) {
  const std::vector<std::vector<std::string>> runs = {{"-x"}, {"-x", "--utf8"}, {"-r"}};
  const std::string text = kHeader + "\n\x82\xC6\x82\r\n\xA2\x82\xA4\n";
  for (const std::vector<std::string>& args : runs) {
    const Outcome japanese = InJapanese(args, text);
    const Outcome c = InC(args, text);
    EXPECT_EQ(Hex(japanese.out), Hex(c.out)) << args.back();
    EXPECT_FALSE(c.out.empty()) << args.back();
  }
}

}  // namespace
}  // namespace kotonami::cli_test
