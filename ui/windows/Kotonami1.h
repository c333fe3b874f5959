// The main window on Windows, on the Windows API itself: a text box holding
// Shift_JIS text, "OK" to restore it in place, "クリア" to empty it and "終了"
// to end the program. A file dropped anywhere on the window loads its text
// into the box; nothing is restored until "OK".
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kotonami {

// Names the program in its error boxes.
inline constexpr wchar_t ApplicationTitle[] = L"Fumiroku";

class TForm1 {
 public:
  // Registers the window class, builds the window and its controls from the
  // stored layout and runs FormCreate. The window is not shown yet.
  explicit TForm1(HINSTANCE instance);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }

  // The content of Memo1 as Shift_JIS bytes. A text that was set and not
  // edited since comes back byte for byte.
  std::string MemoText() const;
  // Replaces the content as one edit, which Ctrl+Z takes back.
  void SetMemoText(std::string_view bytes);

  void FormCreate();
  void Button1Click();  // "OK"
  void Button2Click();  // "終了"
  void Button3Click();  // "クリア"
  void WMDropFiles(HDROP drop);

  // Tab between the controls, Enter on a button, Ctrl+Q: true when the
  // message was handled so.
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
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Command(int control);
  void CreateControls();
  void UseDpi(UINT dpi);
  void PlaceControls(int clientWidth, int clientHeight);
  // Says, in an error box, that the dropped file `name` is past the limit.
  void ShowTooLarge(const std::wstring& name);
  int Scaled(int pixelsAt96Dpi) const;

  HWND handle_ = nullptr;
  HWND toolTips_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
};

// Shows the message in an error box captioned with the application title.
void ShowError(HWND owner, const char* message);

}  // namespace kotonami
