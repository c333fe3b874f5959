/*
 * Decodes one multibyte character with mbrtowc and classifies it with iswprint.
 */
#include "NameCharacters.h"

#include <cwctype>

namespace kotonami::cli {

NameCharacter ReadNameCharacter(std::string_view name, std::mbstate_t& state) {
  wchar_t wide;
  const std::size_t n = std::mbrtowc(&wide, name.data(), name.size(), &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
    // mbrtowc leaves the state unspecified after an error; zeroed, the next call starts afresh.
    state = {};  // an invalid or cut-off sequence
    return {0, false};
  }
  return {n, std::iswprint(static_cast<std::wint_t>(wide)) != 0};
}

}  // namespace kotonami::cli
