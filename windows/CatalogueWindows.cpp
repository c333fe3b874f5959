// The catalogue on Windows, which has no gettext: the same translations,
// built into the program as a table, in the user's interface language.
#include <windows.h>

#include "Catalogue.h"
#include "MessageTable.h"

namespace kotonami::cli {

void OpenCatalogue() {}  // the language is the user's, asked at each lookup

const char* Translate(const char* english) {
  if (!windows::IsJapanese(GetUserDefaultUILanguage())) return english;
  const char* japanese = windows::FindJapanese(english);
  return japanese != nullptr ? japanese : english;
}

}  // namespace kotonami::cli
