// The repair of a text that may hold mail: each region that the mail's
// structure gives is repaired on its own terms. Inside the repair only.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "Repair.h"
#include "TextOutput.h"

namespace kotonami::repair {

// Notes are moved on, not copied: RepairText keeps them all.
using NoteSink = std::function<void(Note&&)>;

// Repairs `text` as a text of its own, with the charset its bytes fit: its
// notes' offsets are in `text`. Returns the bytes it read. Hands on the last
// block of `out`. `knownUtf8`: the caller has proved `text` valid UTF-8
// already, and it is not read again to prove it.
std::size_t RepairPlainText(std::string_view text, TextOutput& out, const NoteSink& notes,
                            bool knownUtf8 = false);

// Repairs `text` region by region: text outside mail and each message's
// header fields and plain bodies as RepairPlainText does, one message at a
// time; bodies decoded from their transfer encoding and read in their
// charset; RFC 2231 parameters decoded; parts that are not text as they
// stand. Returns the bytes it read. Hands on the last block of `out`.
std::size_t RepairMailText(std::string_view text, TextOutput& out, const NoteSink& notes);

}  // namespace kotonami::repair
