// The report of --explain: one line for each stretch that the repair changed
// or left alone, in the form "FILE:LINE:COLUMN: ..." that editors follow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Catalogue.h"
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

// The smallest size at which a report stops listing; see ReportLimit.
inline constexpr std::size_t kSmallestReportLimit = 1 << 20;

// How long a text's report may grow: as long as the text, and at least
// kSmallestReportLimit. A report is read by a person or an editor, a line
// for each damaged stretch; a mailbox's is a small part of it, while a text
// of one bad byte in every other one would otherwise get some fifty times its
// size. The floor keeps whole the report of a small text that is all damage
// (some ten thousand lines).
std::size_t ReportLimit(std::size_t textSize);

// The lines of one text's report, made one note at a time as the repair
// reads on. `name` is the input as the user named it; `text` the input the
// notes are about. Columns count bytes. Every line is bounded: the stretch,
// its result and the reason are shortened, and whatever could drive a
// terminal (control and bidirectional characters) is shown escaped. The
// words are `translate`'s: the repair's reasons and kinds of damage too,
// those it knows by their English; any other reason is shown as it stands.
class Explainer {
 public:
  Explainer(std::string_view name, std::string_view text, Translator translate = Translate)
      : name_(name), text_(text), position_(text), limit_(ReportLimit(text.size())),
        translate_(translate) {}
  // The line of `note`, its line break included; notes come in order. Once
  // the report would pass its limit, one line says so where it stops, and
  // every later note gets an empty line.
  std::string Line(const repair::Note& note);

 private:
  std::string Prefix(const repair::Note& note);

  std::string name_;
  std::string_view text_;
  Position position_;
  std::size_t limit_;
  Translator translate_;
  std::size_t size_ = 0;  // bytes of the lines made so far
  bool stopped_ = false;
};

}  // namespace kotonami::cli
