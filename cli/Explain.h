// The report of --explain: one line for each stretch that the repair changed
// or left alone, in the form "FILE:LINE:COLUMN: ..." that editors follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Repair.h"

namespace kotonami::cli {

// `name` is the input as the user named it; `text` the input the notes are
// about. Lines count from 1, as do columns, which count bytes.
std::string Explain(std::string_view name, std::string_view text,
                    const std::vector<repair::Note>& notes);

}  // namespace kotonami::cli
