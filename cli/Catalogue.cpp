// The catalogue through the C library's gettext.
#include "Catalogue.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace kotonami::cli {
namespace {

constexpr char kDomain[] = "kotonami-cli";

// Where the catalogues are: beside the program, as installed (from the
// folder of the program, KOTONAMI_LOCALE_FROM_PROGRAM leads there), so that
// the same program finds its own wherever its tree was installed or built;
// else where the installation was meant to put them.
std::string CatalogueFolder() {
  std::string program(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return KOTONAMI_LOCALEDIR;
  program.resize(static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + KOTONAMI_LOCALE_FROM_PROGRAM;
}

}  // namespace

void OpenCatalogue() {
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kDomain, CatalogueFolder().c_str());
}

const char* Translate(const char* english) { return dgettext(kDomain, english); }

}  // namespace kotonami::cli
