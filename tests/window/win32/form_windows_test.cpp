// The Windows window in the test's own process, for what the view alone does
// (what the commands do is the core's, tested against a fake view): its undo
// history with commands as edits and typing as steps of its own, the box's
// menu, the look while a file loads and the word of a load's end posted to
// the window, the drop's path and a file named on the command line, the hint
// balloon after "OK" and the tips' font, copying out and pasting back, and
// errors in a box captioned "Fumiroku".
// Runs under Wine, whose null display driver gives the window its messages
// without an X server.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>  // EM_REDO
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "Kotonami1.h"

namespace kotonami {
namespace {

namespace fs = std::filesystem;
using testing::Hex;

constexpr wchar_t kTitle[] = L"Fumiroku Ver 1.00 Rev 1.00112119";
constexpr auto kWaitLimit = std::chrono::seconds(20);

// Closes the next message box the window shows, from a thread of its own
// (the box runs its own message loop on the window's thread), and keeps its
// caption and text.
class MessageBoxWatcher {
 public:
  MessageBoxWatcher() : thread_([this] { Watch(); }) {}
  ~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
  }

  bool Seen() const { return seen_; }
  std::wstring Caption() const {
    std::lock_guard lock(mutex_);
    return caption_;
  }
  std::wstring Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  static std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  void Watch() {
    constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box
    while (!stop_) {
      // The box is made first and given its texts after.
      HWND box = FindWindowW(L"#32770", nullptr);
      HWND text = box != nullptr ? GetDlgItem(box, kMessageTextId) : nullptr;
      if (text != nullptr && GetWindowTextLengthW(text) > 0) {
        {
          std::lock_guard lock(mutex_);
          caption_ = TextOf(box);
          text_ = TextOf(text);
        }
        seen_ = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> stop_ = false;
  std::atomic<bool> seen_ = false;
  mutable std::mutex mutex_;
  std::wstring caption_;
  std::wstring text_;
  std::thread thread_;
};

// A reader that waits until the test lets it go on, then loads `text`.
// Shared, so that a load given up on may outlive the test.
struct HeldReader {
  std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();

  DroppedFileLoad::Reader Loading(std::string text) const {
    return [released = released, text](const fs::path&) {
      released.wait();
      return DroppedFile{DroppedFile::Status::Loaded, text};
    };
  }
  void Release() const { release->set_value(); }
};

// What the system hands the window when a file is dropped on it.
HDROP MakeDrop(const std::wstring& path) {
  const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, size);  // zeroed: the list ends with two NULs
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::memcpy(files + 1, path.c_str(), path.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Waits, without taking it, for a message posted to `window` (the window's
// private ones, from WM_APP up).
bool WaitForPostedMessage(HWND window) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  MSG message;
  while (!PeekMessageW(&message, window, WM_APP, 0xBFFF, PM_NOREMOVE)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
  }
  return true;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

class WindowsFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
  }

  void MakeForm(WindowServices services = {}) {
    form_.emplace(GetModuleHandleW(nullptr), std::move(services));
    ShowWindow(form_->Handle(), SW_SHOW);
  }
  // The closed window asks its thread to quit, as the program's does: taken
  // here, the request would end the next test's message boxes at once.
  void TearDown() override {
    form_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  TForm1& Form() { return *form_; }

  // Delivers what is waiting, as the program's message loop does.
  void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (Form().TranslateKeys(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }

  std::string Bytes() { return Hex(Form().MemoText()); }
  // What a button tells the form when it is clicked.
  void Click(HWND button) {
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  void Drop(const std::wstring& path) {
    SendMessageW(Form().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(path)), 0);
  }
  // Typed at the caret, a character at a time, as the keyboard sends them.
  void Type(const std::wstring& text) {
    for (const wchar_t character : text) SendMessageW(Form().Memo1, WM_CHAR, character, 0);
  }
  // The cursor the window sets with the pointer over the text box.
  HCURSOR CursorOverBox() {
    SetCursor(nullptr);
    SendMessageW(Form().Memo1, WM_SETCURSOR, reinterpret_cast<WPARAM>(Form().Memo1),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  void PutCaret(DWORD at) { SendMessageW(Form().Memo1, EM_SETSEL, at, at); }
  void Undo() { SendMessageW(Form().Memo1, WM_UNDO, 0, 0); }
  void Redo() { SendMessageW(Form().Memo1, EM_REDO, 0, 0); }

 private:
  std::optional<TForm1> form_;
};

// "OK" and "クリア" each replace the text as one step, and typing before
// them keeps its own: each Ctrl+Z takes one back, each redo makes it again.
TEST_F(WindowsFormTest, CommandsAreEditsThatUndoTakesBack) {
  MakeForm();
  Type(L"$3$s$K$A$O");
  SendMessageW(Form().CheckBox1, BM_SETCHECK, BST_CHECKED, 0);
  const std::string typed = Hex("$3$s$K$A$O");
  const std::string restored = Hex("\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD");  // こんにちは
  Click(Form().Button1);
  ASSERT_EQ(Bytes(), restored);
  Click(Form().Button3);
  ASSERT_EQ(Bytes(), "");

  Undo();
  EXPECT_EQ(Bytes(), restored);
  Undo();
  EXPECT_EQ(Bytes(), typed);
  Undo();
  EXPECT_EQ(Bytes(), "");  // the typing, one step
  Undo();
  EXPECT_EQ(Bytes(), "");  // nothing more to take back
  Redo();
  EXPECT_EQ(Bytes(), typed);
  Redo();
  EXPECT_EQ(Bytes(), restored);
  Redo();
  EXPECT_EQ(Bytes(), "");
  Redo();
  EXPECT_EQ(Bytes(), "");
}

// Whatever bytes a step held, undoing and redoing give them back exactly:
// lone bytes, CRs, a character in its other form.
TEST_F(WindowsFormTest, UndoAndRedoGiveTheBytesBackExactly) {
  MakeForm();
  const std::string first("\x82\r\n\xFF\x87\x90\xEE\xE0\x8B\xB4", 11);
  const std::string second("\x80\xFB\xFC\x82", 4);
  Form().SetMemoText(first);
  Form().SetMemoText(second);
  Undo();
  EXPECT_EQ(Bytes(), Hex(first));
  Redo();
  EXPECT_EQ(Bytes(), Hex(second));
}

// A run of typing at one place is one step; typing somewhere else starts
// another, and a new edit drops the steps that were taken back.
TEST_F(WindowsFormTest, EachRunOfTypingIsAStepOfItsOwn) {
  MakeForm();
  Form().SetMemoText("mail");
  PutCaret(4);
  Type(L" body");
  PutCaret(0);
  Type(L"Re: ");
  ASSERT_EQ(Bytes(), Hex("Re: mail body"));
  Undo();
  EXPECT_EQ(Bytes(), Hex("mail body"));
  Undo();
  EXPECT_EQ(Bytes(), Hex("mail"));
  Redo();
  EXPECT_EQ(Bytes(), Hex("mail body"));
  Type(L"!");  // at the caret the redo left, the end of " body"
  EXPECT_EQ(Bytes(), Hex("mail body!"));
  Redo();
  EXPECT_EQ(Bytes(), Hex("mail body!"));  // "Re: " is gone for good
  Undo();
  EXPECT_EQ(Bytes(), Hex("mail body"));
}

// Backspace after 髙 in its other form takes 髙 and its invisible selector
// together, not the selector alone (which would change 髙's bytes).
TEST_F(WindowsFormTest, BackspaceTakesACharacterWithItsFormSelector) {
  MakeForm();
  Form().SetMemoText("a\xEE\xE0");
  PutCaret(3);
  SendMessageW(Form().Memo1, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(Bytes(), Hex("a"));
}

TEST_F(WindowsFormTest, AFailingCommandShowsAnErrorBoxAndTheWindowGoesOn) {
  WindowServices failing;
  failing.restoreText = [](std::string_view, bool) -> std::string {
    throw std::runtime_error("restore failed");
  };
  MakeForm(failing);
  Form().SetMemoText("$B$3$s");
  MessageBoxWatcher watcher;
  Click(Form().Button1);
  ASSERT_TRUE(watcher.Seen());  // the box was modal: shown and closed by now
  EXPECT_EQ(watcher.Caption(), L"Fumiroku");
  EXPECT_EQ(watcher.Text(), L"restore failed");
  EXPECT_TRUE(IsWindowVisible(Form().Handle()));
  EXPECT_EQ(Bytes(), Hex("$B$3$s"));
}

// "前後を残して修復" is the last item of the box's menu, after the control's
// own. It gives the whole text back repaired as one edit: the text around the
// damage kept, line breaks as the box's own, characters Shift_JIS lacks shown.
TEST_F(WindowsFormTest, RepairFromTheBoxsMenu) {
  MakeForm();
  HMENU menu = Form().CreateMemo1Menu();
  const int items = GetMenuItemCount(menu);
  ASSERT_GT(items, 1);
  wchar_t caption[64] = {};
  GetMenuStringW(menu, items - 1, caption, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(caption), L"前後を残して修復(&R)\tCtrl+R");
  const UINT repair = GetMenuItemID(menu, items - 1);
  DestroyMenu(menu);

  const std::string header = "Subject: \x91\xE6" "24=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=No.4";
  Form().SetMemoText(header);
  SendMessageW(Form().Handle(), WM_COMMAND, repair, 0);
  EXPECT_EQ(WindowText(Form().Memo1), L"Subject: 第24というNo.4");
  Undo();
  EXPECT_EQ(Bytes(), Hex(header));

  Form().SetMemoText("=?utf-8?q?caf=C3=A9?=\r\nsecond\rthird");
  SendMessageW(Form().Handle(), WM_COMMAND, repair, 0);
  EXPECT_EQ(WindowText(Form().Memo1), L"café\r\nsecond\r\nthird");
}

// The repair's hint shows while its menu item is selected, and goes with the
// selection or the menu.
TEST_F(WindowsFormTest, TheRepairItemsHintShowsWhileItIsSelected) {
  MakeForm();
  HMENU menu = Form().CreateMemo1Menu();
  const int items = GetMenuItemCount(menu);
  const UINT repair = GetMenuItemID(menu, items - 1);
  const UINT first = GetMenuItemID(menu, 0);
  const auto select = [&](UINT item, HMENU in) {
    SendMessageW(Form().Handle(), WM_MENUSELECT, MAKEWPARAM(item, MF_STRING),
                 reinterpret_cast<LPARAM>(in));
  };
  select(repair, menu);
  EXPECT_TRUE(Form().MenuHintShown());
  select(first, menu);
  EXPECT_FALSE(Form().MenuHintShown());
  select(repair, menu);
  SendMessageW(Form().Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  EXPECT_FALSE(Form().MenuHintShown());
  DestroyMenu(menu);
}

// The box's menu takes steps back and makes them again as the keys do, and
// offers only what the history holds.
TEST_F(WindowsFormTest, TheBoxsMenuUndoesAndRedoes) {
  MakeForm();
  // The menu's item whose caption starts with `name`: its command and
  // whether it can be chosen.
  auto item = [this](const std::wstring& name) {
    HMENU menu = Form().CreateMemo1Menu();
    std::pair<UINT, bool> found{0, false};
    for (int at = 0; at < GetMenuItemCount(menu); ++at) {
      wchar_t caption[64] = {};
      GetMenuStringW(menu, at, caption, 64, MF_BYPOSITION);
      if (std::wstring_view(caption).starts_with(name)) {
        found = {GetMenuItemID(menu, at),
                 (GetMenuState(menu, at, MF_BYPOSITION) & MF_GRAYED) == 0};
      }
    }
    DestroyMenu(menu);
    return found;
  };
  auto choose = [this](UINT command) { SendMessageW(Form().Handle(), WM_COMMAND, command, 0); };

  Form().SetMemoText("first");
  Form().SetMemoText("second");
  const auto [undo, canUndo] = item(L"元に戻す(&U)\tCtrl+Z");
  const auto [redo, canRedo] = item(L"やり直し(&Y)\tCtrl+Y");
  ASSERT_NE(undo, 0u);
  ASSERT_NE(redo, 0u);
  EXPECT_TRUE(canUndo);
  EXPECT_FALSE(canRedo);

  choose(undo);
  EXPECT_EQ(Bytes(), Hex("first"));
  EXPECT_TRUE(item(L"やり直し").second);
  choose(redo);
  EXPECT_EQ(Bytes(), Hex("second"));
  EXPECT_FALSE(item(L"やり直し").second);
}

// A read that takes long leaves the window usable and says so: the title
// names the file, and the box and "OK" wait. "クリア" gives up on the load,
// and the box keeps its text also once the read ends.
TEST_F(WindowsFormTest, ASlowLoadShowsAndClearGivesItUp) {
  const HeldReader reader;
  WindowServices services;
  services.readDroppedFile = reader.Loading("late");
  MakeForm(services);
  Form().SetMemoText("kept");
  Drop(L"C:\\受信\\遅い メール.txt");
  ASSERT_TRUE(Form().IsLoading());
  EXPECT_EQ(WindowText(Form().Handle()), std::wstring(kTitle) + L" - 遅い メール.txt を読み込み中…");
  EXPECT_TRUE(GetWindowLongW(Form().Memo1, GWL_STYLE) & ES_READONLY);
  EXPECT_FALSE(IsWindowEnabled(Form().Button1));
  EXPECT_EQ(CursorOverBox(), LoadCursorW(nullptr, IDC_APPSTARTING));

  Click(Form().Button3);
  EXPECT_FALSE(Form().IsLoading());
  EXPECT_EQ(WindowText(Form().Handle()), kTitle);
  EXPECT_FALSE(GetWindowLongW(Form().Memo1, GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(IsWindowEnabled(Form().Button1));
  EXPECT_NE(CursorOverBox(), LoadCursorW(nullptr, IDC_APPSTARTING));
  EXPECT_EQ(Bytes(), Hex("kept"));

  reader.Release();  // the read given up on ends and tells the window
  ASSERT_TRUE(WaitForPostedMessage(Form().Handle()));
  Pump();
  EXPECT_EQ(Bytes(), Hex("kept"));
  Undo();
  EXPECT_EQ(Bytes(), "");  // the drop was no edit
}

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// The tip windows the form owns: its tool tips and its hint balloon.
std::vector<HWND> TipWindowsOf(HWND form) {
  struct Found {
    HWND form;
    std::vector<HWND> tips;
  } found{form, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& found = *reinterpret_cast<Found*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring_view(name) == TOOLTIPS_CLASSW &&
            GetWindow(window, GW_OWNER) == found.form) {
          found.tips.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.tips;
}

// A lower-case "?b?" word: after "OK" the box holds the restore's result and
// the hint balloon shows, until the next key; a good restore shows none.
// Every tip is in the window's Japanese font.
TEST_F(WindowsFormTest, HintAfterOkGoesAtTheNextKey) {
  MakeForm();
  SendMessageW(Form().CheckBox1, BM_SETCHECK, BST_CHECKED, 0);
  Form().SetMemoText("Subject: =?ISO-2022-JP?b?GyRCJEgkJCQmGyhC?=");
  Click(Form().Button1);
  EXPECT_NE(Form().ShownHint().find(L"Ctrl+R"), std::wstring::npos);
  const std::vector<HWND> tips = TipWindowsOf(Form().Handle());
  ASSERT_EQ(tips.size(), 2u);
  // A tip keeps a copy of the font it is given: the same face, height and
  // character set.
  const LOGFONTW font = FontOf(Form().Memo1);
  for (HWND tip : tips) {
    const LOGFONTW tipFont = FontOf(tip);
    EXPECT_STREQ(tipFont.lfFaceName, font.lfFaceName);
    EXPECT_EQ(tipFont.lfHeight, font.lfHeight);
    EXPECT_EQ(tipFont.lfCharSet, SHIFTJIS_CHARSET);
  }

  PostMessageW(Form().Memo1, WM_KEYDOWN, VK_RIGHT, 0);
  Pump();
  EXPECT_EQ(Form().ShownHint(), L"");

  Form().SetMemoText("Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=");
  Click(Form().Button1);
  EXPECT_EQ(Bytes(), Hex("\x82\xC6\x82\xA2\x82\xA4"));
  EXPECT_EQ(Form().ShownHint(), L"");
}

// Copied out: plain text without the form selector, and the bytes beside it
// in the program's own format; pasted back: exactly the bytes. Plain text
// alone takes the form each character encodes to.
TEST_F(WindowsFormTest, CopyIsPlainTextAndPasteGivesTheBytesBack) {
  MakeForm();
  const std::string takahashi = "\xEE\xE0\x8B\xB4";  // 髙 in its NEC-selected form, 橋
  Form().SetMemoText(takahashi);
  SendMessageW(Form().Memo1, EM_SETSEL, 0, -1);
  SendMessageW(Form().Memo1, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(Form().Handle()));
  const auto* plain = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::wstring(plain), L"髙橋");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();

  Form().SetMemoText("");
  SendMessageW(Form().Memo1, WM_PASTE, 0, 0);
  EXPECT_EQ(Bytes(), Hex(takahashi));

  SendMessageW(Form().Memo1, EM_SETSEL, 0, -1);
  SendMessageW(Form().Memo1, WM_CUT, 0, 0);
  EXPECT_EQ(Bytes(), "");
  SendMessageW(Form().Memo1, WM_PASTE, 0, 0);
  EXPECT_EQ(Bytes(), Hex(takahashi));

  ASSERT_TRUE(OpenClipboard(Form().Handle()));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof L"髙橋");
  std::memcpy(GlobalLock(memory), L"髙橋", sizeof L"髙橋");
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  Form().SetMemoText("");
  SendMessageW(Form().Memo1, WM_PASTE, 0, 0);
  EXPECT_EQ(Bytes(), Hex("\xFB\xFC\x8B\xB4"));
}

// A file named on the command line loads as a dropped one: CRs dropped.
TEST_F(WindowsFormTest, AFileOpenedWithTheProgramLoads) {
  MakeForm();
  const fs::path path = fs::temp_directory_path() / L"開く.txt";
  std::ofstream(path, std::ios::binary) << "$B$3$s\r\n";
  Form().OpenFile(path);
  ASSERT_TRUE(PumpUntil([this] { return !Form().IsLoading(); }));
  EXPECT_EQ(Bytes(), Hex("$B$3$s\n"));
  fs::remove(path);
}

TEST(WindowsProgram, AnExceptionAtStartUpIsShownAndTheExitCodeIsZero) {
  MessageBoxWatcher watcher;
  EXPECT_EQ(RunProgram([] { throw std::runtime_error("start-up failed"); }), 0);
  ASSERT_TRUE(watcher.Seen());
  EXPECT_EQ(watcher.Caption(), L"Fumiroku");
  EXPECT_EQ(watcher.Text(), L"start-up failed");
}

// A real file past the limit, with a Japanese name: the box keeps its text,
// and the error box names the file as it is called.
TEST_F(WindowsFormTest, AFileTooLargeIsRefusedInABoxThatNamesIt) {
  const fs::path folder = fs::temp_directory_path() / L"大きな 受信";
  fs::create_directories(folder);
  const fs::path path = folder / L"大きな メール.txt";
  {
    std::ofstream file(path, std::ios::binary);
    const std::string block(1024 * 1024, 'a');
    for (std::size_t written = 0; written <= MaxDroppedFileBytes; written += block.size()) {
      file << block;
    }
  }
  MakeForm();
  Form().SetMemoText("kept");
  {
    MessageBoxWatcher watcher;
    Drop(path.wstring());
    ASSERT_TRUE(PumpUntil([&] { return watcher.Seen(); }));
    EXPECT_EQ(watcher.Caption(), L"Fumiroku");
    EXPECT_EQ(watcher.Text(),
              L"「大きな メール.txt」は大きすぎるため読み込めません。"
              L"読み込めるファイルは 16 MB までです。");
  }
  ASSERT_TRUE(PumpUntil([&] { return !Form().IsLoading(); }));
  EXPECT_EQ(Bytes(), Hex("kept"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kotonami
