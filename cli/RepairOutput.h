// What --repair writes: the whole text in UTF-8, repaired in place.
#pragma once

#include <string>
#include <string_view>

namespace kotonami::cli {

// The repaired text; with `explain`, a line on standard error for every
// stretch repaired or left alone, naming the input as `inputName`. Throws
// std::runtime_error where the build has no repair.
std::string RepairOutput(std::string_view input, const std::string& inputName, bool explain);

}  // namespace kotonami::cli
