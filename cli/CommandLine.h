// What the filter was asked to do, read from its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::cli {

enum class Command {
  Restore,  // restore FILE or standard input
  Help,     // print Usage() and stop
  Version,  // print VersionLine() and stop
  BadUse,   // print `problem` and TryHelpLine() to standard error, exit 2
};

// How the restored text is written.
enum class Encoding {
  Auto,      // UTF-8 to a terminal, Shift_JIS into a pipe or a file
  Utf8,      // --utf8: UTF-8 and a line break
  ShiftJis,  // --sjis: the restored bytes, nothing added
};

// Whether a line on standard error tells how far many files have come.
enum class Progress {
  Auto,  // when standard error is a terminal and standard output is not
  On,    // --progress
  Off,   // --no-progress
};

// The default of --max-input: a text this long already needs a few times
// as much memory to restore.
inline constexpr std::uint64_t kDefaultMaxInput = std::uint64_t{4} << 30;

struct Options {
  Command command = Command::Restore;
  bool HalfWidthExclusive = false;  // -x: the window's "半角排他モード"
  Encoding encoding = Encoding::Auto;
  bool repair = false;                        // -r: the whole text repaired, in UTF-8
  bool explain = false;                       // --explain: report the repair's notes
  std::uint64_t maxInput = kDefaultMaxInput;  // --max-input: longest input taken, in bytes
  std::string file = "-";                     // "-" is standard input
  std::vector<std::string> files;             // every FILE given, in order
  std::optional<std::string> outputDir;       // -o: each result written under it
  bool recursive = false;                     // -R: folders taken with their files
  bool followLinks = false;                   // -L: with -R, links followed too
  unsigned jobs = 0;                          // -j: files at a time; 0, one per core
  Progress progress = Progress::Auto;
  std::string problem;                        // what was wrong, for Command::BadUse
};

// Reads the arguments with getopt_long; "--" ends the options, and options
// may follow FILE.
Options ParseCommandLine(int argc, char** argv);

// Whether the arguments ask for the run over many files (several FILEs, -o
// or -R), which goes on past a file that fails; one FILE or standard input
// alone is restored as it always was.
bool ManyFiles(const Options& options);

// A size in bytes with an optional K, M or G (powers of 1024), as
// --max-input takes it; nothing when `text` is none or too large.
std::optional<std::uint64_t> ParseSize(std::string_view text);

// A size the way ParseSize reads it, with the largest suffix that fits.
std::string FormatSize(std::uint64_t bytes);

std::string_view Usage();
std::string_view TryHelpLine();
std::string_view VersionLine();

}  // namespace kotonami::cli
