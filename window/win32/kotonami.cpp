// Program entry: builds the main window, shows it and runs the message loop
// until the window closes. The exit code is 0, also after an error. A file
// named on the command line (dropped on the program, or opened with it) loads
// as a dropped one would.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>

#include "Kotonami1.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  return kotonami::RunProgram([instance, show] {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    kotonami::TForm1 Form1(instance);
    ShowWindow(Form1.Handle(), show);
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments != nullptr && count > 1) Form1.OpenFile(std::filesystem::path(arguments[1]));
    LocalFree(arguments);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (Form1.TranslateKeys(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
}
