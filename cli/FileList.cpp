#include "FileList.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "Catalogue.h"
#include "PathText.h"
#include "Quoting.h"

namespace kotonami::cli {
namespace {

namespace fs = std::filesystem;

// The walk of the arguments' folders, gathering the jobs in order.
class Walker {
 public:
  explicit Walker(const Walk& walk) : walk_(walk) {
    if (walk.outputDir) outputDir_ = Canonical(*walk.outputDir);
  }

  void Argument(const std::string& argument) {
    std::error_code error;
    // A folder named on the command line is taken as named, link or not.
    if (walk_.recursive && argument != "-" && fs::is_directory(PathOf(argument), error)) {
      Folder(PathOf(argument));
    } else {
      AddFile(PathOf(argument), argument == "-" ? 0 : FileSize(PathOf(argument)));
    }
  }

  FileList Finish() {
    if (walk_.outputDir) MarkOutputsThatAreInputs();
    return std::move(list_);
  }

 private:
  static std::uint64_t FileSize(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
  }

  void Problem(const fs::path& path, const std::error_code& error) {
    list_.problems.push_back(ShellQuote(NameOf(path)) + ": " + error.message());
  }

  // Regular files only: a link is followed with -L alone, and a device,
  // pipe or socket is never a mail file.
  void Folder(const fs::path& folder) {
    std::error_code error;
    const fs::path canonical = Canonical(NameOf(folder));
    if (!outputDir_.empty() && canonical == outputDir_) return;
    if (std::find(ancestors_.begin(), ancestors_.end(), canonical) != ancestors_.end()) {
      list_.problems.push_back(ShellQuote(NameOf(folder)) + ": " +
                               Translate("a link back to a folder above it, not followed again"));
      return;
    }
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(*it);
    }
    if (error) return Problem(folder, error);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    ancestors_.push_back(canonical);
    for (const fs::directory_entry& entry : entries) Entry(entry);
    ancestors_.pop_back();
  }

  void Entry(const fs::directory_entry& entry) {
    std::error_code error;
    const bool link = entry.is_symlink(error);
    if (link && !walk_.followLinks) return;
    const fs::file_status status = link ? entry.status(error) : entry.symlink_status(error);
    if (error) return;  // a dangling link: no regular file
    if (fs::is_directory(status)) {
      Folder(entry.path());
    } else if (fs::is_regular_file(status)) {
      AddFile(entry.path(), FileSize(entry.path()));
    }
  }

  void AddFile(const fs::path& path, std::uint64_t size) {
    FileJob job{NameOf(path), size, {}, false};
    if (walk_.outputDir) {
      const fs::path relative = path.lexically_normal();
      if (!outputs_.insert(relative).second) return;  // already listed
      job.output = NameOf(PathOf(*walk_.outputDir) / relative);
    }
    list_.jobs.push_back(std::move(job));
  }

  // An output that is one of the inputs, reached by another name or through
  // a link, would be overwritten before or while it is read.
  // (A hard link to an input is caught only when its result is written.)
  void MarkOutputsThatAreInputs() {
    std::set<fs::path> inputs;
    for (const FileJob& job : list_.jobs) inputs.insert(Canonical(job.name));
    inputs.erase(fs::path());
    for (FileJob& job : list_.jobs) job.outputIsInput = inputs.contains(Canonical(job.output));
  }

  // The path without links, "." or ".."; empty when the system cannot say.
  static fs::path Canonical(const std::string& name) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(PathOf(name), error);
    return error ? fs::path() : canonical;
  }

  const Walk& walk_;
  fs::path outputDir_;               // canonical; empty without -o
  std::vector<fs::path> ancestors_;  // canonical, the folders being walked
  std::set<fs::path> outputs_;       // with -o: the relative paths listed
  FileList list_;
};

}  // namespace

FileList ListFiles(const std::vector<std::string>& arguments, const Walk& walk) {
  Walker walker(walk);
  for (const std::string& argument : arguments) walker.Argument(argument);
  return walker.Finish();
}

}  // namespace kotonami::cli
