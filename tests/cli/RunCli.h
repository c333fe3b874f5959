// Runs a program as a child process with given arguments and standard input,
// and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"

namespace kotonami::cli_test {

// Where the child's standard output goes.
enum class Stdout {
  Captured,    // a pipe read into Outcome::out
  ClosedPipe,  // a pipe whose reading end is closed before the child writes
  DevFull,     // /dev/full: every write fails with ENOSPC
  Terminal,    // a pseudo-terminal in raw mode, read into Outcome::out
  Closed,      // no descriptor at all (standard error only)
};

struct Outcome {
  std::string out;
  std::string err;
  int exitCode = -1;     // 128 + N when signal N ended the child
  long peakRssKib = 0;  // the child's peak resident memory, or the test's if higher
};

// Starts `program` with `args`, feeds it `input` on standard input and waits
// for it. SIGPIPE starts at its default action in the child, whatever the
// test process does with it.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string_view input = {}, Stdout out = Stdout::Captured);

// RunProgram on the kotonami-cli under test.
Outcome RunCli(const std::vector<std::string>& args, std::string_view input = {},
           Stdout out = Stdout::Captured);

// RunCli with standard error where `err` says (Captured, ClosedPipe,
// DevFull or Closed), standard output captured.
Outcome RunCliWithStderr(const std::vector<std::string>& args, std::string_view input, Stdout err);

// The kotonami-cli under test with `fd` (a file, say) as its standard input,
// shared with the caller: its offset afterwards is where the child left it.
Outcome RunCliOnFd(const std::vector<std::string>& args, int fd);

using testing::Hex;

// A Subject line whose encoded word holds ESC $B "$H$$$&" ESC (B: という.
inline const std::string kHeader = "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=";
inline const std::string kToiuSjis = "\x82\xC6\x82\xA2\x82\xA4";
inline const std::string kToiuUtf8 = "\xE3\x81\xA8\xE3\x81\x84\xE3\x81\x86";

}  // namespace kotonami::cli_test
