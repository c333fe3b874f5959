#include "ConvertText.h"

#include "Catalogue.h"
#include "Cp932ToUtf8.h"
#include "Explain.h"
#include "MessageFormat.h"
#include "Repair.h"
#include "RestoreText.h"

namespace kotonami::cli {
namespace {

// The lines of --explain, gathered into writes of a few kilobytes: standard
// error is unbuffered, and a mailbox may have a note every few lines. The
// first write that fails ends the report.
class ExplainOutput {
 public:
  ExplainOutput(std::string_view name, std::string_view text, const ReportSink& report)
      : explainer_(name, text), report_(report) {}
  void Add(const repair::Note& note) {
    if (failed_) return;
    pending_ += explainer_.Line(note);
    if (pending_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    if (!failed_ && !pending_.empty()) failed_ = !report_(pending_);
    pending_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 16 * 1024;
  Explainer explainer_;
  const ReportSink& report_;
  std::string pending_;
  bool failed_ = false;
};

void Repair(std::string_view text, bool explain, const std::string& name, const Sink& write,
            const ReportSink& report) {
  if (!explain) return repair::RepairTextStreamed(text, write, {});
  ExplainOutput lines(name, text, report);
  repair::RepairTextStreamed(text, write, [&lines](const repair::Note& note) { lines.Add(note); });
  lines.Flush();
}

}  // namespace

std::optional<std::string> ConvertText(std::string_view text, const Options& options, bool utf8,
                                       const std::string& name, const Sink& write,
                                       const ReportSink& report) {
  if (options.repair) {
    Repair(text, options.explain, name, write, report);
    return std::nullopt;
  }
  Cp932ToUtf8Parts utf8Output(write);
  std::size_t resultLength = 0;
  const std::size_t textLength =
      RestoreTextStreamed(text, options.HalfWidthExclusive, [&](std::string_view block) {
        resultLength += block.size();
        if (utf8) {
          utf8Output.Convert(block);
        } else {
          write(block);
        }
      });
  if (utf8) {
    utf8Output.Finish();
    write("\n");
  }
  // The text ends at its first NUL (the engine stops there and says where):
  // the rest is ignored.
  if (textLength != text.size()) {
    return Format(Translate("warning: NUL byte at offset %s: the text ends there"),
                  {std::to_string(textLength)});
  }
  // An empty result from a text is mostly the wrong mode for it.
  if (textLength != 0 && resultLength == 0) {
    return Translate("nothing restored: tick -x for MIME/JIS text, leave it off for Shift_JIS");
  }
  return std::nullopt;
}

}  // namespace kotonami::cli
