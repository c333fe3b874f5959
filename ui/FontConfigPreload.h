// Reads fontconfig's configuration on a second core while the application
// connects to the display.
//
// Fontconfig parses its whole configuration (some sixty files under
// /etc/fonts) the first time any program asks it for a font. A bare window
// never does; this window does as soon as the form sets its font, and would
// wait those milliseconds on its way to the screen. Started before the
// application object, the parse overlaps the display connection, which
// does not touch fonts.
#pragma once

#include <thread>

namespace kotonami {

class FontConfigPreload {
 public:
  FontConfigPreload();
  ~FontConfigPreload();
  FontConfigPreload(const FontConfigPreload&) = delete;
  FontConfigPreload& operator=(const FontConfigPreload&) = delete;

  // Returns once the configuration is loaded. Call it before the first font
  // is asked for: a request that came while the parse runs would parse it a
  // second time rather than wait.
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace kotonami
