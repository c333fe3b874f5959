// The filter's Japanese catalogue as a table for the Windows build: made
// from the same .po file that gettext's catalogue is compiled from (by
// cmake/PoTable.cmake), looked up by the English message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kotonami::windows {

struct MessagePair {
  std::string_view english;
  const char* japanese;  // UTF-8, ends in a NUL
};

// Every translated message of the catalogue, in its order.
std::span<const MessagePair> JapaneseMessages();

// The Japanese of `english`, or nullptr when the catalogue has none.
const char* FindJapanese(std::string_view english);

// Whether a Windows language identifier (LANGID) is Japanese, of any region.
bool IsJapanese(std::uint16_t language);

}  // namespace kotonami::windows
