// The main window on Windows, on the Windows API itself: a text box holding
// Shift_JIS text, "OK" to restore it in place, "クリア" to empty it and "終了"
// to end the program. A file dropped anywhere on the window loads its text
// into the box, read on a thread of its own; nothing is restored until "OK".
// "前後を残して修復" in the box's context menu (Ctrl+R) repairs the whole text
// in place instead, keeping everything around the damage. Each command that
// replaces the text is one edit that Ctrl+Z takes back.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "DroppedFile.h"
#include "DroppedFileLoad.h"
#include "EditHistory.h"
#include "WindowServices.h"

namespace kotonami {

// Names the program in its error boxes.
inline constexpr wchar_t ApplicationTitle[] = L"Fumiroku";

class TForm1 {
 public:
  // Registers the window class, builds the window and its controls from the
  // stored layout and runs FormCreate. The window is not shown yet.
  explicit TForm1(HINSTANCE instance, WindowServices services = {});
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }

  // The content of Memo1 as Shift_JIS bytes. A text that was set and not
  // edited since comes back byte for byte.
  std::string MemoText() const;
  // Replaces the whole content as one edit, which Ctrl+Z takes back and
  // Ctrl+Shift+Z or Ctrl+Y makes again.
  void SetMemoText(std::string_view bytes);
  // Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y, wherever the focus is in the window.
  void Undo();
  void Redo();

  // Whether a dropped file is being read.
  bool IsLoading() const { return load_.has_value(); }

  void FormCreate();
  void Button1Click();  // "OK"
  void Button2Click();  // "終了"
  void Button3Click();  // "クリア"
  void Action1Execute();  // "前後を残して修復", in Memo1's context menu and on Ctrl+R
  // Memo1's context menu: the control's own commands, then Action1's.
  HMENU CreateMemo1Menu() const;
  // Shows it at `where`, a WM_CONTEXTMENU's place (-1 for the keyboard's).
  void ShowMemo1Menu(LPARAM where);
  void WMDropFiles(HDROP drop);

  // Tab between the controls, Enter on a button, Ctrl+Q, Ctrl+R, Ctrl+Z,
  // Ctrl+Y and Ctrl+Shift+Z: true when the message was handled so.
  bool TranslateKeys(MSG& message);

  // The controls, in their declared order.
  HWND Memo1 = nullptr;
  HWND Button1 = nullptr;
  HWND Button2 = nullptr;
  HWND CheckBox1 = nullptr;
  HWND Button3 = nullptr;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);
  static LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR form);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Command(int control);
  // Replaces Memo1's text, as shown, as one edit.
  void ReplaceMemo1(const std::wstring& text);
  // Starts loading the text of a dropped file into Memo1.
  void LoadDroppedFile(const std::filesystem::path& path);
  void FinishLoad();
  // Ends the loading state; a load still running is given up on.
  void EndLoad();
  void ShowLoading(bool loading);
  void ShowBusyCursor() const;
  void CreateControls();
  void UseDpi(UINT dpi);
  void PlaceControls(int clientWidth, int clientHeight);
  // Says, in an error box, that the dropped file being loaded is past the limit.
  void ShowTooLarge();
  int Scaled(int pixelsAt96Dpi) const;

  WindowServices services_;
  HWND handle_ = nullptr;
  HWND toolTips_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::optional<EditHistory> history_;  // Memo1's, once it exists
  std::optional<DroppedFileLoad> load_;
  unsigned loadNumber_ = 0;  // tells the load's own message from an earlier one's
  std::wstring loadingName_;  // the file name of the load, for the user to read
  bool loadingShown_ = false;
};

// Shows the message in an error box captioned with the application title.
void ShowError(HWND owner, const char* message);

// Runs the program's start-up and message loop. An exception that escapes
// them is shown like any other; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun);

}  // namespace kotonami
