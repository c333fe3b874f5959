#include "RepairOutput.h"

#include <cstdio>

#include "Explain.h"
#include "Repair.h"

namespace kotonami::cli {
namespace {

// The lines of --explain, gathered into writes of a few kilobytes: standard
// error is unbuffered, and a mailbox may have a note every few lines.
class ExplainOutput {
 public:
  ExplainOutput(std::string_view name, std::string_view text) : explainer_(name, text) {}
  void Add(const repair::Note& note) {
    pending_ += explainer_.Line(note);
    if (pending_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    std::fwrite(pending_.data(), 1, pending_.size(), stderr);
    pending_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 16 * 1024;
  Explainer explainer_;
  std::string pending_;
};

}  // namespace

void RepairOutput(std::string_view input, const std::string& inputName, bool explain,
                  const std::function<void(std::string_view)>& write) {
  if (!explain) {
    repair::RepairTextStreamed(input, write, {});
    return;
  }
  ExplainOutput report(inputName, input);
  repair::RepairTextStreamed(input, write, [&report](const repair::Note& note) { report.Add(note); });
  report.Flush();
}

}  // namespace kotonami::cli
