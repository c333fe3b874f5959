// The repair's work, counted: how many bytes it read, each as often as it
// read it. Tests hold it to a few readings of each byte, whatever the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kotonami::repair {

// RepairText's reading of `text`, its result dropped: the bytes read.
std::size_t CountRepairWork(std::string_view text);

}  // namespace kotonami::repair
