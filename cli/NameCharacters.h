// One character of a file name, for quoting it in a message: names are bytes
// in the current locale's multibyte encoding (LC_CTYPE) on POSIX, and UTF-8
// on Windows, where the filter takes its arguments as UTF-16 and holds them
// so.
#pragma once

#include <cstddef>
#include <cwchar>
#include <string_view>

namespace kotonami::cli {

struct NameCharacter {
  std::size_t length;  // 0: no character starts here (a byte of none, or one cut off)
  bool printable;
};

// The character that starts `name`, whose first byte is 0x80 or above;
// `state` carries a stateful encoding's shift state from one to the next.
NameCharacter ReadNameCharacter(std::string_view name, std::mbstate_t& state);

}  // namespace kotonami::cli
