// Names as UTF-8, whatever the C library's locale: its multibyte functions
// read the system's ANSI code page, which cannot hold every name.
#include <windows.h>

#include "NameCharacters.h"

namespace kotonami::cli {

NameCharacter ReadNameCharacter(std::string_view name, std::mbstate_t&) {
  const auto lead = static_cast<unsigned char>(name[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead < 0xC2 || lead > 0xF4 || length > name.size()) return {0, false};
  // The system checks the rest: continuation bytes, overlong forms, surrogates.
  wchar_t wide[2];
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                        static_cast<int>(length), wide, 2);
  if (units == 0) return {0, false};
  if (units == 2) return {length, true};  // past the BMP: emoji and rare kanji print
  WORD type = 0;
  GetStringTypeW(CT_CTYPE1, wide, 1, &type);
  return {length, (type & C1_DEFINED) != 0 && (type & C1_CNTRL) == 0};
}

}  // namespace kotonami::cli
