#include "ManyFiles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "Catalogue.h"
#include "ConvertText.h"
#include "FileIo.h"
#include "FileList.h"
#include "MessageFormat.h"
#include "OrderedOutput.h"
#include "PathText.h"
#include "Progress.h"
#include "Quoting.h"

namespace kotonami::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

// What a worker may hold of a later file's result for standard output while
// an earlier file is still being written: with the restore's or the
// repair's own few megabytes, within the 16 MB that a file costs beside its
// input.
constexpr std::size_t kHeldPerWorker = 4 << 20;

std::string InputName(const std::string& file) {
  return file == "-" ? Translate("standard input") : ShellQuote(file);
}

// The result of one text, the restore or with -r the repair, handed to
// `write` as it is made, exactly as the filter writes it for that text
// alone; its notes go to `messages`, naming the file as `name`, the report's
// lines whole so that the reports of files worked on together interleave
// only by whole lines.
void Convert(std::string_view text, const Options& options, bool utf8, const std::string& name,
             const Sink& write, StandardError& messages) {
  const std::optional<std::string> note =
      ConvertText(text, options, utf8, name, write, [&messages](std::string_view lines) {
        messages.Write(lines);
        return true;
      });
  if (note) messages.Complain(name + ": " + *note);
}

// The files, each done by one worker from start to end (a file is never
// split: the restore of a text is one pass over all of it), the workers
// taking the next file in turn.
class Batch {
 public:
  Batch(const Options& options, std::vector<FileJob> jobs, StandardError& messages,
        std::size_t workers)
      : options_(options), jobs_(std::move(jobs)), messages_(messages) {
    const bool toFiles = options.outputDir.has_value();
    utf8_ = options.encoding == Encoding::Auto ? !toFiles && IsTerminal(kStandardOutput)
                                               : options.encoding == Encoding::Utf8;
    if (!toFiles) {
      output_.emplace([](std::string_view bytes) { return WriteAll(kStandardOutput, bytes); },
                      workers, kHeldPerWorker);
    }
  }

  // Runs every job, the calling thread as worker 0; false when one failed.
  bool Run(std::size_t workers) {
    {
      std::vector<std::jthread> threads;
      for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
          threads.emplace_back([this, worker] { Work(worker); });
        } catch (const std::system_error&) {
          break;  // the system has no more threads: fewer workers, the same results
        }
      }
      Work(0);
    }  // the threads are joined here
    return !failed_;
  }

  // 0, or errno of the write to standard output that failed.
  int OutputError() { return output_ ? output_->error() : 0; }

 private:
  void Work(std::size_t worker) {
    for (;;) {
      // Once standard output fails, what is left has nowhere to go.
      if (OutputError() != 0) return;
      const std::size_t index = next_++;
      if (index >= jobs_.size()) return;
      const FileJob& job = jobs_[index];
      if (!DoOrComplain(index, worker)) failed_ = true;
      if (output_) output_->Finish(index);
      messages_.FileDone(job.size);
    }
  }

  bool DoOrComplain(std::size_t index, std::size_t worker) {
    const std::string name = InputName(jobs_[index].name);
    try {
      return Do(index, worker);
    } catch (const std::bad_alloc&) {
      messages_.Complain(name + ": " + Translate("not enough memory for this text"));
    } catch (const std::exception& e) {
      messages_.Complain(name + ": " + e.what());
    }
    return false;
  }

  bool Do(std::size_t index, std::size_t worker) {
    const FileJob& job = jobs_[index];
    const std::string name = InputName(job.name);
    if (job.outputIsInput) {
      messages_.Complain(
          Format(Translate("%s: not written: its result would overwrite an input, %s"),
                 {name, ShellQuote(job.output)}));
      return false;
    }
    const Input input = ReadInput(job.name, options_.maxInput,
                                  options_.repair ? TextEnd::InputEnd : TextEnd::FirstNul);
    if (input.error != 0) {
      messages_.Complain(name + ": " + std::strerror(input.error));
      return false;
    }
    if (input.tooLong) {
      messages_.Complain(
          Format(Translate("%s: input exceeds the limit of %s bytes set by --max-input"),
                 {name, FormatSize(options_.maxInput)}));
      return false;
    }
    if (output_) {
      Convert(input.bytes(), options_, utf8_, name,
              [this, index, worker](std::string_view bytes) { output_->Write(index, worker, bytes); },
              messages_);
      return true;
    }
    return WriteFile(job, input.bytes());
  }

  // The result of `job` written to its own file, folders made as needed; a
  // file whose writing fails is removed rather than left half written.
  bool WriteFile(const FileJob& job, std::string_view text) {
    const std::string name = InputName(job.name);
    const fs::path output = PathOf(job.output);
    const std::string outputName = ShellQuote(job.output);
    std::error_code error;
    // Two workers may make the same folder at once: one of them finds it made.
    if (!fs::create_directories(output.parent_path(), error) && error &&
        !fs::is_directory(output.parent_path())) {
      messages_.Complain(Format(Translate("cannot make folder %s: %s"),
                                {ShellQuote(NameOf(output.parent_path())), error.message()}));
      return false;
    }
    // The same file by another name: a hard link, or a link in DIR.
    if (fs::equivalent(PathOf(job.name), output, error)) {
      messages_.Complain(Format(Translate("%s: not written: its result would overwrite it, %s"),
                                {name, outputName}));
      return false;
    }
    int writeError = 0;
    const int fd = OpenForWriting(job.output, writeError);
    if (fd < 0) {
      messages_.Complain(
          Format(Translate("cannot write %s: %s"), {outputName, std::strerror(writeError)}));
      return false;
    }
    Convert(text, options_, utf8_, name,
            [fd, &writeError](std::string_view bytes) {
              if (writeError == 0) writeError = WriteAll(fd, bytes);
            },
            messages_);
    const int closeError = CloseOutput(fd);
    if (writeError == 0) writeError = closeError;
    if (writeError == 0) return true;
    messages_.Complain(
        Format(Translate("cannot write %s: %s"), {outputName, std::strerror(writeError)}));
    fs::remove(output, error);
    return false;
  }

  const Options& options_;
  const std::vector<FileJob> jobs_;
  StandardError& messages_;
  bool utf8_ = false;
  std::optional<OrderedOutput> output_;  // without -o: standard output, in the files' order
  std::atomic<std::size_t> next_ = 0;    // the next job to take
  std::atomic<bool> failed_ = false;
};

// Whether to draw the progress line: asked for, or standard error is a
// terminal that the results do not go to as well.
bool ShowsProgress(const Options& options) {
  if (options.progress != Progress::Auto) return options.progress == Progress::On;
  const bool resultsToTerminal = !options.outputDir && IsTerminal(kStandardOutput);
  return IsTerminal(kStandardError) && !resultsToTerminal;
}

std::size_t Workers(const Options& options, std::size_t files) {
  const std::size_t wanted = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(std::min(wanted, files), 1, std::max<std::size_t>(files, 1));
}

}  // namespace

int RunManyFiles(const Options& options) {
  FileList list = ListFiles(options.files, {options.recursive, options.followLinks, options.outputDir});
  std::uint64_t bytes = 0;
  for (const FileJob& job : list.jobs) bytes += job.size;
  StandardError messages(ShowsProgress(options), list.jobs.size(), bytes);
  bool failed = !list.problems.empty();
  for (const std::string& problem : list.problems) messages.Complain(problem);
  if (options.outputDir) {
    std::error_code error;
    const fs::path folder = PathOf(*options.outputDir);
    if (!fs::create_directories(folder, error) && error) {
      messages.Complain(Format(Translate("cannot make folder %s: %s"),
                               {ShellQuote(*options.outputDir), error.message()}));
      messages.Finish();
      return kExitFailed;
    }
  }
  const std::size_t workers = Workers(options, list.jobs.size());
  Batch batch(options, std::move(list.jobs), messages, workers);
  if (!batch.Run(workers)) failed = true;
  // A report that could not be written is a failed run, as any output.
  if (messages.Finish() != 0 && options.explain) failed = true;
  if (!options.outputDir) {
    int error = batch.OutputError();
    const int closeError = CloseOutput(kStandardOutput);
    if (error == 0) error = closeError;
    if (error != 0) {
      messages.Complain(
          Format(Translate("cannot write to standard output: %s"), {std::strerror(error)}));
      return kExitFailed;
    }
  }
  return failed ? kExitFailed : kExitOk;
}

}  // namespace kotonami::cli
