#include "RepairOutput.h"

#include "Explain.h"
#include "FileIo.h"
#include "Repair.h"

namespace kotonami::cli {
namespace {

// The lines of --explain, gathered into writes of a few kilobytes: standard
// error is unbuffered, and a mailbox may have a note every few lines. The
// first write that fails ends the report and is remembered.
class ExplainOutput {
 public:
  ExplainOutput(std::string_view name, std::string_view text) : explainer_(name, text) {}
  void Add(const repair::Note& note) {
    if (error_ != 0) return;
    pending_ += explainer_.Line(note);
    if (pending_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    if (error_ == 0) error_ = WriteAll(kStandardError, pending_);
    pending_.clear();
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushSize = 16 * 1024;
  Explainer explainer_;
  std::string pending_;
  int error_ = 0;
};

}  // namespace

int RepairOutput(std::string_view input, const std::string& inputName, bool explain,
                 const std::function<void(std::string_view)>& write) {
  if (!explain) {
    repair::RepairTextStreamed(input, write, {});
    return 0;
  }
  ExplainOutput report(inputName, input);
  repair::RepairTextStreamed(input, write, [&report](const repair::Note& note) { report.Add(note); });
  report.Flush();
  return report.error();
}

}  // namespace kotonami::cli
