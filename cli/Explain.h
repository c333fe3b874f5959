// The report of --explain: one line for each stretch that the repair changed
// or left alone, in the form "FILE:LINE:COLUMN: ..." that editors follow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Repair.h"

namespace kotonami::cli {

// Line and column (from 1) of byte offsets taken in increasing order. A line
// ends at LF, at CR LF, or at a CR alone.
class Position {
 public:
  explicit Position(std::string_view text) : text_(text) {}
  void MoveTo(std::size_t offset);
  std::size_t line() const { return line_; }
  std::size_t column() const { return at_ - lineStart_ + 1; }

 private:
  std::string_view text_;
  std::size_t at_ = 0, line_ = 1, lineStart_ = 0;
};

// The lines of one text's report, made one note at a time as the repair
// reads on. `name` is the input as the user named it; `text` the input the
// notes are about. Columns count bytes.
class Explainer {
 public:
  Explainer(std::string_view name, std::string_view text) : name_(name), text_(text), position_(text) {}
  // The line of `note`, its line break included; notes come in order.
  std::string Line(const repair::Note& note);

 private:
  std::string name_;
  std::string_view text_;
  Position position_;
};

}  // namespace kotonami::cli
