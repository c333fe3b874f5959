#include "CommandLine.h"

#include <getopt.h>

namespace kotonami::cli {
namespace {

// Long-only options get values outside the byte range, so a stray value in
// optopt is never taken for a short option letter.
enum LongOnly : int { kUtf8 = 0x100, kHelp, kVersion };

constexpr char kShortOptions[] = "x";
constexpr option kLongOptions[] = {
    {"half-width-exclusive", no_argument, nullptr, 'x'},
    {"utf8", no_argument, nullptr, kUtf8},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The argument getopt_long has just refused, as the user wrote it.
std::string RefusedOption(char** argv) {
  if (optopt > 0 && optopt < 0x100) return std::string{'-', char(optopt)};
  return argv[optind - 1];
}

Options BadUse(std::string problem) {
  Options options;
  options.command = Command::BadUse;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  opterr = 0;  // the messages are ours, prefixed with the program's name
  optind = 0;  // glibc: start afresh
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case 'x': options.HalfWidthExclusive = true; break;
      case kUtf8: options.utf8 = true; break;
      case kHelp: options.command = Command::Help; break;
      case kVersion: options.command = Command::Version; break;
      default: return BadUse("invalid option '" + RefusedOption(argv) + "'");
    }
  }
  if (options.command != Command::Restore) return options;
  if (argc - optind > 1) return BadUse("more than one FILE given");
  if (argc - optind == 1) options.file = argv[optind];
  return options;
}

std::string_view Usage() {
  return R"(Usage: kotonami-cli [-x|--half-width-exclusive] [--utf8] [FILE]
Restores the Japanese characters of garbled mail text read from FILE (or from
standard input when FILE is absent or "-") and writes them to standard output
in Shift_JIS, with nothing added.

  -x, --half-width-exclusive  take the characters from the 7-bit JIS bytes of
                              the text ("半角排他モード"); without it, from its
                              Shift_JIS two-byte characters
      --utf8                  write the result in UTF-8, with a line break
      --help                  print this help and exit
      --version               print the version and exit

Examples:
  A mail header whose ISO-2022-JP encoded word was never decoded:
    echo 'Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=' | kotonami-cli -x --utf8
  JIS text whose ESC characters were lost or shown as "^[":
    echo '^[$B$H$$$&^[(B' | kotonami-cli -x --utf8
  Shift_JIS text whose two-byte characters were split by line breaks:
    printf '\x82\xc6\x82\r\n\xa2\x82\xa4' | kotonami-cli --utf8
    kotonami-cli mail-body.txt > restored.txt
)";
}

std::string_view VersionLine() { return "kotonami-cli " KOTONAMI_VERSION "\n"; }

}  // namespace kotonami::cli
