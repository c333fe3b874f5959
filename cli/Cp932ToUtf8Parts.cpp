#include <string>

#include "Cp932ToUtf8.h"

namespace kotonami::cli {

void Cp932ToUtf8Parts::Convert(std::string_view part) {
  if (part.empty()) return;
  if (!waiting_.empty()) {
    // The waiting lead byte with the first byte of the part: one character,
    // or the lead byte replaced and that byte left to the part.
    waiting_ += part.front();
    const std::size_t taken = Cp932ToUtf8Part(waiting_, true, sink_);
    waiting_.clear();
    if (taken == 2) part.remove_prefix(1);
  }
  const std::size_t taken = Cp932ToUtf8Part(part, true, sink_);
  waiting_.assign(part.substr(taken));
}

void Cp932ToUtf8Parts::Finish() {
  Cp932ToUtf8Part(waiting_, false, sink_);
  waiting_.clear();
}

}  // namespace kotonami::cli
