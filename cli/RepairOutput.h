// What --repair writes: the whole text in UTF-8, repaired in place.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kotonami::cli {

inline constexpr int kStandardError = 2;

// Hands the repaired text to `write` a block at a time as it is made; with
// `explain`, writes a line on standard error for every stretch repaired or
// left alone, naming the input as `inputName`. Returns 0, or errno of the
// write of the report that failed: the report is part of the output, so the
// caller fails as it does for the text. After a failed write the report
// stops; the text goes on.
int RepairOutput(std::string_view input, const std::string& inputName, bool explain,
                 const std::function<void(std::string_view)>& write);

}  // namespace kotonami::cli
