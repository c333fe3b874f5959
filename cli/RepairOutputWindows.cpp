// The Windows build has no repair: it reads the charsets of whole mails
// through iconv, which Windows lacks.
#include <stdexcept>

#include "RepairOutput.h"

namespace kotonami::cli {

void RepairOutput(std::string_view, const std::string&, bool,
                  const std::function<void(std::string_view)>&) {
  throw std::runtime_error("--repair is not in the Windows build");
}

}  // namespace kotonami::cli
