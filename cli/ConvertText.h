// One text's result as the filter writes it, the restore or with --repair
// the repair, for one file alone and for each of many alike.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CommandLine.h"

namespace kotonami::cli {

// Takes the next bytes of the result, or whole lines of the report.
using Sink = std::function<void(std::string_view)>;
// Takes whole lines of the --explain report; false when they could not be
// written, which ends the report (the text goes on).
using ReportSink = std::function<bool(std::string_view)>;

// Converts `text` as `options` say and hands the result to `write` as it is
// made, so that no copy of it the size of the text is held: the restore in
// Shift_JIS, or in UTF-8 with a line break after the whole when `utf8`; the
// repair in UTF-8, its --explain lines (naming the input `name`) to
// `report` a few kilobytes at a time, whole lines each time. Returns the
// note for the user that the restore leaves, if any: the text ended at a
// NUL, or nothing was restored from it.
std::optional<std::string> ConvertText(std::string_view text, const Options& options, bool utf8,
                                       const std::string& name, const Sink& write,
                                       const ReportSink& report);

}  // namespace kotonami::cli
