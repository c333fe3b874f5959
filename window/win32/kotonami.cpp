// Program entry: builds the main window, shows it and runs the message loop
// until the window closes. The exit code is 0, also after an error.
#include <windows.h>

#include <commctrl.h>

#include "Kotonami1.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  return kotonami::RunProgram([instance, show] {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    kotonami::TForm1 Form1(instance);
    ShowWindow(Form1.Handle(), show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (Form1.TranslateKeys(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
}
