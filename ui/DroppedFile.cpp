#include "DroppedFile.h"

namespace kotonami {

std::optional<std::string> ReadDroppedFile(const std::filesystem::path&) {
  return std::nullopt;  // placeholder until the loader lands
}

}  // namespace kotonami
