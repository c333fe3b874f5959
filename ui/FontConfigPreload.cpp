#include "FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace kotonami {

// FcInit loads the default configuration and the font caches; Qt's font
// database then finds them loaded (fontconfig publishes them atomically).
FontConfigPreload::FontConfigPreload() : thread_([] { FcInit(); }) {}

FontConfigPreload::~FontConfigPreload() { Wait(); }

void FontConfigPreload::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace kotonami
