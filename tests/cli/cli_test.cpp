// The filter's contract, checked on the built executable: the exact bytes it
// writes, how it reads its input, and how it ends on every kind of bad use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCli.h"
#include "Sanitizers.h"
#include "Texts.h"

namespace kotonami::cli_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
const std::string kNothingRestored =
    "kotonami-cli: nothing restored: tick -x for MIME/JIS text, leave it off for Shift_JIS\n";

// Every test gets its own folder for the files it hands to the filter.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kotonami-cli-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) {
      fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(dir_);
    }
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

struct RestoreCase {
  const char* name;
  std::vector<std::string> options;
  std::string text;
  std::string want;  // the whole of standard output
  std::string wantErr = "";
};

const RestoreCase kRestoreCases[] = {
    {"encoded word, -x", {"-x"}, kHeader, kToiuSjis},
    {"encoded word, long option", {"--half-width-exclusive"}, kHeader, kToiuSjis},
    // Without -x only Shift_JIS two-byte characters count; the header has
    // none, and a note says which mode to pick.
    {"encoded word without -x gives nothing", {}, kHeader, "", kNothingRestored},
    {"Shift_JIS with -x gives nothing", {"-x"}, "\x82\xA0", "", kNothingRestored},
    {"a lone line break gives nothing", {}, "\n", "", kNothingRestored},
    {"caret-form JIS, -x", {"-x"}, "^[$B$H$$$&^[(B", kToiuSjis},
    {"Shift_JIS split by CR LF", {}, "\x82\r\n\xA0", "\x82\xA0"},
    {"Shift_JIS split by CR LF, trailing line break", {}, "\x82\xC6\x82\r\n\xA2\x82\xA4\n",
     kToiuSjis},
    {"--utf8 adds one line break", {"-x", "--utf8"}, kHeader, kToiuUtf8 + "\n"},
    {"--utf8 on an empty result", {"--utf8"}, kHeader, "\n", kNothingRestored},
    {"--sjis", {"-x", "--sjis"}, kHeader, kToiuSjis},
    {"the last of --utf8 and --sjis counts", {"-x", "--sjis", "--utf8"}, kHeader, kToiuUtf8 + "\n"},
    {"the last of --sjis and --utf8 counts", {"-x", "--utf8", "--sjis"}, kHeader, kToiuSjis},
    // JIS pair 0x21 0xE0 converts to 0x81 0x00: the result is the lone lead
    // byte 0x81, which no CP932 character is.
    {"lone lead byte as bytes", {"-x"}, "!\xE0", "\x81"},
    {"lone lead byte in UTF-8", {"-x", "--utf8"}, "!\xE0", kReplacementUtf8 + "\n"},
    {"empty input", {}, "", ""},
    {"empty input, --utf8", {"-x", "--utf8"}, "", "\n"},
};

// The same text gives the same bytes however it is handed over.
enum class Source { Stdin, File, Dash, FileAfterDoubleDash };

const char* SourceName(Source source) {
  switch (source) {
    case Source::Stdin: return "standard input";
    case Source::File: return "FILE";
    case Source::Dash: return "\"-\"";
    case Source::FileAfterDoubleDash: return "-- FILE";
  }
  return "?";
}

TEST_F(CliTest, RestoresTextFromEverySource) {
  const std::string path = WriteFile("text", "");
  for (const RestoreCase& c : kRestoreCases) {
    WriteFile("text", c.text);
    for (const Source source : {Source::Stdin, Source::File, Source::Dash,
                                Source::FileAfterDoubleDash}) {
      std::vector<std::string> args = c.options;
      std::string input;
      switch (source) {
        case Source::Stdin: input = c.text; break;
        case Source::File: args.push_back(path); break;
        case Source::Dash: args.push_back("-"); input = c.text; break;
        case Source::FileAfterDoubleDash: args.insert(args.end(), {"--", path}); break;
      }
      SCOPED_TRACE(c.name + ", from "s + SourceName(source));
      const Outcome run = RunCli(args, input);
      EXPECT_EQ(Hex(run.out), Hex(c.want));
      EXPECT_EQ(run.err, c.wantErr);
      EXPECT_EQ(run.exitCode, 0);
    }
  }
}

TEST_F(CliTest, OptionsMayFollowTheFile) {
  const Outcome run = RunCli({WriteFile("header", kHeader), "--utf8", "-x"});
  EXPECT_EQ(run.out, kToiuUtf8 + "\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(CliTest, NulEndsTheTextWithAWarning) {
  // What follows the NUL would add あ if it were read.
  const std::string after = "=?ISO-2022-JP?B?GyRCJCIbKEI=?=";
  struct {
    std::string text;
    std::string want;
    const char* offset;
  } cases[] = {
      {kHeader + '\0' + after, kToiuSjis, "offset 43"},
      {'\0' + after, "", "offset 0"},
      {kHeader + '\0' + '\0', kToiuSjis, "offset 43"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    const Outcome run = RunCli({"-x"}, c.text);
    EXPECT_EQ(Hex(run.out), Hex(c.want));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.rfind("kotonami-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.offset), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the text ends there"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// A file large enough to be mapped ends at its first NUL just as a pipe does,
// and only the bytes before it are read.
TEST_F(CliTest, NulEndsALargeFileWithAWarning) {
  std::string text;
  while (text.size() < (2 << 20)) text += kHeader + "\r\n";
  const std::string offset = "offset " + std::to_string(text.size());
  const std::size_t headers = text.size() / (kHeader.size() + 2);
  text += '\0' + kHeader;
  std::string want;
  for (std::size_t i = 0; i < headers; ++i) want += kToiuSjis;
  for (const Outcome& run : {RunCli({"-x"}, text), RunCli({"-x", WriteFile("nul", text)})}) {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out == want) << run.out.size() << " bytes, want " << want.size();
    EXPECT_NE(run.err.find(offset), std::string::npos) << run.err;
  }
}

// Megabytes of text, far past the window's buffer, are restored whole from a
// pipe and from a file.
TEST_F(CliTest, RestoresLargeInputWhole) {
  struct {
    const char* name;
    std::vector<std::string> options;
    std::string unit;
    std::string wantUnit;
  } cases[] = {
      {"Shift_JIS split by line breaks", {}, "\x82\r\n\xA0", "\x82\xA0"},
      {"header lines", {"-x"}, kHeader + "\r\n", kToiuSjis},
  };
  constexpr std::size_t kSize = 8 << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text, want;
    while (text.size() < kSize) {
      text += c.unit;
      want += c.wantUnit;
    }
    std::vector<std::string> fromFile = c.options;
    fromFile.push_back(WriteFile("large", text));
    for (const Outcome& run : {RunCli(c.options, text), RunCli(fromFile)}) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out.size(), want.size());
      EXPECT_TRUE(run.out == want) << "output differs from the repeated unit";
    }
  }
}

#if !defined(KOTONAMI_UNDER_ASAN)
// The result is written as it is restored, and the working bytes of a long
// text are never held whole: the input costs its own size, mapped from a
// file or read from a pipe, and all the rest less than 16 MB, the program's
// own few megabytes included. Each kind of text, 64 MB of it, in the mode
// that restores it; split Shift_JIS in UTF-8 too.
TEST_F(CliTest, PeakMemoryStaysWithinTheInputAnd16MB) {
  constexpr std::size_t kSize = 64 << 20;
  constexpr long kLimitKib = static_cast<long>(kSize / 1024) + (16 << 10);
  for (const texts::Kind& kind : texts::kKinds) {
    if (kind.name == "mailbox" || kind.name == "mime-mailbox") continue;  // the repair's texts
    const std::string path = WriteFile("big", kind.make(kSize, kind.seed));
    // The text is freed by now: a child starts on the test's own memory and
    // counts its peak (RunCli.cpp).
    std::vector<std::vector<std::string>> optionSets = {{kind.halfWidthExclusive ? "-x" : "--"}};
    if (kind.name == "split-shift-jis") optionSets.push_back({"--utf8"});
    for (const std::vector<std::string>& options : optionSets) {
      SCOPED_TRACE(std::string(kind.name) + " " + options[0]);
      std::vector<std::string> fromFile = options;
      fromFile.push_back(path);
      const Outcome file = RunCli(fromFile);
      EXPECT_EQ(file.exitCode, 0) << file.err;
      EXPECT_GT(file.out.size(), 0u);
      EXPECT_LT(file.peakRssKib, kLimitKib) << "from a file";
      // The shell waits for both sides of the pipe, and reports the larger
      // peak of the two.
      const Outcome pipe = RunProgram(
          "/bin/sh", {"-c", "cat -- \"$1\" | \"$2\" \"$3\"", "sh", path, KOTONAMI_CLI_PATH,
                      options[0]});
      EXPECT_EQ(pipe.exitCode, 0) << pipe.err;
      EXPECT_EQ(pipe.out, file.out);
      EXPECT_LT(pipe.peakRssKib, kLimitKib) << "from a pipe";
    }
  }
}
#endif

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: kotonami-cli [OPTION]... [FILE]\n", 0), 0u) << help.out;
  for (const char* option : {"-x, --half-width-exclusive", "--utf8", "--sjis",
                             "--max-input=SIZE", "-h, --help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from --help";
  }
  const Outcome h = RunCli({"-h"});
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_EQ(h.out, help.out);

  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "kotonami-cli " KOTONAMI_VERSION "\n");
}

// Each example in --help, run as a shell command line, restores という: the
// examples show what they say.
TEST_F(CliTest, HelpExamplesRestoreWhatTheySay) {
  const std::string help = RunCli({"--help"}).out;
  int examples = 0;
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    std::string line = help.substr(start, end - start);
    const std::size_t pipe = line.find("| kotonami-cli");
    if (pipe == std::string::npos) continue;
    ++examples;
    line.replace(pipe + 2, std::string("kotonami-cli").size(), "'" KOTONAMI_CLI_PATH "'");
    SCOPED_TRACE(line);
    const Outcome run = RunProgram("/bin/bash", {"-c", line});
    EXPECT_EQ(run.out, kToiuUtf8 + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
  }
  EXPECT_EQ(examples, 3) << help;  // one for each kind of damage
}

const std::string kTryHelp = "Try 'kotonami-cli --help' for more information.\n";

// A bad option or a FILE that cannot be read: one line that names it as the
// user wrote it (a file name quoted as GNU tools quote it), no output, exit 2.
// A bad option adds the line that points to --help, not the whole usage.
TEST_F(CliTest, BadUseExitsTwoWithAMessageAndNoOutput) {
  const std::string missing = (dir_ / "missing.txt").string();
  const std::string one = WriteFile("one", kHeader);
  const std::string dir = dir_.string();
  struct {
    std::string name;
    std::vector<std::string> args;
    std::string wantErr;  // after "kotonami-cli: "
  } cases[] = {
      {"missing file", {"-x", missing}, missing + ": No such file or directory\n"},
      {"folder", {"-x", dir}, dir + ": Is a directory\n"},
      {"-x after -- is a file name", {"--", "-x"}, "-x: No such file or directory\n"},
      {"file name with a line break", {dir + "/a\nb"},
       "'" + dir + "/a'$'\\n''b': No such file or directory\n"},
      {"file name with an escape sequence", {dir + "/\x1B[2J"},
       "'" + dir + "/'$'\\033''[2J': No such file or directory\n"},
      {"file name with a space", {dir + "/a b"}, "'" + dir + "/a b': No such file or directory\n"},
      {"unknown long option", {"--bogus", one}, "invalid option '--bogus'\n" + kTryHelp},
      {"unknown short option", {"-q", one}, "invalid option '-q'\n" + kTryHelp},
      {"unknown short option after -x", {"-xq", one}, "invalid option character 'q' in '-xq'\n" + kTryHelp},
      {"stray dash after -x", {"-x-", one}, "invalid option character '-' in '-x-'\n" + kTryHelp},
      {"argument to a plain option", {"--utf8=yes", one},
       "invalid option '--utf8=yes': it takes no argument\n" + kTryHelp},
      {"argument to -x, written long", {"--half-width-exclusive=1", one},
       "invalid option '--half-width-exclusive=1': it takes no argument\n" + kTryHelp},
      {"argument to an abbreviated option", {"--half=1", one},
       "invalid option '--half=1': it takes no argument\n" + kTryHelp},
      {"ambiguous abbreviation", {"--h", one},
       "invalid option '--h': it could be --half-width-exclusive or --help\n" + kTryHelp},
      {"option with an escape sequence", {"--\x1B[2J"},
       "invalid option '--'$'\\033''[2J'\n" + kTryHelp},
      {"--max-input without a size", {one, "--max-input"},
       "option '--max-input' requires an argument\n" + kTryHelp},
      {"--max-input with a bad size", {"--max-input=4T", one},
       "invalid size '4T' for --max-input: a number of bytes, with an optional K, M or G\n" +
           kTryHelp},
      {"--max-input with an empty size", {"--max-input=", one},
       "invalid size '' for --max-input: a number of bytes, with an optional K, M or G\n" +
           kTryHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunCli(c.args, kHeader);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Hex(run.out), "");
    EXPECT_EQ(run.err, "kotonami-cli: " + c.wantErr);
  }
}

// A file without read permission. Root reads any file regardless of its mode
// bits, but the kernel refuses even root the write-only sysctl files.
TEST_F(CliTest, UnreadableFileExitsTwo) {
  std::string path;
  if (geteuid() != 0) {
    path = WriteFile("secret", kHeader);
    fs::permissions(path, fs::perms::none);
  } else {
    path = "/proc/sys/vm/drop_caches";
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
    if (fd >= 0 || errno != EACCES) GTEST_SKIP() << "no file here that root cannot read";
  }
  const Outcome run = RunCli({"-x", path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kotonami-cli: " + path + ": Permission denied\n");
}

TEST_F(CliTest, FailedWriteExitsOne) {
  struct {
    const char* name;
    std::vector<std::string> args;
    Stdout out;
    const char* wantInErr;
  } cases[] = {
      {"restored bytes to a full disk", {"-x"}, Stdout::DevFull, "No space left on device"},
      {"UTF-8 line break to a full disk", {"--utf8"}, Stdout::DevFull, "No space left on device"},
      {"help to a full disk", {"--help"}, Stdout::DevFull, "No space left on device"},
      {"version to a full disk", {"--version"}, Stdout::DevFull, "No space left on device"},
      {"restored bytes to a closed pipe", {"-x"}, Stdout::ClosedPipe, "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunCli(c.args, kHeader, c.out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("kotonami-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.wantInErr), std::string::npos) << run.err;
  }
}

// To a terminal the filter writes UTF-8 unless --sjis says otherwise; into
// a pipe, the Shift_JIS bytes unless --utf8 says otherwise.
TEST_F(CliTest, OutputEncodingFollowsTheTerminal) {
  struct {
    const char* name;
    std::vector<std::string> args;
    Stdout out;
    std::string want;
  } cases[] = {
      {"terminal", {"-x"}, Stdout::Terminal, kToiuUtf8 + "\n"},
      {"terminal, --sjis", {"-x", "--sjis"}, Stdout::Terminal, kToiuSjis},
      {"terminal, --utf8", {"-x", "--utf8"}, Stdout::Terminal, kToiuUtf8 + "\n"},
      {"terminal, empty result", {}, Stdout::Terminal, "\n"},
      {"pipe", {"-x"}, Stdout::Captured, kToiuSjis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunCli(c.args, kHeader, c.out);
    EXPECT_EQ(Hex(run.out), Hex(c.want));
    EXPECT_EQ(run.exitCode, 0);
  }
}

// Standard input is read from where its offset stands, as cat reads it, and
// left at the end: a file of more than a megabyte is mapped rather than
// read, from a page boundary below the offset.
TEST_F(CliTest, StandardInputIsReadFromItsOffset) {
  const std::string skipped = "\x82\xA0";  // あ, which must not be restored
  const std::string unit = "\x82\xA2\r\n";  // い
  const std::string kI = "\x82\xA2";
  struct {
    const char* name;
    std::size_t units;
    std::size_t pad;  // bytes before `skipped`, also passed over
  } cases[] = {
      {"small file", 4, 0},
      {"mapped file", (2 << 20) / 4, 0},
      {"mapped file, offset past a page", (2 << 20) / 4, 4096 + 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = std::string(c.pad, ' ') + skipped, want;
    for (std::size_t i = 0; i < c.units; ++i) {
      text += unit;
      want += kI;
    }
    const std::string path = WriteFile("offset", text);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const off_t start = static_cast<off_t>(c.pad + skipped.size());
    ASSERT_EQ(lseek(fd, start, SEEK_SET), start);
    const Outcome run = RunCliOnFd({}, fd);
    const off_t after = lseek(fd, 0, SEEK_CUR);
    close(fd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.size(), want.size());
    EXPECT_TRUE(run.out == want) << "output differs; starts " << Hex(run.out.substr(0, 8));
    EXPECT_EQ(after, static_cast<off_t>(text.size())) << "offset not left at the end";
  }
}

// An input longer than --max-input is refused with one line that names the
// limit and the option, exit 2, whether it comes from a pipe or a file, read
// or mapped; an input of exactly the limit is restored.
TEST_F(CliTest, InputLongerThanTheLimitIsRefused) {
  struct {
    const char* name;
    std::string limit;
    std::size_t size;
    bool refused;
  } cases[] = {
      {"at the limit", "12", 12, false},
      {"one past the limit", "12", 13, true},
      {"empty, limit 0", "0", 0, false},
      {"one byte, limit 0", "0", 1, true},
      {"at a limit in K", "1K", 1024, false},
      {"past a limit in K", "1K", 1025, true},
      {"mapped, at the limit", "1M", 1 << 20, false},
      {"mapped, past the limit", "1M", (1 << 20) + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    while (text.size() < c.size) text += "\x82\xA0";
    text.resize(c.size, '\0');
    // A NUL ends the text, but the limit is on the input: it still counts.
    if (c.size > 4) text[3] = '\0';
    const std::string path = WriteFile("limited", text);
    const std::string option = "--max-input=" + c.limit;
    const std::string limitLine = "input exceeds the limit of " + c.limit +
                                  " bytes set by --max-input\n";
    for (const auto& [source, run] : {std::pair{"pipe", RunCli({option}, text)},
                                      std::pair{"file", RunCli({option, path})}}) {
      SCOPED_TRACE(source);
      if (c.refused) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        const std::string name = source == "pipe"s ? "standard input" : path;
        EXPECT_EQ(run.err, "kotonami-cli: " + name + ": " + limitLine);
      } else {
        EXPECT_EQ(run.exitCode, 0) << run.err;
      }
    }
  }
}

// An endless input ends at the limit, not when memory runs out.
TEST_F(CliTest, EndlessInputStopsAtTheLimit) {
  const Outcome run = RunCli({"--max-input=8M", "/dev/zero"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "kotonami-cli: /dev/zero: input exceeds the limit of 8M bytes set by --max-input\n");
}

#if !defined(KOTONAMI_UNDER_ASAN)
// Memory that runs out below the limit (here an address space of 40 MB, set
// by the shell) is said as such, exit 1; the limit, when it comes first,
// still refuses the input with exit 2. (AddressSanitizer needs far more
// address space than this.)
TEST_F(CliTest, MemoryRunningOutBelowTheLimitExitsOne) {
  std::string text;
  text.reserve(48 << 20);
  while (text.size() < (48 << 20)) text += "\x82\xA0\r\n";
  const std::string path = WriteFile("large", text);
  const std::string outOfMemory = "kotonami-cli: not enough memory for this text\n";
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string_view input;
    int wantExit;
    std::string wantErr;
  } cases[] = {
      {"pipe", {}, text, 1, outOfMemory},
      {"file", {path}, {}, 1, outOfMemory},
      {"pipe past a smaller limit", {"--max-input=1M"}, text, 2,
       "kotonami-cli: standard input: input exceeds the limit of 1M bytes set by --max-input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-c", "ulimit -v 40000 && exec \"$0\" \"$@\"",
                                     KOTONAMI_CLI_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = RunProgram("/bin/sh", args, c.input);
    EXPECT_EQ(run.exitCode, c.wantExit);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.wantErr);
  }
}

// A huge sparse file whose text ends early (its hole reads as NULs) costs
// the pages of its text, not of the whole file.
TEST_F(CliTest, SparseFileCostsOnlyItsText) {
  const std::string path = WriteFile("sparse", kHeader);
  const off_t size = off_t{2} << 30;
  ASSERT_EQ(truncate(path.c_str(), size), 0) << std::strerror(errno);
  const Outcome run = RunCli({"-x", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kToiuSjis);
  EXPECT_NE(run.err.find("offset " + std::to_string(kHeader.size())), std::string::npos) << run.err;
  EXPECT_LT(run.peakRssKib, 64 << 10) << "a 2 GiB sparse file";
}
#endif

}  // namespace
}  // namespace kotonami::cli_test
