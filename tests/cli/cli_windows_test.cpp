// The filter's contract where Windows differs: binary standard streams,
// Unicode file names, and the same exit codes and messages as elsewhere,
// checked on the built kotonami-cli.exe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunCli.h"

namespace kotonami::cli_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Messages on standard error end their lines as Windows text does.
std::string Lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

struct StreamCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  std::string want;  // the whole of standard output
};

// Each input or result holds a byte that a text-mode stream would change:
// CR LF, a line feed, or Ctrl-Z, which ends text-mode input.
const StreamCase kStreamCases[] = {
    {"Ctrl-Z in the input is a byte like any other", {}, "\x82\xA0\x1A\x82\xA2",
     "\x82\xA0\x82\xA2"},
    {"CR LF between lead and trail byte", {}, "\x82\r\n\xA0", "\x82\xA0"},
    // JIS pair 0x21 0xEA converts to 0x81 0x0A, 0x21 0xED to 0x81 0x0D.
    {"a line feed byte in the result", {"-x"}, "!\xEA", "\x81\x0A"},
    {"a CR byte in the result", {"-x"}, "!\xED", "\x81\x0D"},
    {"Ctrl-Z in the result", {"-x"}, "!\xFA", "\x81\x1A"},
    {"--utf8 ends with a line feed alone", {"-x", "--utf8"}, kHeader, kToiuUtf8 + "\n"},
};

TEST(CliWindows, StandardStreamsAreBinary) {
  for (const StreamCase& c : kStreamCases) {
    const Outcome run = RunCli(c.options, c.input);
    EXPECT_EQ(Hex(run.out), Hex(c.want)) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
  }
}

// A saved mail with a Japanese name, in a folder with spaces.
class JapaneseNamedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fs::path(u8"受信 メール");
    fs::create_directories(dir_);
    path_ = dir_ / fs::path(u8"日本語 メール.txt");
    std::ofstream(path_, std::ios::binary) << "\x82\xC6\x82\r\n\xA2\x82\xA4";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Utf8Path() const {
    const std::u8string name = path_.u8string();
    return std::string(name.begin(), name.end());
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(JapaneseNamedFile, IsReadByItsUnicodeName) {
  const Outcome run = RunCli({Utf8Path()});
  EXPECT_EQ(Hex(run.out), Hex(kToiuSjis));
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(JapaneseNamedFile, MissingOneIsNamedInTheMessage) {
  fs::remove(path_);
  const Outcome run = RunCli({Utf8Path()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(Lines(run.err).find("No such file or directory\n"), std::string::npos) << run.err;
}

struct EndCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  Stdout out;
  int exitCode;
  std::string err;  // the whole of standard error
};

const EndCase kEndCases[] = {
    {"bad option", {"--bogus"}, "", Stdout::Captured, 2,
     "kotonami-cli: invalid option '--bogus'\n"
     "Try 'kotonami-cli --help' for more information.\n"},
    {"input past the limit", {"--max-input=4"}, "0123456789", Stdout::Captured, 2,
     "kotonami-cli: standard input: input exceeds the limit of 4 bytes set by --max-input\n"},
    {"NUL ends the text", {"-x"}, "$H$$\0$&"s, Stdout::Captured, 0,
     "kotonami-cli: warning: NUL byte at offset 4: the text ends there\n"},
    {"a closed pipe", {"-x"}, kHeader, Stdout::ClosedPipe, 1,
     "kotonami-cli: cannot write to standard output: Broken pipe\n"},
};

TEST(CliWindows, EndsAsOnEverySystem) {
  for (const EndCase& c : kEndCases) {
    const Outcome run = RunCli(c.options, c.input, c.out);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(Lines(run.err), c.err) << c.name;
  }
}

}  // namespace
}  // namespace kotonami::cli_test
