#include "Kotonami1.h"

#include <commctrl.h>
#include <richedit.h>  // EM_REDO, which the text box takes too
#include <shellapi.h>
#include <windowsx.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "AxisPlacement.h"
#include "Cp932Text.h"
#include "EditText.h"
#include "MemoClipboard.h"
#include "WideText.h"

namespace kotonami {

using window::Command;
using window::Control;
using window::ControlKind;
using window::Form1Layout;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";

// Posted to the window when a load has its result; the number of the load
// comes with it.
constexpr UINT kLoadFinished = WM_APP + 1;

// The hint balloon's one tool, and the tool of Action1's hint beside its
// menu item.
constexpr UINT_PTR kHintTool = 1;
constexpr UINT_PTR kMenuHintTool = 2;

// Each control's id is this plus its place in the stored layout.
constexpr int kFirstControlId = 101;

// The commands of Memo1's context menu: the control's own, as its own menu
// has them, then "前後を残して修復" (also Ctrl+R).
enum MenuCommand : int {
  kUndo = 201,
  kCut,
  kCopy,
  kPaste,
  kDelete,
  kSelectAll,
  kAction1,
  kRedo,
};

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The EDIT or BUTTON class and style of each kind of control.
const wchar_t* ClassOf(ControlKind kind) { return kind == ControlKind::Memo ? WC_EDITW : WC_BUTTONW; }

DWORD StyleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Memo:
      return kChild | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
             ES_NOHIDESEL;
    case ControlKind::Button:
      return kChild | BS_PUSHBUTTON;
    case ControlKind::CheckBox:
      return kChild | BS_AUTOCHECKBOX;
  }
  return kChild;
}

// Whether the message is input that may change the text box's text.
bool IsInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case EM_REPLACESEL:
      return true;
    default:
      return false;
  }
}

// Backspace right after a character shown with a form selector takes the
// character and its selector together: taking the selector alone would change
// the character's bytes and nothing to see.
void SelectCharacterWithSelectorBefore(HWND memo, const std::wstring& text) {
  DWORD start = 0, end = 0;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != end || start < 2 || start > text.size()) return;
  if (IsCp932FormSelector(static_cast<char16_t>(text[start - 1]))) {
    SendMessageW(memo, EM_SETSEL, start - 2, start);
  }
}

void RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;  // replaced once the form exists
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("cannot register the window class");
  }
}

// Whether the message is a key or a mouse button pressed.
bool IsPress(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

UINT MemoBytesClipboardFormat() {
  static const UINT format =
      RegisterClipboardFormatW(windows::Widen(window::MemoBytesFormat).c_str());
  return format;
}

// Hands `size` bytes to the clipboard under `format`; the clipboard owns them then.
void SetClipboardBytes(UINT format, const void* bytes, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return;
  std::memcpy(GlobalLock(memory), bytes, size);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) == nullptr) GlobalFree(memory);
}

// The clipboard's data of `format` up to its first NUL unit, if it has any.
template <typename Unit>
std::optional<std::basic_string<Unit>> ClipboardUnits(UINT format) {
  HANDLE memory = GetClipboardData(format);
  if (memory == nullptr) return std::nullopt;
  const auto* units = static_cast<const Unit*>(GlobalLock(memory));
  if (units == nullptr) return std::nullopt;
  const std::size_t capacity = GlobalSize(memory) / sizeof(Unit);
  std::size_t length = 0;
  while (length < capacity && units[length] != 0) ++length;
  std::basic_string<Unit> text(units, length);
  GlobalUnlock(memory);
  return text;
}

void ShowMessageBox(HWND owner, std::string_view message, UINT icon) {
  MessageBoxW(owner, windows::Widen(message).c_str(),
              windows::Widen(window::ApplicationTitle).c_str(), MB_OK | icon);
}

}  // namespace

void ShowError(HWND owner, std::string_view message) {
  ShowMessageBox(owner, message, MB_ICONERROR);
}

int RunProgram(const std::function<void()>& startAndRun) {
  return window::RunProgram(startAndRun,
                            [](std::string_view message) { ShowError(nullptr, message); });
}

// The text box takes Enter as a line break but leaves Tab to move the focus;
// its undo is the form's history, Ctrl+Z there included.
LRESULT CALLBACK TForm1::MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR form) {
  auto& self = *reinterpret_cast<TForm1*>(form);
  // An exception must not cross the system's code: it is shown, and the
  // window keeps running.
  try {
    switch (message) {
      case WM_CONTEXTMENU:
        self.ShowMemo1Menu(lParam);
        return 0;
      case WM_UNDO:
      case EM_UNDO:
        self.core_.Execute(Command::Undo);
        return TRUE;
      case EM_REDO:
        self.core_.Execute(Command::Redo);
        return TRUE;
      case EM_CANUNDO:
        return self.history_->CanUndo() && !self.IsLoading();
      case WM_CHAR:
        if (wParam == VK_BACK) SelectCharacterWithSelectorBefore(memo, self.history_->Text());
        break;
      case WM_COPY:
        self.CopyMemoSelection();
        return 0;
      case WM_CUT:  // copied as WM_COPY is, then cleared
        if (!self.CopyMemoSelection()) return 0;
        message = WM_CLEAR;
        break;
      case WM_PASTE:
        if (const std::optional<std::wstring> text = self.ClipboardTextToPaste()) {
          self.history_->BeforeInput();
          return DefSubclassProc(memo, EM_REPLACESEL, TRUE,
                                 reinterpret_cast<LPARAM>(text->c_str()));
        }
        break;
      default:
        break;
    }
    if (IsInput(message)) self.history_->BeforeInput();
  } catch (const std::exception& error) {
    kotonami::ShowError(self.handle_, error.what());
    return 0;
  }
  const LRESULT result = DefSubclassProc(memo, message, wParam, lParam);
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
      return result & ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    }
  }
  return result;
}

TForm1::TForm1(HINSTANCE instance, WindowServices services)
    : core_(*this, std::move(services)) {
  RegisterWindowClass(instance);
  handle_ = CreateWindowExW(0, kClassName, windows::Widen(Form1Layout.caption).c_str(),
                            kWindowStyle, Form1Layout.position.x, Form1Layout.position.y,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (handle_ == nullptr) throw std::runtime_error("cannot create the window");
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProcedure));
  CreateControls();
  UseDpi(GetDpiForWindow(handle_));
  // The stored client size at the window's resolution, the frame around it.
  RECT outer{0, 0, Scaled(Form1Layout.clientSize.width), Scaled(Form1Layout.clientSize.height)};
  AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, 0, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  FormCreate();
}

TForm1::~TForm1() {
  if (IsWindow(handle_)) DestroyWindow(handle_);
  if (font_ != nullptr) DeleteObject(font_);
}

// The controls as the stored layout names them, created in tab order, each
// with its hint.
void TForm1::CreateControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
  toolTips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                              0, handle_, nullptr, instance, nullptr);
  SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 400);
  hintTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                             handle_, nullptr, instance, nullptr);
  TTTOOLINFOW hint{};
  hint.cbSize = sizeof hint;
  hint.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  hint.hwnd = handle_;
  hint.uId = kHintTool;
  hint.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(hintTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&hint));
  TTTOOLINFOW menuHint = hint;
  menuHint.uId = kMenuHintTool;
  std::wstring menuHintText = windows::Widen(window::tooltips::Action1);
  menuHint.lpszText = menuHintText.data();  // the tips keep a copy
  SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&menuHint));
  for (std::size_t i = 0; i < window::Form1ControlCount; ++i) {
    const window::ControlLayout& layout = window::Form1Controls[i];
    HWND control = CreateWindowExW(
        0, ClassOf(layout.kind), windows::Widen(layout.caption).c_str(), StyleOf(layout.kind), 0,
        0, 0, 0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
        instance, nullptr);
    if (control == nullptr) throw std::runtime_error("cannot create the window's controls");
    controls_[i] = control;
    if (layout.toolTip != nullptr) {
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = handle_;
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      std::wstring text = windows::Widen(layout.toolTip);
      tool.lpszText = text.data();  // the tool tips keep a copy
      SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  Memo1 = ControlHandle(Control::Memo1);
  Button1 = ControlHandle(Control::Button1);
  Button2 = ControlHandle(Control::Button2);
  CheckBox1 = ControlHandle(Control::CheckBox1);
  Button3 = ControlHandle(Control::Button3);
  memoBox_.edit = Memo1;
  history_.emplace(memoBox_);
  SetWindowSubclass(Memo1, MemoProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  // The text box sets no limit on its text's length.
  SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);
}

HWND TForm1::ControlHandle(Control control) const {
  return controls_[static_cast<std::size_t>(control)];
}

int TForm1::Scaled(int pixelsAt96Dpi) const {
  return MulDiv(pixelsAt96Dpi, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

// The form's font at the window's resolution, in Shift_JIS's character set.
void TForm1::UseDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT font = CreateFontW(-Scaled(Form1Layout.fontPixelHeight), 0, 0, 0, FW_NORMAL, FALSE,
                           FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           windows::Widen(Form1Layout.fontFace).c_str());
  for (HWND control : controls_) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // The tips too: the system's tip font may lack Japanese (a fresh Wine
  // prefix shows boxes).
  for (HWND tips : {toolTips_, hintTip_}) {
    SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  SendMessageW(hintTip_, TTM_SETMAXTIPWIDTH, 0, Scaled(280));
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

// Each control keeps its stored distances, scaled to the window's
// resolution, from the edges it is anchored to.
void TForm1::PlaceControls(int clientWidth, int clientHeight) {
  using namespace window;
  for (std::size_t i = 0; i < Form1ControlCount; ++i) {
    const Rect& place = Form1Controls[i].place;
    const unsigned anchors = Form1Controls[i].anchors;
    const Span x = PlaceOnAxis(anchors & AnchorLeft, anchors & AnchorRight, Scaled(place.left),
                               Scaled(Form1Layout.clientSize.width - place.right()),
                               Scaled(place.width), clientWidth);
    const Span y = PlaceOnAxis(anchors & AnchorTop, anchors & AnchorBottom, Scaled(place.top),
                               Scaled(Form1Layout.clientSize.height - place.bottom()),
                               Scaled(place.height), clientHeight);
    MoveWindow(controls_[i], x.start, y.start, x.length, y.length, TRUE);
  }
}

std::wstring TForm1::MemoBox::Text() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

EditSelection TForm1::MemoBox::Selection() const {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

void TForm1::MemoBox::Show(const std::wstring& text, EditSelection selection) {
  SetWindowTextW(edit, text.c_str());
  SendMessageW(edit, EM_SETSEL, selection.start, selection.end);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::u16string TForm1::MemoShown() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Memo1)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(Memo1, text.data(),
                                                      static_cast<int>(text.size()))));
  return FromEditLines(text);
}

void TForm1::ReplaceMemo(std::u16string_view shown) { history_->Replace(ToEditLines(shown)); }

void TForm1::UndoMemo() { history_->Undo(); }

void TForm1::RedoMemo() { history_->Redo(); }

bool TForm1::IsChecked(Control checkBox) const {
  return SendMessageW(ControlHandle(checkBox), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::SetMemoReadOnly(bool readOnly) {
  SendMessageW(Memo1, EM_SETREADONLY, readOnly, 0);
}

// A control that goes grey gives the focus to the text box: Windows would
// leave it nowhere.
void TForm1::EnableControl(Control control, bool enabled) {
  HWND handle = ControlHandle(control);
  if (!enabled && GetFocus() == handle) SetFocus(Memo1);
  EnableWindow(handle, enabled);
}

void TForm1::SetTitle(std::string_view utf8) {
  SetWindowTextW(handle_, windows::Widen(utf8).c_str());
}

void TForm1::ShowBusyCursor(bool busy) {
  busy_ = busy;
  SetCursorAtOnce();
}

// The cursor changes at once where the pointer is over the window, not only
// once it moves.
void TForm1::SetCursorAtOnce() const {
  POINT at{};
  if (!GetCursorPos(&at)) return;
  const HWND under = WindowFromPoint(at);
  if (under != handle_ && !IsChild(handle_, under)) return;
  const auto hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

void TForm1::ShowError(std::string_view utf8) { kotonami::ShowError(handle_, utf8); }

void TForm1::ShowWarning(std::string_view utf8) { ShowMessageBox(handle_, utf8, MB_ICONWARNING); }

// The balloon's stem points into the box near its top left corner.
void TForm1::ShowHint(std::string_view utf8) {
  hintText_ = windows::Widen(utf8);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = handle_;
  tool.uId = kHintTool;
  tool.lpszText = hintText_.data();  // the tips keep a copy
  SendMessageW(hintTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  RECT box{};
  GetWindowRect(Memo1, &box);
  const int x = box.left + Scaled(24);
  const int y = box.top + Scaled(12);
  SendMessageW(hintTip_, TTM_TRACKPOSITION, 0,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  SendMessageW(hintTip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::HideHint() {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = handle_;
  tool.uId = kHintTool;
  SendMessageW(hintTip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  hintText_.clear();
}

std::wstring TForm1::ShownHint() const { return hintText_; }

bool TForm1::CopyMemoSelection() const {
  DWORD start = 0, end = 0;
  SendMessageW(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = memoBox_.Text();
  if (start >= end || end > text.size()) return false;
  const window::CopiedText copied =
      window::CopyFromMemo(FromEditLines(std::wstring_view(text).substr(start, end - start)));
  const std::wstring plain = ToEditLines(copied.plain);
  if (!OpenClipboard(handle_)) return false;
  EmptyClipboard();
  SetClipboardBytes(CF_UNICODETEXT, plain.c_str(), (plain.size() + 1) * sizeof(wchar_t));
  SetClipboardBytes(MemoBytesClipboardFormat(), copied.bytes.c_str(), copied.bytes.size() + 1);
  CloseClipboard();
  return true;
}

std::optional<std::wstring> TForm1::ClipboardTextToPaste() const {
  if (!IsClipboardFormatAvailable(MemoBytesClipboardFormat()) ||
      !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(handle_)) {
    return std::nullopt;
  }
  const std::optional<std::wstring> plain = ClipboardUnits<wchar_t>(CF_UNICODETEXT);
  const std::optional<std::string> bytes = ClipboardUnits<char>(MemoBytesClipboardFormat());
  CloseClipboard();
  if (!plain) return std::nullopt;
  return ToEditLines(window::PasteIntoMemo(FromEditLines(*plain), bytes));
}

void TForm1::Close() { SendMessageW(handle_, WM_CLOSE, 0, 0); }

void TForm1::PostLoadFinished(unsigned number) {
  PostMessageW(handle_, kLoadFinished, number, 0);
}

void TForm1::FormCreate() { DragAcceptFiles(handle_, TRUE); }

HMENU TForm1::CreateMemo1Menu() const {
  DWORD start = 0, end = 0;
  SendMessageW(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(Memo1));
  const std::wstring repair =
      windows::Widen(window::Action1Caption) + L"(&R)\tCtrl+R";
  const struct {
    int command;
    const wchar_t* caption;
    bool enabled;
  } items[] = {
      {kUndo, L"元に戻す(&U)\tCtrl+Z", SendMessageW(Memo1, EM_CANUNDO, 0, 0) != 0},
      // &R is the repair's: redo takes the letter of its key.
      {kRedo, L"やり直し(&Y)\tCtrl+Y", history_->CanRedo() && !IsLoading()},
      {0, nullptr, false},
      {kCut, L"切り取り(&T)\tCtrl+X", selected},
      {kCopy, L"コピー(&C)\tCtrl+C", selected},
      {kPaste, L"貼り付け(&P)\tCtrl+V", IsClipboardFormatAvailable(CF_UNICODETEXT) != 0},
      {kDelete, L"削除(&D)\tDel", selected},
      {0, nullptr, false},
      {kSelectAll, L"すべて選択(&A)\tCtrl+A", length > 0 && !(start == 0 && end == length)},
      {0, nullptr, false},
      {kAction1, repair.c_str(), true},
  };
  HMENU menu = CreatePopupMenu();
  for (const auto& item : items) {
    const UINT flags =
        item.caption == nullptr ? MF_SEPARATOR : MF_STRING | (item.enabled ? 0 : MF_GRAYED);
    AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.command), item.caption);
  }
  return menu;
}

void TForm1::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = handle_;
  tool.uId = kMenuHintTool;
  const bool onAction1 = menu != nullptr && item == kAction1 && (flags & MF_POPUP) == 0;
  if (!onAction1) {
    if (menuHintShown_) {
      SendMessageW(toolTips_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
    menuHintShown_ = false;
    return;
  }
  // To the right of the item; where the menu is not on show, at the pointer.
  POINT at{};
  GetCursorPos(&at);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    RECT place{};
    if (GetMenuItemID(menu, i) == kAction1 && GetMenuItemRect(nullptr, menu, i, &place)) {
      at = {place.right, place.top};
    }
  }
  SendMessageW(toolTips_, TTM_TRACKPOSITION, 0,
               MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
  SendMessageW(toolTips_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  menuHintShown_ = true;
}

// At the mouse, or at the caret for the menu key and Shift+F10. The chosen
// command comes to the form as WM_COMMAND.
void TForm1::ShowMemo1Menu(LPARAM where) {
  POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (where == -1) {
    GetCaretPos(&at);
    ClientToScreen(Memo1, &at);
  }
  SetFocus(Memo1);
  HMENU menu = CreateMemo1Menu();
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, handle_,
                 nullptr);
  DestroyMenu(menu);
}

void TForm1::WMDropFiles(HDROP drop) {
  // The whole path of the first file, however long; further files are ignored.
  std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  DragFinish(drop);
  if (!path.empty()) core_.WMDropFiles(std::filesystem::path(path));
}

void TForm1::Command(int id) {
  switch (id) {
    case kFirstControlId + static_cast<int>(Control::Button1): core_.Execute(Command::Restore); break;
    case kFirstControlId + static_cast<int>(Control::Button2): core_.Execute(Command::Close); break;
    case kFirstControlId + static_cast<int>(Control::Button3): core_.Execute(Command::Clear); break;
    case kAction1: core_.Execute(Command::Repair); break;
    case kUndo: SendMessageW(Memo1, WM_UNDO, 0, 0); break;
    case kRedo: core_.Execute(Command::Redo); break;
    case kCut: SendMessageW(Memo1, WM_CUT, 0, 0); break;
    case kCopy: SendMessageW(Memo1, WM_COPY, 0, 0); break;
    case kPaste: SendMessageW(Memo1, WM_PASTE, 0, 0); break;
    case kDelete: SendMessageW(Memo1, WM_CLEAR, 0, 0); break;
    case kSelectAll: SendMessageW(Memo1, EM_SETSEL, 0, -1); break;
    default: break;  // no button is the default or cancel button
  }
}

bool TForm1::TranslateKeys(MSG& message) {
  if (IsPress(message.message)) core_.UserInput();
  const bool control = message.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 &&
                       GetKeyState(VK_MENU) >= 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  for (const window::KeyBinding& key : window::Form1Keys) {
    if (!control || message.wParam != static_cast<WPARAM>(key.letter) || shift != key.shift) {
      continue;
    }
    // Undo and redo through the text box's own messages, the repair through
    // the form's, where an error is shown and survived, wherever the focus is.
    switch (key.command) {
      case Command::Undo: SendMessageW(Memo1, WM_UNDO, 0, 0); break;
      case Command::Redo: SendMessageW(Memo1, EM_REDO, 0, 0); break;
      case Command::Repair: SendMessageW(handle_, WM_COMMAND, kAction1, 0); break;
      default: core_.Execute(key.command); break;
    }
    return true;
  }
  return IsDialogMessageW(handle_, &message) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // An exception must not cross the system's code: it is shown, and the
  // window keeps running.
  try {
    return form->OnMessage(message, wParam, lParam);
  } catch (const std::exception& error) {
    kotonami::ShowError(window, error.what());
  } catch (...) {
    kotonami::ShowError(window, "unknown error");
  }
  return 0;
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == Memo1 && HIWORD(wParam) == EN_CHANGE) {
        history_->Changed();
      } else if (HIWORD(wParam) == BN_CLICKED) {  // a menu's commands too (0)
        Command(LOWORD(wParam));
      }
      return 0;
    case WM_DROPFILES:
      WMDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_MENUSELECT:
      OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      return 0;
    case kLoadFinished:
      core_.LoadFinished(static_cast<unsigned>(wParam));
      return 0;
    case WM_SETCURSOR:
      if (busy_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      return DefWindowProcW(handle_, message, wParam, lParam);
    case WM_SIZE:
      PlaceControls(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_DPICHANGED: {
      UseDpi(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CTLCOLORSTATIC:  // the check box on the form's colour
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(handle_, message, wParam, lParam);
  }
}

}  // namespace kotonami
