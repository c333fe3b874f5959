/*
 * Turns the argument list into one Options value and supplies the fixed texts that go with it:
 * help, hint and version. ParseCommandLine lets getopt_long walk the arguments, records each
 * option as it comes, and checks combinations only after the walk, so the order of options does
 * not matter to those checks. A failure at either stage comes back as a value whose command is
 * BadUse and whose problem holds a translated sentence; nothing is printed here. The words pass
 * through Translate, so OpenCatalogue has to run first for them to appear in the user's language.
 */
#include "CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "MessageFormat.h"
#include "PathText.h"
#include "Quoting.h"

namespace kotonami::cli {
namespace {

// Long-only options get values outside the byte range, so a stray value in
// optopt is never taken for a short option letter.
enum LongOnly : int {
  kUtf8 = 0x100, kSjis, kMaxInput, kExplain, kVersion, kProgress, kNoProgress
};

// "-" first: arguments come back in the order given, FILE as option 1, so
// the argument a call reads is the one optind named before it. ":" next: a
// missing argument comes back as ':', not as an unknown option.
constexpr char kShortOptions[] = "-:hxro:RLj:";
// Every entry has a null flag, so getopt_long returns the last column. A long option with a short
// twin gives that letter there, and one case in ParseCommandLine serves both spellings. The
// all-null entry ends the table for getopt_long and has to stay last.
constexpr option kLongOptions[] = {
    {"half-width-exclusive", no_argument, nullptr, 'x'},
    {"utf8", no_argument, nullptr, kUtf8},
    {"sjis", no_argument, nullptr, kSjis},
    {"max-input", required_argument, nullptr, kMaxInput},
    {"repair", no_argument, nullptr, 'r'},
    {"explain", no_argument, nullptr, kExplain},
    {"output-dir", required_argument, nullptr, 'o'},
    {"recursive", no_argument, nullptr, 'R'},
    {"dereference", no_argument, nullptr, 'L'},
    {"jobs", required_argument, nullptr, 'j'},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The power of two that a size's suffix stands for; -1 for none we know.
int SuffixShift(std::string_view suffix) {
  if (suffix.empty()) return 0;
  // Only a single letter counts as a suffix: "10K" is accepted, while "10KB" and "10KiB" are
  // refused.
  if (suffix.size() > 1) return -1;
  switch (suffix[0]) {
    case 'K': case 'k': return 10;
    case 'M': case 'm': return 20;
    case 'G': case 'g': return 30;
    default: return -1;
  }
}

std::string Quoted(std::string_view argument) { return ShellQuote(argument, Quotes::Always); }

// The long options whose names start with what was written before any "=".
std::vector<std::string_view> LongOptionsStartingWith(std::string_view written) {
  // Needs at least the two leading dashes, since substr throws when it starts past the end. For
  // "--max=5" the "=" is at 5, so 3 characters are taken: "max". Without "=", find gives npos, and
  // npos - 2 is still large enough to take the whole rest.
  const std::string_view name = written.substr(2, written.find('=') - 2);
  std::vector<std::string_view> matches;
  for (const option& o : kLongOptions) {
    // The null test skips the table's closing entry, from which no string_view may be built.
    if (o.name != nullptr && std::string_view(o.name).starts_with(name)) matches.push_back(o.name);
  }
  return matches;
}

// What was wrong with `argument`, the word getopt_long refused, named as the
// user wrote it. `letter` is getopt's optopt: the short option refused, or
// for a long one its value when it exists.
std::string Refusal(std::string_view argument, int letter) {
  if (argument.starts_with("--")) {
    const std::vector<std::string_view> matches = LongOptionsStartingWith(argument);
    // getopt_long leaves the option's value in optopt when a known long option was given an
    // argument it does not take, and 0 when the name is unknown or ambiguous. So "--repair=yes"
    // arrives with 'r' and is answered here, before the prefix matches are considered.
    if (letter != 0 && argument.find('=') != std::string_view::npos) {
      return Format(Translate("invalid option %s: it takes no argument"), {Quoted(argument)});
    }
    // An abbreviation that fits several names: "--re" fits both repair and recursive, and the
    // message ends in "--repair or --recursive".
    if (matches.size() > 1) {
      std::string could;
      for (std::size_t i = 0; i < matches.size(); ++i) {
        // The last name is preceded by " or " and the ones between by ", ", giving the form "a, b
        // or c".
        if (i > 0) could += i + 1 == matches.size() ? Translate(" or ") : Translate(", ");
        could += "--" + std::string(matches[i]);
      }
      return Format(Translate("invalid option %s: it could be %s"), {Quoted(argument), could});
    }
    return Format(Translate("invalid option %s"), {Quoted(argument)});
  }
  // Short options can be written together. For "-q" alone the option is the whole argument and is
  // named as such; for "-xq" the refused letter is q, so the message names both the letter and the
  // word it stood in.
  const std::string option{'-', char(letter)};
  if (argument == option) return Format(Translate("invalid option %s"), {Quoted(option)});
  return Format(Translate("invalid option character %s in %s"),
                {Quoted({option.data() + 1, 1}), Quoted(argument)});
}

// `argument` is the option as written, up to any "=": "--max-input", "--max".
std::string MissingArgument(std::string_view argument) {
  return Format(Translate("option %s requires an argument"),
                {Quoted(argument.substr(0, argument.find('=')))});
}

// A count of files at a time for -j: a whole number from 1.
std::optional<unsigned> ParseJobs(std::string_view text) {
  unsigned jobs = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, jobs);
  // All of the text has to be digits: "4x" stops before the end, "-1" fails because from_chars
  // takes no sign for an unsigned type, and a number too large for unsigned sets error. Zero
  // parses but is refused, as no work could be done with it.
  if (error != std::errc() || rest != end || jobs == 0) return std::nullopt;
  return jobs;
}

// Whether a FILE has a place under -o's folder: given relative to the
// current folder, and not leading out of it through "..". (An absolute path
// could be mapped below the folder as tar does, but a name that silently
// changes is worse than a clear refusal; a drive or share on Windows has no
// natural place at all.)
bool LiesInsideCurrentFolder(std::string_view file) {
  const std::filesystem::path path = PathOf(file);
  if (path.has_root_name() || path.has_root_directory()) return false;
  // Works on the spelling alone, so the file need not exist. "a/../b" becomes "b" and passes;
  // "a/../../b" becomes "../b" and is refused by its first component.
  const std::filesystem::path normal = path.lexically_normal();
  // The empty test comes first because begin() of an empty path must not be dereferenced.
  return normal.empty() || *normal.begin() != "..";
}

// What is wrong with the options of many files together; empty when nothing.
std::string ManyFilesProblem(const Options& options) {
  const std::vector<std::string>& files = options.files;
  // These two checks hold with or without -o, so they stand before the return that ends the work
  // when no -o was given.
  if (options.followLinks && !options.recursive) return Translate("-L works only with -R");
  if (options.recursive && files.empty()) return Translate("-R takes folders: give at least one");
  if (!options.outputDir) return {};
  // An empty argument still sets outputDir, which is how "-o ''" is told apart from no -o at all.
  if (options.outputDir->empty()) return Translate("-o needs a folder name");
  if (files.empty() || std::find(files.begin(), files.end(), "-") != files.end()) {
    return Translate(
        "-o writes each FILE's result under its folder: standard input has no name to write");
  }
  for (const std::string& file : files) {
    if (!LiesInsideCurrentFolder(file)) {
      return Format(Translate("with -o, FILE must lie inside the current folder and be given "
                              "relative to it: %s"),
                    {Quoted(file)});
    }
  }
  return {};
}

// Starts from fresh Options, so nothing read before the error is carried along; only command and
// problem differ from the defaults.
Options BadUse(std::string problem) {
  Options options;
  options.command = Command::BadUse;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

// Uses getopt's global variables (optind, optarg, optopt), so two threads must not run it at the
// same time.
Options ParseCommandLine(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  opterr = 0;  // the messages are ours, prefixed with the program's name
  optind = 0;  // glibc: start afresh
  for (;;) {
    // Has to be read before the call, which moves optind on. The maximum turns the starting 0 into
    // 1, the first real argument. Within "-xq" optind stays put until the last letter is read, so
    // both calls name the same word.
    const int at = std::max(optind, 1);  // the argument this call reads
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1: files.emplace_back(optarg); break;
      case 'x': options.HalfWidthExclusive = true; break;
      // Help is only noted and the walk goes on: a bad option after it still gives BadUse, and of
      // --help and --version the later one wins.
      case 'h': options.command = Command::Help; break;
      // With both --utf8 and --sjis given, the later one holds.
      case kUtf8: options.encoding = Encoding::Utf8; break;
      case kSjis: options.encoding = Encoding::ShiftJis; break;
      case 'r': options.repair = true; break;
      case kExplain: options.explain = true; break;
      case kVersion: options.command = Command::Version; break;
      case 'o': options.outputDir = optarg; break;
      case 'R': options.recursive = true; break;
      case 'L': options.followLinks = true; break;
      case kProgress: options.progress = Progress::On; break;
      case kNoProgress: options.progress = Progress::Off; break;
      case 'j': {
        const std::optional<unsigned> jobs = ParseJobs(optarg);
        if (!jobs) {
          return BadUse(Format(Translate("invalid count %s for -j: a whole number from 1"),
                               {Quoted(optarg)}));
        }
        options.jobs = *jobs;
        break;
      }
      case kMaxInput: {
        const std::optional<std::uint64_t> size = ParseSize(optarg);
        if (!size) {
          return BadUse(Format(Translate("invalid size %s for --max-input: a number of bytes, "
                                         "with an optional K, M or G"),
                               {Quoted(optarg)}));
        }
        options.maxInput = *size;
        break;
      }
      case ':': return BadUse(MissingArgument(argv[at]));
      default: return BadUse(Refusal(argv[at], optopt));
    }
  }
  // Help and version leave before the combinations are checked, so "--help -L" shows the help
  // instead of a complaint about -L.
  if (options.command != Command::Restore) return options;
  for (int i = optind; i < argc; ++i) files.emplace_back(argv[i]);  // after "--"
  // Set only for exactly one name, and before the move below empties the local list. With none or
  // several, file keeps its default.
  if (files.size() == 1) options.file = files.front();
  options.files = std::move(files);
  // Reads options.files, so it can only run once the list has been moved there.
  if (std::string problem = ManyFilesProblem(options); !problem.empty()) return BadUse(problem);
  if (options.explain && !options.repair) {
    return BadUse(Translate("--explain works only with --repair"));
  }
  // The repair finds the kind of damage itself, and writes UTF-8.
  if (options.HalfWidthExclusive && options.repair) {
    return BadUse(Translate("--repair takes no -x: it reads every kind of damage by itself"));
  }
  // Only --sjis clashes; --utf8 asks for what the repair does anyway and is let through.
  if (options.encoding == Encoding::ShiftJis && options.repair) {
    return BadUse(Translate("--repair takes no --sjis: it writes UTF-8"));
  }
  return options;
}

bool ManyFiles(const Options& options) {
  // One FILE with -o or -R counts as many too, since a folder may hold any number of files; -j
  // alone does not.
  return options.files.size() > 1 || options.outputDir || options.recursive;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc()) return std::nullopt;  // no digits, or too many
  // Whatever follows the digits is the suffix, so "4G" gives 4 and a shift of 30, that is
  // 4294967296. A space counts as part of it: "10 K" is refused.
  const int shift = SuffixShift({rest, static_cast<std::size_t>(end - rest)});
  if (shift < 0) return std::nullopt;
  // Tested before shifting, which would silently drop the high bits. For G the limit is
  // 17179869183; one more is refused.
  if (number > (UINT64_MAX >> shift)) return std::nullopt;
  return number << shift;
}

std::string FormatSize(std::uint64_t bytes) {
  // Largest unit first, so the shortest exact form wins: 4294967296 gives "4G", 1049600 gives
  // "1025K", and 1536, a multiple of none, stays "1536". Nothing is rounded, so ParseSize reads
  // the result back to the same number.
  for (const auto& [shift, suffix] : {std::pair{30, 'G'}, {20, 'M'}, {10, 'K'}}) {
    const std::uint64_t unit = std::uint64_t{1} << shift;
    // Zero is divisible by every unit and would come out as "0G" without the first test.
    if (bytes != 0 && bytes % unit == 0) return std::to_string(bytes >> shift) + suffix;
  }
  return std::to_string(bytes);
}

std::string_view Usage() {
  // The whole English text is the key for the catalogue's lookup, so after any edit it is shown in
  // English until the catalogue has the new wording. It is written apart from kLongOptions: a new
  // option has to be added in both. The raw literal keeps the backslashes of the printf example as
  // typed. The view stays valid because Translate's result lives as long as the process.
  return Translate(R"(Usage: kotonami-cli [OPTION]... [FILE]
       kotonami-cli -r [--explain] [OPTION]... [FILE]
       kotonami-cli [-r] [OPTION]... [-o DIR] [-R [-L]] [-j N] FILE...
Restores the Japanese characters of garbled mail text read from FILE (or from
standard input when FILE is absent or "-"). Into a pipe or a file it writes
them in Shift_JIS, with nothing added; to a terminal, in UTF-8.
With -r, repairs the whole text in place instead and writes all of it in
UTF-8, each damaged stretch replaced by the characters it hides.

  -x, --half-width-exclusive  take the characters from the 7-bit JIS bytes of
                              the text ("半角排他モード"), for MIME encoded
                              words and JIS text; without it, from its
                              Shift_JIS two-byte characters
      --utf8                  write UTF-8 and a line break, also into a pipe
                              or a file
      --sjis                  write the Shift_JIS bytes, also to a terminal
      --max-input=SIZE        refuse an input longer than SIZE bytes; SIZE may
                              end in K, M or G (powers of 1024); default 4G
  -r, --repair                repair the whole text and keep everything around
                              the damage (encoded words of any charset, JIS
                              runs, split Shift_JIS characters; in mail, Base64
                              and quoted-printable bodies in their part's
                              charset, RFC 2231 parameters); no mode needed
      --explain               with -r, report each repair, and each stretch
                              left alone and why, on standard error as
                              FILE:LINE:COLUMN: lines

Many files (several FILEs, -o or -R):
  -o, --output-dir=DIR        write each FILE's result to DIR/FILE, making
                              folders as needed, instead of all results one
                              after another to standard output; each FILE
                              must be a relative path inside the current
                              folder, and no input is ever overwritten
  -R, --recursive             take each folder among the FILEs with the
                              regular files below it, in the order of their
                              names; links found there are skipped
  -L, --dereference           with -R, follow the links found in folders
  -j, --jobs=N                work on N files at a time (default: one per
                              processor); the results do not depend on N
      --progress              show the progress line on standard error also
                              when it is no terminal
      --no-progress           never show it (shown by default when standard
                              error is a terminal and results do not go there)

  -h, --help                  print this help and exit
      --version               print the version and exit

The text ends at its first NUL byte; with -r, a NUL byte is text like any
other and is kept. Exit status: 0 when the text was restored (also when
nothing was found in it), 1 when writing the text or the report fails or
memory runs out, 2 for a bad option, an input that cannot be read, or one
longer than --max-input allows. With many files, a file that cannot be read or
written is named in one line and the others are still done: the exit status
is then 1 (0 when every file was done, 2 for a bad option).

Examples:
  A mail header whose ISO-2022-JP encoded word was never decoded:
    echo 'Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=' | kotonami-cli -x --utf8
  JIS text whose ESC characters were lost or shown as "^[":
    echo '^[$B$H$$$&^[(B' | kotonami-cli -x --utf8
  Shift_JIS text whose two-byte characters were split by line breaks:
    printf '\x82\xc6\x82\r\n\xa2\x82\xa4' | kotonami-cli --utf8
    kotonami-cli mail-body.txt > restored.txt
  A whole mail, repaired in place, with a report of what was done:
    kotonami-cli --repair --explain mail.txt > repaired.txt
  A folder of mail, each file repaired to the same path under "out":
    kotonami-cli -r -o out -R Maildir
)");
}

std::string_view TryHelpLine() {
  return Translate("Try 'kotonami-cli --help' for more information.\n");
}

// KOTONAMI_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
// The line is not translated.
std::string_view VersionLine() { return "kotonami-cli " KOTONAMI_VERSION "\n"; }

}  // namespace kotonami::cli
