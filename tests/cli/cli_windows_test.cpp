// The filter's contract where Windows differs: binary standard streams,
// Unicode file names, and the same exit codes and messages as elsewhere, the
// repair's included, checked on the built kotonami-cli.exe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The name is quoted (it holds spaces) and its Japanese characters come out
// as themselves, in UTF-8 like every message, whatever the system's code page.
TEST_F(JapaneseNamedFile, MissingOneIsNamedInTheMessage) {
  fs::remove(path_);
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-r"}}) {
    std::vector<std::string> args = options;
    args.push_back(Utf8Path());
    const Outcome run = RunCli(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), "kotonami-cli: '" + Utf8Path() + "': No such file or directory\n");
  }
}

TEST_F(JapaneseNamedFile, ExplainNamesIt) {
  const Outcome run = RunCli({"--repair", "--explain", Utf8Path()});
  EXPECT_EQ(run.out, kToiuUtf8);
  EXPECT_EQ(Lines(run.err), "'" + Utf8Path() +
                                "':1:3: byte 2: repaired split character \"\\x82\\x0D\\x0A\\xA2\" -> \"い\"\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Many files under Japanese names: walked with -R in the order of their
// names, on standard output one after another, and written under -o at the
// same names. -o takes names relative to the current folder: the filter
// runs in the folder above the test's.
TEST_F(JapaneseNamedFile, ManyAreWalkedAndWrittenByTheirNames) {
  const fs::path draft = dir_ / fs::path(u8"下書き") / fs::path(u8"二通目.eml");
  fs::create_directories(draft.parent_path());
  std::ofstream(draft, std::ios::binary) << kHeader;
  const fs::path above = dir_.parent_path();
  const fs::path out = above / "kotonami-many-out";
  const std::u8string folder = dir_.filename().u8string();
  const std::string name(folder.begin(), folder.end());
  const fs::path before = fs::current_path();
  fs::current_path(above);
  const Outcome joined = RunCli({"-r", "-R", name});
  const Outcome written = RunCli({"-r", "-R", "-o", "kotonami-many-out", name});
  fs::current_path(before);
  EXPECT_EQ(joined.out, "Subject: " + kToiuUtf8 + kToiuUtf8);  // 下書き sorts first
  EXPECT_EQ(joined.exitCode, 0) << Lines(joined.err);
  EXPECT_EQ(written.exitCode, 0) << Lines(written.err);
  EXPECT_EQ(ReadFile(out / dir_.filename() / fs::path(u8"下書き") / fs::path(u8"二通目.eml")),
            "Subject: " + kToiuUtf8);
  EXPECT_EQ(ReadFile(out / dir_.filename() / path_.filename()), kToiuUtf8);
  fs::remove_all(out);
}

// --repair writes the bytes it makes as they are: CR LF, NUL and Ctrl-Z too.
TEST(CliWindows, RepairWritesEveryByte) {
  const Outcome run =
      RunCli({"-r"}, "Re: ^[$B$3$s^[(B\r\n" + kHeader + "\0\x1A\r\n\x82\xB1\x82\n\xF1"s);
  EXPECT_EQ(Hex(run.out), Hex("Re: こん\r\nSubject: という\0\x1A\r\nこん"s));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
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
    {"--explain reports on standard error", {"-r", "--explain"}, "=?UTF-8?B?5pel?=",
     Stdout::Captured, 0,
     "standard input:1:1: byte 0: repaired encoded word \"=?UTF-8?B?5pel?=\" -> \"日\"\n"},
    {"--explain alone", {"--explain"}, "", Stdout::Captured, 2,
     "kotonami-cli: --explain works only with --repair\n"
     "Try 'kotonami-cli --help' for more information.\n"},
    {"a mode with --repair", {"-r", "-x"}, "", Stdout::Captured, 2,
     "kotonami-cli: --repair takes no -x: it reads every kind of damage by itself\n"
     "Try 'kotonami-cli --help' for more information.\n"},
    {"--repair into a closed pipe", {"-r"}, kHeader, Stdout::ClosedPipe, 1,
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
