#include "Kotonami1.h"

#include <commctrl.h>
#include <richedit.h>  // EM_REDO, which the text box takes too
#include <shellapi.h>
#include <windowsx.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "AxisPlacement.h"
#include "Cp932Text.h"
#include "EditText.h"
#include "ToolTips.h"
#include "WideText.h"

namespace kotonami {
namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr wchar_t kCaption[] = L"Fumiroku Ver 1.00 Rev 1.00112119";
constexpr wchar_t kFontFace[] = L"ＭＳ Ｐゴシック";
constexpr int kFontHeight = 12;  // characters 12 pixels high at 96 dpi
constexpr POINT kStoredPosition{213, 120};
constexpr SIZE kStoredClientSize{309, 190};  // at 96 dpi

// A drop waits this long for its file before the window shows that it is
// loading; most files are read by then, and the window never flickers.
constexpr std::chrono::milliseconds kQuickLoad(50);
// Posted by a load's thread when its result is there; the number of the load
// comes with it.
constexpr UINT kLoadFinished = WM_APP + 1;
constexpr std::size_t kMebibyte = 1024 * 1024;

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// The stored layout, at 96 dpi, in tab order: Memo1, "OK", "終了",
// "半角排他モード", "クリア".
struct ControlLayout {
  int id;
  const wchar_t* className;
  DWORD style;
  const wchar_t* caption;
  RECT place;  // left, top, right, bottom in the client area
  unsigned anchors;
  const char* toolTip;  // UTF-8
};

enum ControlId : int { kMemo1 = 101, kButton1, kButton2, kCheckBox1, kButton3 };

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

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const ControlLayout kControls[] = {
    {kMemo1, WC_EDITW,
     kChild | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
     L"", {0, 0, 306, 161}, kLeft | kTop | kRight | kBottom, nullptr},
    {kButton1, WC_BUTTONW, kChild | BS_PUSHBUTTON, L"OK", {106, 165, 165, 190}, kRight | kBottom,
     tooltips::Button1},
    {kButton2, WC_BUTTONW, kChild | BS_PUSHBUTTON, L"終了", {250, 165, 309, 190},
     kRight | kBottom, tooltips::Button2},
    {kCheckBox1, WC_BUTTONW, kChild | BS_AUTOCHECKBOX, L"半角排他モード", {0, 170, 97, 187},
     kLeft | kBottom, tooltips::CheckBox1},
    {kButton3, WC_BUTTONW, kChild | BS_PUSHBUTTON, L"クリア", {178, 165, 237, 190},
     kRight | kBottom, tooltips::Button3},
};

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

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

}  // namespace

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
        self.Undo();
        return TRUE;
      case EM_REDO:
        self.Redo();
        return TRUE;
      case EM_CANUNDO:
        return self.history_->CanUndo() && !self.IsLoading();
      case WM_CHAR:
        if (wParam == VK_BACK) SelectCharacterWithSelectorBefore(memo, self.history_->Text());
        break;
      default:
        break;
    }
    if (IsInput(message)) self.history_->BeforeInput();
  } catch (const std::exception& error) {
    ShowError(self.handle_, error.what());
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

namespace {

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

}  // namespace

void ShowError(HWND owner, const char* message) {
  MessageBoxW(owner, windows::Widen(message).c_str(), ApplicationTitle, MB_OK | MB_ICONERROR);
}

int RunProgram(const std::function<void()>& startAndRun) {
  try {
    startAndRun();
  } catch (const std::exception& error) {
    ShowError(nullptr, error.what());
  } catch (...) {
    ShowError(nullptr, "unknown error");
  }
  return 0;
}

TForm1::TForm1(HINSTANCE instance, WindowServices services) : services_(std::move(services)) {
  RegisterWindowClass(instance);
  handle_ = CreateWindowExW(0, kClassName, kCaption, kWindowStyle, kStoredPosition.x,
                            kStoredPosition.y, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                            instance, nullptr);
  if (handle_ == nullptr) throw std::runtime_error("cannot create the window");
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProcedure));
  CreateControls();
  UseDpi(GetDpiForWindow(handle_));
  // The stored client size at the window's resolution, the frame around it.
  RECT outer{0, 0, Scaled(kStoredClientSize.cx), Scaled(kStoredClientSize.cy)};
  AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, 0, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  FormCreate();
}

TForm1::~TForm1() {
  if (IsWindow(handle_)) DestroyWindow(handle_);
  if (font_ != nullptr) DeleteObject(font_);
}

void TForm1::CreateControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
  HWND* const controls[] = {&Memo1, &Button1, &Button2, &CheckBox1, &Button3};
  toolTips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                              0, handle_, nullptr, instance, nullptr);
  SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 400);
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ControlLayout& layout = kControls[i];
    HWND control = CreateWindowExW(
        0, layout.className, layout.caption, layout.style, 0, 0, 0, 0, handle_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), instance, nullptr);
    if (control == nullptr) throw std::runtime_error("cannot create the window's controls");
    *controls[i] = control;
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
  history_.emplace(Memo1);
  SetWindowSubclass(Memo1, MemoProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
  // The text box sets no limit on its text's length.
  SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);
}

int TForm1::Scaled(int pixelsAt96Dpi) const {
  return MulDiv(pixelsAt96Dpi, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

// The form's font at the window's resolution: "ＭＳ Ｐゴシック", 12 pixels at
// 96 dpi, in Shift_JIS's character set.
void TForm1::UseDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT font = CreateFontW(-Scaled(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontFace);
  for (HWND control : {Memo1, Button1, Button2, CheckBox1, Button3}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

// Each control keeps its stored distances, scaled to the window's
// resolution, from the edges it is anchored to.
void TForm1::PlaceControls(int clientWidth, int clientHeight) {
  HWND const controls[] = {Memo1, Button1, Button2, CheckBox1, Button3};
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const RECT& place = kControls[i].place;
    const unsigned anchors = kControls[i].anchors;
    const Span x = PlaceOnAxis(anchors & kLeft, anchors & kRight, Scaled(place.left),
                               Scaled(kStoredClientSize.cx - place.right),
                               Scaled(place.right - place.left), clientWidth);
    const Span y = PlaceOnAxis(anchors & kTop, anchors & kBottom, Scaled(place.top),
                               Scaled(kStoredClientSize.cy - place.bottom),
                               Scaled(place.bottom - place.top), clientHeight);
    MoveWindow(controls[i], x.start, y.start, x.length, y.length, TRUE);
  }
}

std::string TForm1::MemoText() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Memo1)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(Memo1, text.data(),
                                                      static_cast<int>(text.size()))));
  return FromEditText(text);
}

void TForm1::SetMemoText(std::string_view bytes) { ReplaceMemo1(ToEditText(bytes)); }

void TForm1::ReplaceMemo1(const std::wstring& text) { history_->Replace(text); }

// While a file loads the box is about to change: nothing is taken back or
// made again then.
void TForm1::Undo() {
  if (!IsLoading()) history_->Undo();
}

void TForm1::Redo() {
  if (!IsLoading()) history_->Redo();
}

void TForm1::FormCreate() { DragAcceptFiles(handle_, TRUE); }

void TForm1::Button1Click() {
  if (IsLoading()) return;  // the box is about to change
  const std::string text = MemoText();
  const bool HalfWidthExclusive = SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SetMemoText(services_.restoreText(text, HalfWidthExclusive));
}

void TForm1::Button2Click() { SendMessageW(handle_, WM_CLOSE, 0, 0); }

// While a file loads, "クリア" gives up on it and leaves the box as it was.
void TForm1::Button3Click() {
  if (IsLoading()) {
    EndLoad();
    return;
  }
  SetMemoText({});
}

// The repair reads the box's Shift_JIS bytes and gives back the whole text in
// UTF-8, which the box shows as it is: characters that Shift_JIS lacks (from
// an encoded word in UTF-8, say) show too. Its line breaks become the box's
// own CR LF, as a dropped file's do.
void TForm1::Action1Execute() {
  if (IsLoading()) return;  // the box is about to change
  const std::wstring repaired = windows::Widen(services_.repairText(MemoText()));
  std::wstring text;
  text.reserve(repaired.size() + repaired.size() / 16);
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    if (repaired[i] == L'\r' || repaired[i] == L'\n') {
      text += L"\r\n";
      if (repaired[i] == L'\r' && i + 1 < repaired.size() && repaired[i + 1] == L'\n') ++i;
    } else {
      text += repaired[i];
    }
  }
  ReplaceMemo1(text);
}

HMENU TForm1::CreateMemo1Menu() const {
  DWORD start = 0, end = 0;
  SendMessageW(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool selected = start != end;
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(Memo1));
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
      {kAction1, L"前後を残して修復(&R)\tCtrl+R", true},
  };
  HMENU menu = CreatePopupMenu();
  for (const auto& item : items) {
    const UINT flags =
        item.caption == nullptr ? MF_SEPARATOR : MF_STRING | (item.enabled ? 0 : MF_GRAYED);
    AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.command), item.caption);
  }
  return menu;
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
  if (!path.empty()) LoadDroppedFile(std::filesystem::path(path));
}

// The load's thread posts its number to the window when it is done; the
// window never waits for a load beyond the first moment.
void TForm1::LoadDroppedFile(const std::filesystem::path& path) {
  EndLoad();  // a new drop gives up on a load still running
  loadingName_ = path.filename().wstring();
  const unsigned number = ++loadNumber_;
  const HWND window = handle_;
  try {
    load_.emplace(path, services_.readDroppedFile,
                  [window, number] { PostMessageW(window, kLoadFinished, number, 0); });
  } catch (...) {
    SetMemoText({});  // no thread to read with: as for any failure once the path was taken
    return;
  }
  if (load_->Finished(kQuickLoad)) {
    FinishLoad();
    return;
  }
  ShowLoading(true);
}

void TForm1::FinishLoad() {
  const std::optional<DroppedFile> file = load_->TakeIfRead();
  EndLoad();
  HandOver(
      file, [this](std::string_view text) { SetMemoText(text); }, [this] { ShowTooLarge(); });
}

void TForm1::EndLoad() {
  if (!load_) return;
  load_.reset();
  ShowLoading(false);
}

// While a file loads, the title names it, the busy cursor shows over the
// window, and the box and "OK" wait: the box is about to change.
void TForm1::ShowLoading(bool loading) {
  if (loading == loadingShown_) return;
  loadingShown_ = loading;
  SendMessageW(Memo1, EM_SETREADONLY, loading, 0);
  if (loading && GetFocus() == Button1) SetFocus(Memo1);
  EnableWindow(Button1, !loading);
  const std::wstring title = loading ? kCaption + (L" - " + loadingName_ + L" を読み込み中…")
                                     : std::wstring(kCaption);
  SetWindowTextW(handle_, title.c_str());
  ShowBusyCursor();
}

// The cursor changes at once where the pointer is over the window, not only
// once it moves.
void TForm1::ShowBusyCursor() const {
  POINT at{};
  if (!GetCursorPos(&at)) return;
  const HWND under = WindowFromPoint(at);
  if (under != handle_ && !IsChild(handle_, under)) return;
  const auto hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

void TForm1::ShowTooLarge() {
  const std::wstring megabytes = std::to_wstring(MaxDroppedFileBytes / kMebibyte);
  const std::wstring text = L"「" + loadingName_ + L"」は大きすぎるため読み込めません。" +
                            L"読み込めるファイルは " + megabytes + L" MB までです。";
  MessageBoxW(handle_, text.c_str(), ApplicationTitle, MB_OK | MB_ICONWARNING);
}

void TForm1::Command(int control) {
  switch (control) {
    case kButton1: Button1Click(); break;
    case kButton2: Button2Click(); break;
    case kButton3: Button3Click(); break;
    case kAction1: Action1Execute(); break;
    case kUndo: SendMessageW(Memo1, WM_UNDO, 0, 0); break;
    case kRedo: Redo(); break;
    case kCut: SendMessageW(Memo1, WM_CUT, 0, 0); break;
    case kCopy: SendMessageW(Memo1, WM_COPY, 0, 0); break;
    case kPaste: SendMessageW(Memo1, WM_PASTE, 0, 0); break;
    case kDelete: SendMessageW(Memo1, WM_CLEAR, 0, 0); break;
    case kSelectAll: SendMessageW(Memo1, EM_SETSEL, 0, -1); break;
    default: break;  // no button is the default or cancel button
  }
}

bool TForm1::TranslateKeys(MSG& message) {
  const bool control = message.message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 &&
                       GetKeyState(VK_MENU) >= 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (control && message.wParam == 'Q') {
    Button2Click();
    return true;
  }
  // Through the text box's own messages, where an error is shown and
  // survived, wherever the focus is.
  if (control && (message.wParam == 'Z' || (message.wParam == 'Y' && !shift))) {
    const bool redo = message.wParam == 'Y' || shift;
    SendMessageW(Memo1, redo ? EM_REDO : WM_UNDO, 0, 0);
    return true;
  }
  // Through the form's own messages, where an error is shown and survived.
  if (control && message.wParam == 'R') {
    SendMessageW(handle_, WM_COMMAND, kAction1, 0);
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
    ShowError(window, error.what());
  } catch (...) {
    ShowError(window, "unknown error");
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
    case kLoadFinished:
      if (load_ && wParam == loadNumber_) FinishLoad();  // else one given up on
      return 0;
    case WM_SETCURSOR:
      if (loadingShown_ && LOWORD(lParam) == HTCLIENT) {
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
