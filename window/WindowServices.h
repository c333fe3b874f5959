// What the window's core calls on besides its view: the restore, the repair
// and the reading of a dropped file. Tests put in ones that fail or wait.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "DroppedFile.h"
#include "DroppedFileLoad.h"
#include "Repair.h"
#include "RestoreText.h"

namespace kotonami {

struct WindowServices {
  std::function<std::string(std::string_view text, bool HalfWidthExclusive)> restoreText =
      RestoreText;
  // The repair in context: the whole text back in UTF-8.
  std::function<std::string(std::string_view text)> repairText = [](std::string_view text) {
    return repair::RepairText(text).text;
  };
  DroppedFileLoad::Reader readDroppedFile = [](const std::filesystem::path& path) {
    return ReadDroppedFile(path);
  };
};

}  // namespace kotonami
