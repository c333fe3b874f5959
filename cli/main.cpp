// kotonami-cli: restores garbled Japanese mail text read from a file or a
// pipe and writes the restored characters to standard output; with --repair,
// writes the whole text back in UTF-8, its damaged stretches repaired.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "CommandLine.h"
#include "ConvertText.h"
#include "FileIo.h"
#include "ManyFiles.h"
#include "MessageFormat.h"
#include "Quoting.h"

namespace {

using namespace kotonami::cli;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a write failed, or memory ran out
constexpr int kExitBadUse = 2;  // bad arguments, an input that cannot be read or is too long

void Complain(const std::string& message) {
  std::fprintf(stderr, "kotonami-cli: %s\n", message.c_str());
}

std::string InputName(const std::string& file) {
  return file == "-" ? Translate("standard input") : ShellQuote(file);
}

// UTF-8 for a person at a terminal, unless told otherwise; the exact
// Shift_JIS bytes for the programs behind a pipe or a file.
bool WritesUtf8(Encoding encoding) {
  if (encoding == Encoding::Auto) return IsTerminal(kStandardOutput);
  return encoding == Encoding::Utf8;
}

// Ends the program's output: standard output is closed here so that an
// error the system reports late still changes the exit code. `error` is
// errno of a write that failed, or 0.
int FinishOutput(int error) {
  const int closeError = CloseOutput(kStandardOutput);
  if (error == 0) error = closeError;
  if (error == 0) return kExitOk;
  Complain(Format(Translate("cannot write to standard output: %s"), {std::strerror(error)}));
  return kExitFailed;
}

// A report (--explain) that could not be written fails the run as the text
// would; the message goes where the report could not, if it still can.
int FinishReport(int reportError, int exitCode) {
  if (reportError == 0) return exitCode;
  Complain(Format(Translate("cannot write the report to standard error: %s"),
                  {std::strerror(reportError)}));
  return kExitFailed;
}

// Writes `bytes` as the program's whole output.
int WriteOutput(std::string_view bytes) { return FinishOutput(WriteAll(kStandardOutput, bytes)); }

// The program's output as it is produced; the first write that fails ends
// the writing, and FinishOutput reports it.
struct OutputWriter {
  int error = 0;
  void Write(std::string_view bytes) {
    if (error == 0) error = WriteAll(kStandardOutput, bytes);
  }
};

int Restore(const Options& options) {
  const Input input = ReadInput(options.file, options.maxInput,
                                options.repair ? TextEnd::InputEnd : TextEnd::FirstNul);
  if (input.error != 0) {
    Complain(InputName(options.file) + ": " + std::strerror(input.error));
    return kExitBadUse;
  }
  if (input.tooLong) {
    Complain(Format(Translate("%s: input exceeds the limit of %s bytes set by --max-input"),
                    {InputName(options.file), FormatSize(options.maxInput)}));
    return kExitBadUse;
  }
  OutputWriter output;
  int reportError = 0;
  const std::optional<std::string> note = ConvertText(
      input.bytes(), options, WritesUtf8(options.encoding), InputName(options.file),
      [&output](std::string_view block) { output.Write(block); },
      [&reportError](std::string_view lines) {
        reportError = WriteAll(kStandardError, lines);
        return reportError == 0;
      });
  if (note) Complain(*note);
  return FinishReport(reportError, FinishOutput(output.error));
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");  // which bytes of a file name print as they are
  OpenCatalogue();
  PrepareProcess(Translate("kotonami-cli: the input file shrank while it was read\n"), kExitBadUse);
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> argumentPointers;
  for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);
  const Options options =
      ParseCommandLine(static_cast<int>(arguments.size()), argumentPointers.data());
  switch (options.command) {
    case Command::Help:
      return WriteOutput(Usage());
    case Command::Version:
      return WriteOutput(VersionLine());
    case Command::BadUse:
      Complain(options.problem);
      std::fputs(std::string(TryHelpLine()).c_str(), stderr);
      return kExitBadUse;
    case Command::Restore:
      break;
  }
  try {
    if (ManyFiles(options)) return RunManyFiles(options);
    return Restore(options);
  } catch (const std::bad_alloc&) {
    Complain(Translate("not enough memory for this text"));
    return kExitFailed;
  } catch (const std::exception& e) {
    Complain(e.what());
    return kExitFailed;
  }
}
