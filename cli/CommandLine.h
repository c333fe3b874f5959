// What the filter was asked to do, read from its arguments.
#pragma once

#include <string>
#include <string_view>

namespace kotonami::cli {

enum class Command {
  Restore,  // restore FILE or standard input
  Help,     // print Usage() and stop
  Version,  // print VersionLine() and stop
  BadUse,   // print `problem` and Usage() to standard error, exit 2
};

struct Options {
  Command command = Command::Restore;
  bool HalfWidthExclusive = false;  // -x: the window's "半角排他モード"
  bool utf8 = false;                // --utf8: write UTF-8 and a line break
  std::string file = "-";           // "-" is standard input
  std::string problem;              // what was wrong, for Command::BadUse
};

// Reads the arguments with getopt_long; "--" ends the options.
Options ParseCommandLine(int argc, char** argv);

std::string_view Usage();
std::string_view VersionLine();

}  // namespace kotonami::cli
