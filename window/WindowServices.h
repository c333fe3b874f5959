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
  // The repair in context: the whole text back in UTF-8. No notes are made:
  // the window shows none, and a text of damage would have one every few bytes.
  std::function<std::string(std::string_view text)> repairText = [](std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    repair::RepairTextStreamed(text, [&repaired](std::string_view block) { repaired += block; }, {});
    return repaired;
  };
  DroppedFileLoad::Reader readDroppedFile = [](const std::filesystem::path& path) {
    return ReadDroppedFile(path);
  };
};

}  // namespace kotonami
