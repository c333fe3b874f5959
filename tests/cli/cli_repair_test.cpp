// kotonami-cli --repair and --explain on the built executable: the whole text
// back in UTF-8, the report on standard error, and the filter's errors.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCli.h"
#include "Sanitizers.h"
#include "Texts.h"

namespace kotonami::cli_test {
namespace {

using namespace std::string_literals;

const std::string kHeader = "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?= No.4\r\n";
const std::string kHeaderRepaired = "Subject: という No.4\r\n";

// A file with the given bytes, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char pattern[] = "/tmp/kotonami-repair-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(CliRepair, RepairsTheWholeTextFromFileAndPipe) {
  const std::string body = kHeader + "\r\n^[$B$3$s$K$A$O^[(B, 24 \xE6\x97\xA5\r\n";
  const std::string want = kHeaderRepaired + "\r\nこんにちは, 24 日\r\n";
  const TempFile file(body);
  const struct {
    std::vector<std::string> args;
    std::string stdinText;
  } ways[] = {{{"-r"}, body}, {{"--repair"}, body}, {{"-r", "-"}, body},
              {{"--repair", file.path()}, ""}, {{file.path(), "-r"}, ""}};
  for (const auto& [args, stdinText] : ways) {
    const Outcome run = RunCli(args, stdinText);
    SCOPED_TRACE(args.back());
    EXPECT_EQ(run.out, want);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(CliRepair, ExplainReportsEachStretchOnStandardError) {
  const std::string text = kHeader + "^[$B$3$s^[(B =?x-foo?B?YWJj?=\n\x9D\x81\nSubject: =?UTF-8?B?5pel";
  const TempFile file(text);
  const Outcome run = RunCli({"--repair", "--explain", file.path()});
  EXPECT_EQ(run.out, kHeaderRepaired + "こん =?x-foo?B?YWJj?=\n\uFFFD\uFFFD\nSubject: 日");
  const std::string& f = file.path();
  EXPECT_EQ(run.err,
            f + ":1:10: byte 9: repaired encoded word \"=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=\" -> \"という\"\n" +
            f + ":2:1: byte 50: repaired JIS run \"^[$B$3$s^[(B\" -> \"こん\"\n" +
            f + ":2:14: byte 63: left alone encoded word \"=?x-foo?B?YWJj?=\": unknown charset x-foo\n" +
            f + ":3:1: byte 80: left alone invalid bytes \"\\x9D\\x81\": no character of UTF-8 or CP1252: written as "
                "U+FFFD\n" +
            f + ":4:10: byte 92: repaired encoded word \"=?UTF-8?B?5pel\" -> \"日\" (encoded word without its end)\n");
  EXPECT_EQ(run.exitCode, 0);

  const Outcome piped = RunCli({"-r", "--explain"}, "=?UTF-8?B?5pel?=");
  EXPECT_EQ(piped.err, "standard input:1:1: byte 0: repaired encoded word \"=?UTF-8?B?5pel?=\" -> \"日\"\n");
}

TEST(CliRepair, ExplainShortensLongStretches) {
  std::string word = "=?UTF-8?B?";
  for (int i = 0; i < 100; ++i) word += "44GC";  // あ
  const Outcome run = RunCli({"-r", "--explain"}, word + "?=");
  EXPECT_NE(run.err.find("\"=?UTF-8?B?44GC44GC44GC44GC44GC44GC44GC44...\" -> \""), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ああ...\"\n"), std::string::npos) << run.err;
}

// A header that hides a terminal's escape sequences in its words: ESC ] (set
// the window title) and BEL in Base64, a right-to-left override and CSI in
// Q. The decoded controls become U+FFFD; the report shows the override
// escaped; the text's own ESC [ passes as it is, as cat passes it.
TEST(CliRepair, SafeOnATerminal) {
  const std::string text =
      "Subject: =?UTF-8?B?G10wO293bmVkB29r?= =?UTF-8?Q?=E2=80=AEtxt.exe=C2=9B?=\n\x1B[1mbold\x1B[0m\n";
  const Outcome run = RunCli({"-r", "--explain"}, text);
  EXPECT_EQ(Hex(run.out), Hex("Subject: \uFFFD]0;owned\uFFFDok\u202Etxt.exe\uFFFD\n\x1B[1mbold\x1B[0m\n"));
  EXPECT_EQ(run.err,
            "standard input:1:10: byte 9: repaired encoded word \"=?UTF-8?B?G10wO293bmVkB29r?= "
            "=?UTF-8?Q?=...\" -> \"\uFFFD]0;owned\uFFFDok\\u202Etxt.exe\uFFFD\" "
            "(3 control characters, written as U+FFFD)\n");
  EXPECT_EQ(run.exitCode, 0);
}

// However many stretches a text has, its report stops near the text's own
// size (at least 1 MiB), once, saying where; and a charset name as long as
// the text reports nothing at all.
TEST(CliRepair, ExplainIsBounded) {
  std::string everyOther;
  for (int i = 0; i < 700'000; ++i) everyOther += "\x80" "a";
  const Outcome many = RunCli({"-r", "--explain"}, everyOther);
  EXPECT_EQ(many.exitCode, 0);
  EXPECT_EQ(many.out.size(), everyOther.size() / 2 * 4);  // U+FFFD and "a" for each pair
  EXPECT_LE(many.err.size(), everyOther.size() + 200);
  EXPECT_GT(many.err.size(), everyOther.size() - 200);
  const std::size_t lastLine = many.err.rfind('\n', many.err.size() - 2) + 1;
  // The line that says so stands where the next stretch is, as its own would.
  const std::string stop = many.err.substr(lastLine);
  EXPECT_TRUE(stop.starts_with("standard input:1:")) << stop;
  EXPECT_TRUE(stop.ends_with(": the report stops here, at 1400000 bytes (as long as the input, "
                             "at least 1 MiB); the repair goes on\n"))
      << stop;
  const std::size_t offset = std::stoul(stop.substr(stop.find(": byte ") + 7));
  EXPECT_EQ(stop.substr(0, stop.find(": byte ")), "standard input:1:" + std::to_string(offset + 1));
  EXPECT_EQ(offset % 2, 0u);
  EXPECT_EQ(many.err.find("stops here"), many.err.rfind("stops here"));

  const std::string longName = "=?" + std::string(1 << 20, 'x') + "?B?YWJj?=";
  const Outcome named = RunCli({"-r", "--explain"}, longName);
  EXPECT_EQ(named.out, longName);
  // A name longer than any charset's makes no word: nothing to report.
  EXPECT_EQ(named.err, "") << named.err.substr(0, 500);
}

// A report that cannot be written fails the run, as the text would: exit 1,
// the text written all the same.
TEST(CliRepair, ReportThatCannotBeWrittenFails) {
  const struct {
    const char* name;
    Stdout err;
  } cases[] = {{"full disk", Stdout::DevFull}, {"broken pipe", Stdout::ClosedPipe}, {"closed", Stdout::Closed}};
  for (const auto& c : cases) {
    const Outcome run = RunCliWithStderr({"-r", "--explain"}, kHeader, c.err);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.out, kHeaderRepaired) << c.name;
    // Without --explain nothing is written there, and nothing fails.
    EXPECT_EQ(RunCliWithStderr({"-r"}, kHeader, c.err).exitCode, 0) << c.name;
  }
}

// The documented result and exit status for texts a filter must survive.
TEST(CliRepair, BadInput) {
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"empty", "", ""},
      {"NUL inside is kept", "a\0b =?UTF-8?B?5pel?=\0"s, "a\0b 日\0"s},
      {"bytes of no charset", "ok \x81 \x8D ok", "ok \uFFFD \uFFFD ok"},
      {"word cut short at the end", "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQm", "Subject: という"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunCli({"-r"}, c.in);
    EXPECT_EQ(Hex(run.out), Hex(c.want)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name;
  }
}

// --repair keeps the filter's errors and exit status.
TEST(CliRepair, ErrorsAndExitStatus) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    Stdout out;
    int exitCode;
    const char* wantInErr;
  } cases[] = {
      {"missing file", {"-r", "/nonexistent/mail.txt"}, Stdout::Captured, 2,
       "kotonami-cli: /nonexistent/mail.txt: No such file or directory"},
      {"--explain alone", {"--explain"}, Stdout::Captured, 2, "--explain works only with --repair"},
      {"a mode with --repair", {"-r", "-x"}, Stdout::Captured, 2, "--repair takes no -x"},
      {"two missing files", {"-r", "/nonexistent/a", "/nonexistent/b"}, Stdout::Captured, 1,
       "kotonami-cli: /nonexistent/b: No such file or directory"},
      {"longer than --max-input", {"-r", "--max-input=10"}, Stdout::Captured, 2,
       "input exceeds the limit of 10 bytes"},
      {"--sjis with --repair", {"-r", "--sjis"}, Stdout::Captured, 2, "--repair takes no --sjis"},
      {"full disk", {"-r"}, Stdout::DevFull, 1, "cannot write to standard output"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunCli(c.args, kHeader, c.out);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(c.wantInErr), std::string::npos) << c.name << ": " << run.err;
  }
}

TEST(CliRepair, HelpListsTheOptions) {
  const std::string help = RunCli({"--help"}).out;
  EXPECT_NE(help.find("-r, --repair"), std::string::npos) << help;
  EXPECT_NE(help.find("--explain"), std::string::npos) << help;
}

// 64 MB of mailbox, a file the filter maps and the same through a pipe: the
// whole of it comes back, NUL bytes included, written as it is repaired, so
// that the filter holds the input and less than 16 MB besides, also when it
// explains every repair. (The test's own memory at the start counts as the
// child's, so it holds no more than the input then; AddressSanitizer's
// bookkeeping would swamp the measure.)
TEST(CliRepair, LargeMailbox) {
  const std::string body = "From: someone@example.org\r\n\r\n" + std::string(40, 'x') +
                           " 日本語のテキスト\0\r\n"s;
  const std::string unit = kHeader + body;
  const std::string unitRepaired = kHeaderRepaired + body;
  const std::size_t units = (64u << 20) / unit.size() + 1;
  auto mailbox = [&] {
    std::string text;
    text.reserve(units * unit.size());
    for (std::size_t i = 0; i < units; ++i) text += unit;
    return text;
  };
  std::optional<TempFile> file;
  file.emplace(mailbox());

  auto check = [&](const Outcome& run, const char* how) {
    EXPECT_EQ(run.exitCode, 0) << how << ": " << run.err.substr(0, 200);
    ASSERT_EQ(run.out.size(), units * unitRepaired.size()) << how;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < units; ++i) {
      wrong += run.out.compare(i * unitRepaired.size(), unitRepaired.size(), unitRepaired) != 0;
    }
    EXPECT_EQ(wrong, 0u) << how;
#if !defined(KOTONAMI_UNDER_ASAN)
    const long inputKib = static_cast<long>(units * unit.size() / 1024);
    EXPECT_LT(run.peakRssKib, inputKib + 16 * 1024) << how << ": input " << inputKib << " KiB";
#endif
  };
  check(RunCli({"-r", file->path()}), "file");
#if !defined(KOTONAMI_UNDER_ASAN)  // the other ways only for their memory
  check(RunCli({"-r"}, mailbox()), "pipe");
  const Outcome explained = RunCli({"-r", "--explain", file->path()});
  check(explained, "file, --explain");
  EXPECT_EQ(static_cast<std::size_t>(std::count(explained.err.begin(), explained.err.end(), '\n')), units);
#endif
}

// Text that looks damaged all through and is not: openings of runs repeated
// in each form, megabytes of one encoded word, of a charset name, of small
// words on one line. 64 MB of each comes back as it was, and costs the input
// and less than 16 MB besides, also when explained.
TEST(CliRepair, HostileShapesInBoundedMemory) {
  const struct {
    const char* name;
    std::string head, unit, tail;
  } shapes[] = {
      {"?$B", "", "?$B", ""},
      {"$B", "", "$B", ""},
      {"^[$B", "", "^[$B", ""},
      {"ESC $B", "", "\x1B$B", ""},
      {"^[(I", "", "^[(I", ""},
      {"^[$B then ^[(I", "^[$B", "^[(I", ""},
      {"one word", "=?utf-8?B?", "44GC", "?="},
      {"one charset name", "=?", "abcd", "?B?YQ==?="},
      {"small words", "", "=?utf-8?B?44GC?= ", ""},
  };
#if defined(KOTONAMI_UNDER_ASAN)
  const std::size_t size = 4u << 20;  // for the results only: the memory is AddressSanitizer's
#else
  const std::size_t size = 64u << 20;
#endif
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::string text = shape.head;
    text.reserve(size + 64);
    while (text.size() < size) text += shape.unit;
    text += shape.tail;
    std::optional<TempFile> file;
    file.emplace(text);
    for (const bool explain : {false, true}) {
      std::vector<std::string> args = {"-r", file->path()};
      if (explain) args.push_back("--explain");
      const Outcome run = RunCli(args);
      EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 200);
      EXPECT_TRUE(run.out == text) << "changed";
      EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 200);
#if !defined(KOTONAMI_UNDER_ASAN)
      const long inputKib = static_cast<long>(text.size() / 1024);
      EXPECT_LT(run.peakRssKib, inputKib + 16 * 1024) << (explain ? "explained" : "");
#endif
    }
  }
}

// Megabytes of bytes that are no UTF-8 and no Japanese are one stretch, explained in
// one line, and cost no more memory than any other text.
TEST(CliRepair, LongStretchOfNoCharacterExplained) {
  const std::size_t size = 16u << 20;
  std::optional<TempFile> file;
  // 0xFF is no UTF-8 and no Japanese: each is read as CP1252's ÿ.
  file.emplace(std::string(size, '\xFF'));
  const Outcome run = RunCli({"-r", "--explain", file->path()});
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 200);
  ASSERT_EQ(run.out.size(), 2 * size);
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < run.out.size(); at += 2) {
    wrong += run.out.compare(at, 2, "\u00FF") != 0;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err.substr(0, 400);
  EXPECT_NE(run.err.find("read as CP1252"), std::string::npos) << run.err.substr(0, 400);
#if !defined(KOTONAMI_UNDER_ASAN)
  const long inputKib = static_cast<long>(size / 1024);
  EXPECT_LT(run.peakRssKib, inputKib + 16 * 1024) << "input " << inputKib << " KiB";
#endif
}

// Mail whose bodies are decoded: 64 MB of MIME messages in five charsets,
// and one message whose whole 64 MB is one Base64 body, are decoded in
// blocks, so that the filter holds the input and less than 16 MB besides.
TEST(CliRepair, DecodedBodiesInBoundedMemory) {
  const std::size_t size = 64u << 20;
  // The text is freed before the child runs: the test's memory then counts
  // as the child's.
  auto check = [](std::string&& text, const char* how) {
    const long inputKib = static_cast<long>(text.size() / 1024);
    const TempFile file(text);
    std::string().swap(text);
    const Outcome run = RunCli({"-r", file.path()});
    EXPECT_EQ(run.exitCode, 0) << how << ": " << run.err.substr(0, 200);
#if !defined(KOTONAMI_UNDER_ASAN)
    EXPECT_LT(run.peakRssKib, inputKib + 16 * 1024) << how << ": input " << inputKib << " KiB";
#endif
    return run.out;
  };
  const std::string fields = "From: a@example.org\nSubject: x\nContent-Type: text/plain; charset=EUC-JP\n"
                             "Content-Transfer-Encoding: base64\n\n";
  std::string mail = fields;
  std::size_t lines = 0;
  {
    std::string body;
    for (; body.size() < size / 4 * 3; ++lines) body += "\xC6\xFC\xCB\xDC\xB8\xEC\n";  // 日本語 in EUC-JP
    const std::string digits = texts::Base64(body);
    for (std::size_t at = 0; at < digits.size(); at += 76) mail += digits.substr(at, 76) + "\n";
  }
  const std::string out = check(std::move(mail), "one Base64 body");
  EXPECT_EQ(out.size(), fields.size() + lines * std::string("日本語\n").size() + 1);
  EXPECT_EQ(out.compare(fields.size(), 20, "日本語\n日本語\n"), 0);
  check(texts::MimeMailbox(size), "MIME mailbox");
}

}  // namespace
}  // namespace kotonami::cli_test
