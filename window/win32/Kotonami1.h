// The main window on the Windows API itself: the view of the window's core.
// It builds the controls from the stored layout at the window's resolution,
// keeps the text box's undo history (the EDIT control's own remembers one
// edit only), and turns the system's messages (commands, keys, drops, the
// context menu) into the core's commands; the core decides what they do.
#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "EditHistory.h"
#include "StoredLayout.h"
#include "WindowCore.h"
#include "WindowServices.h"
#include "WindowView.h"

namespace kotonami {

class TForm1 : private window::WindowView {
 public:
  // Registers the window class, builds the window and its controls from the
  // stored layout and runs FormCreate. The window is not shown yet.
  explicit TForm1(HINSTANCE instance, WindowServices services = {});
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }

  // The content of Memo1 as Shift_JIS bytes. A text that was set and not
  // edited since comes back byte for byte.
  std::string MemoText() const { return core_.MemoText(); }
  // Replaces the whole content as one edit, which Ctrl+Z takes back and
  // Ctrl+Shift+Z or Ctrl+Y makes again.
  void SetMemoText(std::string_view bytes) { core_.SetMemoText(bytes); }

  // Whether a dropped file is being read.
  bool IsLoading() const { return core_.IsLoading(); }

  // Loads a file named on the command line (a file dropped on the program,
  // or opened with it) as a dropped one.
  void OpenFile(const std::filesystem::path& path) { core_.WMDropFiles(path); }

  // The hint balloon over the box, when it shows: its text; empty otherwise.
  std::wstring ShownHint() const;

  // Memo1's context menu: the control's own commands, then Action1's.
  HMENU CreateMemo1Menu() const;
  // Whether Action1's hint shows beside its menu item, which is selected.
  bool MenuHintShown() const { return menuHintShown_; }

  // Tab between the controls, Enter on a button and the window's keys: true
  // when the message was handled so. Every key and button press also tells
  // the core, before it is handled, so that a hint shown goes.
  bool TranslateKeys(MSG& message);

  // The controls, in their declared order.
  HWND Memo1 = nullptr;
  HWND Button1 = nullptr;
  HWND Button2 = nullptr;
  HWND CheckBox1 = nullptr;
  HWND Button3 = nullptr;

 private:
  // The text box's text with CR LF line breaks, and its steps through the
  // form's own history.
  std::u16string MemoShown() const override;
  void ReplaceMemo(std::u16string_view shown) override;
  void UndoMemo() override;
  void RedoMemo() override;

  // The controls' state and the window's look, by their messages.
  bool IsChecked(window::Control checkBox) const override;
  void SetMemoReadOnly(bool readOnly) override;
  void EnableControl(window::Control control, bool enabled) override;
  void SetTitle(std::string_view utf8) override;
  // The busy cursor comes from WM_SETCURSOR while it is on.
  void ShowBusyCursor(bool busy) override;

  // Message boxes, WM_CLOSE, and the load's word as a posted message.
  void ShowError(std::string_view utf8) override;
  void ShowWarning(std::string_view utf8) override;
  // A tracking balloon of the window's own, in the window's font (the EDIT
  // control's own balloon comes in the system's font).
  void ShowHint(std::string_view utf8) override;
  void HideHint() override;
  void Close() override;
  void PostLoadFinished(unsigned number) override;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);
  static LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR form);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void FormCreate();
  void Command(int id);
  // Shows the menu at `where`, a WM_CONTEXTMENU's place (-1 for the keyboard's).
  void ShowMemo1Menu(LPARAM where);
  // Action1's hint beside its item while the item is selected in `menu`; a
  // menu has no tips of its own.
  void OnMenuSelect(UINT item, UINT flags, HMENU menu);
  // Hands the first dropped file to the core and releases the drop.
  void WMDropFiles(HDROP drop);
  void SetCursorAtOnce() const;
  // Copies the box's selection out: plain text without form selectors, and
  // the bytes in the program's own format. False when nothing is selected.
  bool CopyMemoSelection() const;
  // What a paste inserts, in the control's lines: the bytes of the program's
  // own format where they came with the plain text, else the plain text.
  std::optional<std::wstring> ClipboardTextToPaste() const;
  void CreateControls();
  void UseDpi(UINT dpi);
  void PlaceControls(int clientWidth, int clientHeight);
  int Scaled(int pixelsAt96Dpi) const;
  HWND ControlHandle(window::Control control) const;

  // Memo1 as the undo history sees it.
  class MemoBox final : public EditBox {
   public:
    HWND edit = nullptr;
    std::wstring Text() const override;
    EditSelection Selection() const override;
    void Show(const std::wstring& text, EditSelection selection) override;
  };

  HWND handle_ = nullptr;
  HWND toolTips_ = nullptr;
  HWND hintTip_ = nullptr;
  std::wstring hintText_;  // while the balloon shows
  bool menuHintShown_ = false;
  std::array<HWND, window::Form1ControlCount> controls_{};
  HFONT font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  MemoBox memoBox_;
  std::optional<EditHistory> history_;  // Memo1's, once it exists
  bool busy_ = false;                   // the busy cursor shows over the window
  // Last, so that it goes first: a load's word never finds the view half gone.
  window::WindowCore core_;
};

// Shows the message (UTF-8) in an error box captioned with the application
// title.
void ShowError(HWND owner, std::string_view message);

// Runs the program's start-up and message loop. An exception that escapes
// them is shown like any other; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun);

}  // namespace kotonami
