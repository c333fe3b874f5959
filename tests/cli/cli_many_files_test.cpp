// kotonami-cli over many files, on the built executable: several FILEs on
// standard output, -o, -R and -L, -j, failures that leave the rest done, and
// the progress line. Every result is compared byte for byte with the filter
// run on that file alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of mail for each test, the filter run inside it, so that FILE
// names are relative as -o wants them:
//   mail/a.eml       an encoded word           mail/b.eml        a JIS run
//   mail/sub/c.eml   split Shift_JIS           mail/sub/d.txt    empty
//   mail/link.eml -> sub/c.eml
class ManyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kotonami-many-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    fs::create_directories(dir_ / "mail/sub");
    Write("mail/a.eml", kHeader + " No.4\r\n");
    Write("mail/b.eml", "Re: ^[$B$3$s$K$A$O^[(B!\n");
    Write("mail/sub/c.eml", "\x82\xb1\x82\r\n\xf1\x82\xc9\n");
    Write("mail/sub/d.txt", "");
    fs::create_symlink("sub/c.eml", dir_ / "mail/link.eml");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // The filter run in the test's folder.
  Outcome Run(const std::vector<std::string>& args, Stdout out = Stdout::Captured) {
    std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\"", dir_.string(),
                                      KOTONAMI_CLI_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shell, {}, out);
  }

  // What the filter writes for `file` alone, with `mode`.
  std::string Alone(const std::vector<std::string>& mode, const std::string& file) {
    std::vector<std::string> args = mode;
    args.push_back(file);
    const Outcome run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << file << ": " << run.err;
    return run.out;
  }

  std::string Joined(const std::vector<std::string>& mode, const std::vector<std::string>& files) {
    std::string joined;
    for (const std::string& file : files) joined += Alone(mode, file);
    return joined;
  }

  // The regular files below `folder`, as paths relative to it.
  std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    if (!fs::exists(dir_ / folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / folder)) {
      if (fs::is_regular_file(entry.symlink_status())) files.push_back(fs::relative(entry.path(), dir_ / folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_;
};

struct ManyCase {
  const char* name;
  std::vector<std::string> mode;     // also for the runs of each file alone
  std::vector<std::string> args;     // after the mode
  std::vector<std::string> stdoutOf; // the files whose results, joined, are standard output
  std::vector<std::string> written;  // the files whose results are under "out", at their path
  int exitCode;
  std::string err;                   // the whole of standard error
  const char* setUp = "";            // a shell command run in the folder first
};

const std::vector<std::string> kRepair = {"-r"};
const std::vector<std::string> kRestore = {"-x", "--utf8"};

const ManyCase kCases[] = {
    {"several files, one after another", kRepair, {"mail/a.eml", "mail/sub/c.eml", "mail/b.eml"},
     {"mail/a.eml", "mail/sub/c.eml", "mail/b.eml"}, {}, 0, ""},
    {"the restore, several files", kRestore, {"mail/a.eml", "mail/b.eml", "mail/sub/d.txt"},
     {"mail/a.eml", "mail/b.eml", "mail/sub/d.txt"}, {}, 0, ""},
    {"the same file twice", kRepair, {"mail/a.eml", "mail/a.eml"}, {"mail/a.eml", "mail/a.eml"}, {},
     0, ""},
    {"-o", kRepair, {"-o", "out", "mail/a.eml", "./mail/sub/c.eml"}, {},
     {"mail/a.eml", "mail/sub/c.eml"}, 0, ""},
    {"-o, a file named twice is written once", kRepair, {"-o", "out", "mail/a.eml", "./mail/a.eml"},
     {}, {"mail/a.eml"}, 0, ""},
    {"-o, the restore", kRestore, {"-o", "out", "mail/b.eml"}, {}, {"mail/b.eml"}, 0, ""},
    {"-R: names in order, the link skipped", kRepair, {"-R", "mail"},
     {"mail/a.eml", "mail/b.eml", "mail/sub/c.eml", "mail/sub/d.txt"}, {}, 0, ""},
    {"-R -L: the link followed", kRepair, {"-R", "-L", "mail"},
     {"mail/a.eml", "mail/b.eml", "mail/link.eml", "mail/sub/c.eml", "mail/sub/d.txt"}, {}, 0, ""},
    {"-R -o", kRepair, {"-R", "-o", "out", "mail"}, {},
     {"mail/a.eml", "mail/b.eml", "mail/sub/c.eml", "mail/sub/d.txt"}, 0, ""},
    {"-R, a plain file among the folders", kRepair, {"-R", "mail/sub", "mail/b.eml"},
     {"mail/sub/c.eml", "mail/sub/d.txt", "mail/b.eml"}, {}, 0, ""},
    {"missing file: named, the rest done", kRepair, {"mail/a.eml", "missing.eml", "mail/b.eml"},
     {"mail/a.eml", "mail/b.eml"}, {}, 1, "kotonami-cli: missing.eml: No such file or directory\n"},
    {"-o, missing file: named, the rest done", kRepair,
     {"-o", "out", "missing.eml", "mail/b.eml"}, {}, {"mail/b.eml"}, 1,
     "kotonami-cli: missing.eml: No such file or directory\n"},
    {"a folder without -R", kRepair, {"mail", "mail/a.eml"}, {"mail/a.eml"}, {}, 1,
     "kotonami-cli: mail: Is a directory\n"},
    {"output folder cannot be made", kRepair, {"-o", "mail/a.eml/out", "mail/b.eml"}, {}, {}, 1,
     "kotonami-cli: cannot make folder mail/a.eml/out: Not a directory\n"},
    {"output file cannot be written", kRepair, {"-o", "out", "mail/a.eml", "mail/b.eml"}, {},
     {"mail/b.eml"}, 1, "kotonami-cli: cannot write out/mail/a.eml: Is a directory\n",
     "mkdir -p out/mail/a.eml"},
    {"input = output", kRepair, {"-o", ".", "mail/a.eml"}, {}, {}, 1,
     "kotonami-cli: mail/a.eml: not written: its result would overwrite an input, ./mail/a.eml\n"},
    {"input = output through a link in DIR", kRepair, {"-o", "out", "mail/a.eml"}, {}, {}, 1,
     "kotonami-cli: mail/a.eml: not written: its result would overwrite an input, out/mail/a.eml\n",
     "mkdir out && ln -s ../mail out/mail"},
    {"input = output by a hard link", kRepair, {"-o", "out", "mail/a.eml"}, {}, {}, 1,
     "kotonami-cli: mail/a.eml: not written: its result would overwrite it, out/mail/a.eml\n",
     "mkdir -p out/mail && ln mail/a.eml out/mail/a.eml"},
};

TEST_F(ManyFiles, CommandLines) {
  const std::string a = ReadFile(dir_ / "mail/a.eml");
  for (const ManyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "out");
    if (*c.setUp != '\0') {
      ASSERT_EQ(RunProgram("/bin/sh", {"-c", "cd \"$0\" && " + std::string(c.setUp), dir_.string()})
                    .exitCode,
                0);
    }
    std::vector<std::string> args = c.mode;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Hex(run.out), Hex(Joined(c.mode, c.stdoutOf)));
    if (!c.written.empty()) {
      std::vector<std::string> want = c.written;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(FilesBelow("out"), want);
      for (const std::string& file : c.written) {
        EXPECT_EQ(Hex(ReadFile(dir_ / "out" / file)), Hex(Alone(c.mode, file))) << file;
      }
    }
    EXPECT_EQ(ReadFile(dir_ / "mail/a.eml"), a) << "an input changed";
    EXPECT_EQ(FilesBelow("mail").size(), 4u) << "a file written among the inputs";
    fs::remove_all(dir_ / "out");
  }
}

// An output folder inside the folder walked is not entered: a second run
// does not take the first one's results as inputs.
TEST_F(ManyFiles, OutputFolderInsideTheInputIsNotWalked) {
  for (int pass = 0; pass < 2; ++pass) {
    const Outcome run = Run({"-r", "-R", "-o", "mail/out", "mail"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_EQ(FilesBelow("mail/out"),
            (std::vector<std::string>{"mail/a.eml", "mail/b.eml", "mail/sub/c.eml", "mail/sub/d.txt"}));
}

// Results do not depend on how many files are worked on at a time. Large
// results among small ones make later files wait for their turn and hold
// their results meanwhile.
TEST_F(ManyFiles, ResultsDoNotDependOnJobs) {
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "many/" + std::to_string(100 + i) + ".eml";
    files.push_back(name);
    const bool large = i == 1 || i == 30;
    fs::create_directories(dir_ / "many");
    Write(name, texts::Mailbox(large ? (6 << 20) : 2000 + 97 * i, 6 + i));
  }
  std::vector<std::string> alone;
  for (const std::string& file : files) alone.push_back(Alone(kRepair, file));
  std::string want;
  for (const std::string& result : alone) want += result;
  for (const std::vector<std::string>& jobs : {std::vector<std::string>{"-j", "1"}, {"-j2"},
                                               {"--jobs=3"}, {"-j", "16"}, {}}) {
    SCOPED_TRACE(jobs.empty() ? "default" : jobs.back());
    std::vector<std::string> args = {"-r", "-R", "many"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    const Outcome run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == want) << "standard output differs, " << run.out.size() << " bytes";
    fs::remove_all(dir_ / "out");
    args.insert(args.end(), {"-o", "out"});
    EXPECT_EQ(Run(args).exitCode, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_TRUE(ReadFile(dir_ / "out" / files[i]) == alone[i]) << files[i];
    }
  }
}

#if !defined(KOTONAMI_UNDER_ASAN)
// Each worker costs what one file costs alone: its input plus less than
// 16 MB, also while a later file's result waits for standard output.
TEST_F(ManyFiles, PeakMemoryIsOneFilePerWorker) {
  constexpr std::size_t kSize = 24 << 20;
  constexpr long kPerWorkerKib = static_cast<long>(kSize / 1024) + (16 << 10);
  fs::create_directories(dir_ / "big");
  for (int i = 0; i < 3; ++i) Write("big/" + std::to_string(i), texts::Mailbox(kSize, 6 + i));
  for (const auto& [jobs, to] : {std::pair{"1", "out"}, std::pair{"1", ""}, std::pair{"2", "out"},
                                 std::pair{"2", ""}}) {
    SCOPED_TRACE("-j "s + jobs + (*to ? " -o out" : " to standard output"));
    std::vector<std::string> args = {"-r", "-R", "big", "-j", jobs};
    if (*to) args.insert(args.end(), {"-o", to});
    const Outcome run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LT(run.peakRssKib, std::stol(jobs) * kPerWorkerKib);
    fs::remove_all(dir_ / "out");
  }
}
#endif

// --explain names the file of each line; with one file at a time the
// report is that of each file alone, one after another.
TEST_F(ManyFiles, ExplainNamesTheFile) {
  const Outcome run = Run({"-r", "--explain", "-j", "1", "mail/a.eml", "mail/b.eml"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "mail/a.eml:1:10: byte 9: repaired encoded word \"=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\" -> \"という\"\n"
            "mail/b.eml:1:5: byte 4: repaired JIS run \"^[$B$3$s$K$A$O^[(B\" -> \"こんにちは\"\n");
}

TEST_F(ManyFiles, BadUseExitsTwoAndDoesNothing) {
  const std::string kTryHelp = "Try 'kotonami-cli --help' for more information.\n";
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // after "kotonami-cli: "
  } cases[] = {
      {"absolute FILE with -o", {"-o", "out", "mail/a.eml", dir_.string() + "/mail/b.eml"},
       "with -o, FILE must lie inside the current folder and be given relative to it: '" +
           dir_.string() + "/mail/b.eml'\n"},
      {"FILE out of the folder with -o", {"-o", "out", "mail/../../b.eml"},
       "with -o, FILE must lie inside the current folder and be given relative to it: "
       "'mail/../../b.eml'\n"},
      {"standard input with -o", {"-o", "out", "-"},
       "-o writes each FILE's result under its folder: standard input has no name to write\n"},
      {"no FILE with -o", {"-o", "out"},
       "-o writes each FILE's result under its folder: standard input has no name to write\n"},
      {"empty -o", {"-o", "", "mail/a.eml"}, "-o needs a folder name\n"},
      {"-L without -R", {"-L", "mail"}, "-L works only with -R\n"},
      {"-R without FILE", {"-R"}, "-R takes folders: give at least one\n"},
      {"-j 0", {"-j", "0", "mail/a.eml"}, "invalid count '0' for -j: a whole number from 1\n"},
      {"-j of no number", {"--jobs=two", "mail/a.eml"},
       "invalid count 'two' for -j: a whole number from 1\n"},
      {"-j without a count", {"mail/a.eml", "-j"}, "option '-j' requires an argument\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-r"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kotonami-cli: " + c.err + kTryHelp);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
}

// A full disk or a closed pipe on standard output ends the run with one
// message and exit 1.
TEST_F(ManyFiles, FailedStandardOutputExitsOne) {
  for (const Stdout out : {Stdout::DevFull, Stdout::ClosedPipe}) {
    const Outcome run = Run({"-r", "-R", "mail"}, out);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("kotonami-cli: cannot write to standard output: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// The progress line goes to a terminal, redrawn with carriage returns and
// wiped at the end; into a pipe it appears only when asked for. Under
// `script` standard error is a terminal.
TEST_F(ManyFiles, ProgressLineOnATerminalOnly) {
  const std::string cli = KOTONAMI_CLI_PATH;
  struct {
    const char* name;
    std::string command;  // run in the folder
    bool terminal;
    bool shown;
  } cases[] = {
      {"terminal", cli + " -r -R -o out mail", true, true},
      {"terminal, --no-progress", cli + " -r -R -o out --no-progress mail", true, false},
      {"terminal, results to it too", cli + " -r -R mail", true, false},
      {"pipe", cli + " -r -R -o out mail 2>&1", false, false},
      {"pipe, --progress", cli + " -r -R -o out --progress mail 2>&1", false, true},
  };
  const std::string first = "0/4 files, 0.0/0.0 MB, 0.0 MB/s, --:-- left";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "out");
    const std::string inFolder = "cd " + dir_.string() + " && " + c.command;
    const Outcome run =
        c.terminal ? RunProgram("/usr/bin/script", {"-q", "-e", "-c", inFolder, "/dev/null"})
                   : RunProgram("/bin/sh", {"-c", inFolder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string& screen = run.out;
    if (!c.shown) {
      EXPECT_EQ(screen.find(" files, "), std::string::npos) << screen;
      continue;
    }
    const std::size_t line = screen.find("\r" + first);
    EXPECT_NE(line, std::string::npos) << screen;
    // Wiped at the end: a carriage return, spaces over the line, another.
    ASSERT_TRUE(screen.ends_with("\r")) << screen;
    const std::size_t wiped = screen.find_last_not_of(' ', screen.size() - 2);
    EXPECT_EQ(screen.substr(wiped, 2), "\r ") << screen;
    EXPECT_EQ(ReadFile(dir_ / "out/mail/b.eml"), Alone(kRepair, "mail/b.eml"));
  }
}

}  // namespace
}  // namespace kotonami::cli_test
