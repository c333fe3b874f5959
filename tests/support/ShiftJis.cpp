/*
 * Turns UTF-8 test text into Shift_JIS through a converter opened anew for each call, and aborts
 * the test program when conversion fails.
 */
#include <cstdio>
#include <cstdlib>

#include "Iconv.h"

namespace kotonami::testing {

std::string ShiftJis(std::string_view utf8) {
  Iconv toShiftJis("SHIFT_JIS", "UTF-8");
  const std::optional<std::string> converted = toShiftJis.Convert(utf8);
  if (!converted) {
    std::fprintf(stderr, "no Shift_JIS for the test text \"%.*s\"\n", int(utf8.size()),
                 utf8.data());
    std::abort();
  }
  return *converted;
}

}  // namespace kotonami::testing
