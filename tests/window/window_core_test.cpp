// The window's behaviour, once for every toolkit, against a fake view: the
// commands and their effect on the text box's bytes, each command one edit,
// the states of a dropped file's load and how the window looks meanwhile,
// the messages, and the stored layout that every view builds from.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "RestoreHint.h"
#include "RestoreText.h"
#include "StoredLayout.h"
#include "WindowCore.h"

namespace kotonami::window {
namespace {

namespace fs = std::filesystem;
using testing::Hex;

// A text box with a history of whole texts, a check box, and a record of
// everything else the core asks for.
class FakeView : public WindowView {
 public:
  std::u16string MemoShown() const override { return memo; }
  void ReplaceMemo(std::u16string_view shown) override {
    undo.push_back(memo);
    redo.clear();
    memo = shown;
  }
  void UndoMemo() override { Step(undo, redo); }
  void RedoMemo() override { Step(redo, undo); }
  bool IsChecked(Control checkBox) const override {
    EXPECT_EQ(checkBox, Control::CheckBox1);
    return checked;
  }
  void SetMemoReadOnly(bool value) override { readOnly = value; }
  void EnableControl(Control control, bool enabled) override {
    if (enabled) {
      disabled.erase(control);
    } else {
      disabled.insert(control);
    }
  }
  void SetTitle(std::string_view utf8) override { title = utf8; }
  void ShowBusyCursor(bool value) override { busy = value; }
  void ShowError(std::string_view utf8) override { errors.emplace_back(utf8); }
  void ShowWarning(std::string_view utf8) override { warnings.emplace_back(utf8); }
  void ShowHint(std::string_view utf8) override { hint = utf8; }
  void HideHint() override { hint.reset(); }
  void Close() override { ++closed; }
  void PostLoadFinished(unsigned number) override {
    const std::lock_guard lock(mutex);
    posted.push_back(number);
    arrived.notify_all();
  }

  // Waits for a load's word, as a window's event loop does, and hands it on.
  bool DeliverNextWord(WindowCore& core) {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, std::chrono::seconds(20), [this] { return !posted.empty(); })) {
      return false;
    }
    const unsigned number = posted.front();
    posted.pop_front();
    lock.unlock();
    core.LoadFinished(number);
    return true;
  }

  std::u16string memo;
  std::vector<std::u16string> undo, redo;
  bool checked = false;
  bool readOnly = false;
  std::set<Control> disabled;
  std::string title = Form1Layout.caption;
  bool busy = false;
  std::vector<std::string> errors, warnings;
  std::optional<std::string> hint;  // the one on show
  int closed = 0;

 private:
  void Step(std::vector<std::u16string>& from, std::vector<std::u16string>& to) {
    if (from.empty()) return;
    to.push_back(memo);
    memo = from.back();
    from.pop_back();
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<unsigned> posted;
};

// A reader that waits until the test lets it go on, then loads `text`.
// Shared, so that a load given up on may outlive the test.
struct HeldReader {
  std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();

  DroppedFileLoad::Reader Loading(DroppedFile file) const {
    return [released = released, file](const fs::path&) {
      released.wait();
      return file;
    };
  }
  void Release() const { release->set_value(); }
};

DroppedFile Loaded(std::string text) { return {DroppedFile::Status::Loaded, std::move(text)}; }

DroppedFileLoad::Reader Reading(DroppedFile file) {
  return [file](const fs::path&) { return file; };
}

const std::string kHeader = "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=";
const std::string kToIu = "\x82\xC6\x82\xA2\x82\xA4";                       // という
const std::string kKonnichiwa = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD";  // こんにちは
const std::string kJis = "\x1B$B$3$s$K$A$O\x1B(B";

class WindowCoreTest : public ::testing::Test {
 protected:
  WindowCore& Core(WindowServices services = {}) {
    core_.emplace(view_, std::move(services));
    return *core_;
  }
  std::string Bytes() { return Hex(core_->MemoText()); }

  FakeView view_;
  std::optional<WindowCore> core_;  // after the view: it goes first
};

// "OK" gives the box the restore of its whole text in the mode the check
// box shows at the click, whatever it is, the empty text included.
TEST_F(WindowCoreTest, OkRestoresTheWholeTextInTheCheckedMode) {
  const struct {
    const char* name;
    std::string in;
    bool checked;
    std::string want;
  } cases[] = {
      {"encoded header, checked", kHeader, true, kToIu},
      {"encoded header, clear: no Shift_JIS in it", kHeader, false, ""},
      {"encoded header and CR LF", kHeader + "\r\n", true, kToIu},
      {"JIS with ESC, checked", kJis, true, kKonnichiwa},
      {"JIS with ESC, clear", kJis, false, ""},
      // Without ESC, '$B' gives ぢ and '(B' the code 0x84 0xC0.
      {"ESC-lost JIS", "$B$3$s$K$A$O(B", true, "\x82\xC0" + kKonnichiwa + "\x84\xC0"},
      {"caret-form JIS", "^[$B$3$s$K$A$O^[(B", true, kKonnichiwa},
      {"Shift_JIS split by LF, clear", "\x82\xB1\x82\n\xF1", false, "\x82\xB1\x82\xF1"},
      {"Shift_JIS split by CR LF, clear", "\x82\xB1\x82\r\n\xF1", false, "\x82\xB1\x82\xF1"},
      {"Shift_JIS split by LF, checked", "\x82\xB1\x82\n\xF1", true, ""},
      {"empty, checked", "", true, ""},
      {"empty, clear", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCore& core = Core();
    core.SetMemoText(c.in);
    view_.checked = c.checked;
    core.Execute(Command::Restore);
    EXPECT_EQ(Bytes(), Hex(c.want));
  }
}

// After "OK", a hint over the box names what to try where the result is
// empty, the text holds damage the restore does not take, or the other mode
// restores clearly more; a good restore shows none. The box holds the
// restore's result all the same.
TEST_F(WindowCoreTest, OkHintsAtWhatToTryInstead) {
  const std::string none;
  const std::string word = HintText(RestoreHint::OtherEncodedWord, true);
  const std::string charset = HintText(RestoreHint::OtherCharset, false);
  const std::string empty = HintText(RestoreHint::EmptyResult, false);
  const struct {
    const char* name;
    std::string in;
    bool checked;
    const std::string& want;
  } cases[] = {
      {"encoded header, checked", kHeader, true, none},
      {"lower-case prefix the restore takes", "=?iso-2022-jp?B?GyRCJEgkJCQmGyhC?=", true, none},
      {"JIS with ESC, checked", kJis, true, none},
      {"Shift_JIS split by LF, clear", "\x82\xB1\x82\n\xF1", false, none},
      {"empty box", "", true, none},
      {"line breaks only", "\r\n \n", false, none},
      // Python's email package writes a lower-case encoding letter.
      {"lower-case ?b?", "Subject: =?ISO-2022-JP?b?GyRCJEgkJCQmGyhC?=", true, word},
      {"UTF-8 word", "Subject: =?UTF-8?B?5pel5pys?=", true, word},
      {"Q word beside a taken one", kHeader + " =?iso-2022-jp?Q?=1B$B$H=1B(B?=", true, word},
      {"UTF-8 text", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false, charset},  // 日本語
      {"EUC-JP text", "\xC6\xFC\xCB\xDC\xB8\xEC\n", false, charset},         // 日本語
      {"ASCII, clear: nothing restored", "Hello, world\n", false, empty},
      // The other mode makes kanji of it, not kana: no hint to check the box.
      {"ASCII, checked", "Hello, world\n", true, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCore& core = Core();
    view_.hint.reset();
    core.SetMemoText(c.in);
    view_.checked = c.checked;
    core.Execute(Command::Restore);
    EXPECT_EQ(Bytes(), Hex(RestoreText(c.in, c.checked)));
    EXPECT_EQ(view_.hint.value_or(""), c.want);
  }
}

// The other mode's hint names the check box's other state.
TEST_F(WindowCoreTest, OkHintsAtTheOtherModeWhereItRestoresMore) {
  WindowCore& core = Core();
  core.SetMemoText(kJis);
  core.Execute(Command::Restore);
  EXPECT_EQ(view_.hint, "「半角排他モード」のチェックを入れると、より多くの文字を復元できます。"
                        "Ctrl+Z で元に戻してから、もう一度 OK を押してください。");
  core.SetMemoText("\x82\xB1\x82\xF1 \x82\xC9\x82\xBF\x82\xCD ok");  // Shift_JIS, checked
  view_.checked = true;
  core.Execute(Command::Restore);
  ASSERT_TRUE(view_.hint.has_value());
  EXPECT_NE(view_.hint->find("チェックを外す"), std::string::npos) << *view_.hint;
}

// The hint goes at the next key or click, and with any command or drop.
TEST_F(WindowCoreTest, TheHintGoesAtTheNextInput) {
  WindowCore& core = Core();
  const std::function<void()> ways[] = {
      [&] { core.UserInput(); },
      [&] { core.Execute(Command::Clear); },
      [&] { core.Execute(Command::Undo); },
      [&] { core.WMDropFiles("/no/such/file"); },
  };
  for (const auto& way : ways) {
    core.SetMemoText("Hello");
    core.Execute(Command::Restore);
    ASSERT_TRUE(view_.hint.has_value());
    way();
    EXPECT_FALSE(view_.hint.has_value());
  }
}

// The scanner for encoded words the restore passes over, at its edges.
TEST(HasOtherEncodedWord, FindsWordsOfOtherPrefixesOnly) {
  const struct {
    const char* in;
    bool want;
  } cases[] = {
      {"=?ISO-2022-JP?B?GyRCJEgbKEI=?=", false},
      {"=?Iso-2022-JP?B?GyRCJEgbKEI=?=", true},
      {"=?utf-8?q?caf=C3=A9?=", true},
      {"=?=?UTF-8?B?5pel?=", true},                 // a false start before the word
      {"=?UTF-8?B?5pel", false},                    // no "?="
      {"=?UTF-8?B?5p el?=", false},                 // a space ends the encoded text
      {"=?UTF-8?BB?5pel?=", false},                 // two encoding letters
      {"a=?b ?= =??B?x?=", false},                  // no charset name
      {"=?ISO-2022-JP?B?x=?UTF-8?B?5pel?=", true},  // the "=" that ends one begins the next
      {"=?UTF-8*ja?B?5pel?=", true},                // RFC 2231 language
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasOtherEncodedWord(c.in), c.want) << c.in;
  }
}

// A second "OK" restores the first one's result; the check box counts only
// at the click.
TEST_F(WindowCoreTest, OkTwiceRestoresTheResult) {
  WindowCore& core = Core();
  core.SetMemoText(kHeader);
  view_.checked = true;
  core.Button1Click();
  ASSERT_EQ(Bytes(), Hex(kToIu));
  view_.checked = false;  // Shift_JIS restores to itself
  core.Button1Click();
  EXPECT_EQ(Bytes(), Hex(kToIu));
  view_.checked = true;  // and checked, Shift_JIS is passed over
  core.Button1Click();
  EXPECT_EQ(Bytes(), "");
}

TEST_F(WindowCoreTest, ClearEmptiesTheBoxAndCloseClosesTheWindow) {
  WindowCore& core = Core();
  for (const std::string& text : {std::string("\x82\xA0\r\n\xFF"), std::string()}) {
    core.SetMemoText(text);
    core.Execute(Command::Clear);
    EXPECT_EQ(Bytes(), "");
  }
  EXPECT_EQ(view_.closed, 0);
  core.Execute(Command::Close);
  EXPECT_EQ(view_.closed, 1);
}

// Whatever bytes are set, the box gives them back unchanged, and each
// command that replaces the text is one edit that undo takes back and redo
// makes again.
TEST_F(WindowCoreTest, EachCommandIsOneEditThatUndoTakesBack) {
  WindowCore& core = Core();
  const std::string input = kJis + "\xFF\r\n\x80";
  core.SetMemoText(input);
  EXPECT_EQ(Bytes(), Hex(input));
  view_.checked = true;
  core.Execute(Command::Restore);
  const std::string restored = core.MemoText();
  ASSERT_NE(restored, input);
  core.Execute(Command::Clear);
  ASSERT_EQ(Bytes(), "");
  core.Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex(restored));
  core.Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex(input));
  core.Execute(Command::Redo);
  EXPECT_EQ(Bytes(), Hex(restored));
}

// "前後を残して修復" repairs the whole text in place, as one edit: the text
// around the damage kept, every line break a line feed, characters
// Shift_JIS lacks shown too.
TEST_F(WindowCoreTest, RepairKeepsTheTextAroundTheDamage) {
  const struct {
    const char* name;
    std::string in;
    std::u16string want;
  } cases[] = {
      {"encoded word in a header", "Subject: \x91\xE6" "24=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=No.4",
       u"Subject: 第24というNo.4"},
      {"caret-form JIS and a UTF-8 word", "Re: ^[$B$3$s$K$A$O^[(B!\nSubject: =?UTF-8?B?5pel?=",
       u"Re: こんにちは!\nSubject: 日"},
      {"line breaks and a character Shift_JIS lacks", "=?utf-8?q?caf=C3=A9?=\r\nsecond\rthird",
       u"café\nsecond\nthird"},
      {"split Shift_JIS", "\x82\xB1\x82\r\n\xF1\x82\xC9", u"こんに"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCore& core = Core();
    core.SetMemoText(c.in);
    core.Execute(Command::Repair);
    EXPECT_EQ(view_.memo, c.want);
    core.Execute(Command::Undo);
    EXPECT_EQ(Bytes(), Hex(c.in));
  }
}

TEST(RepairedForDisplay, LineBreaksAndCharacters) {
  const struct {
    const char* name;
    std::string in;
    std::u16string want;
  } cases[] = {
      {"CR LF, CR and LF alike", "a\r\nb\rc\nd\r", u"a\nb\nc\nd\n"},
      {"two and three bytes", "caf\xC3\xA9 \xE6\x97\xA5", u"café 日"},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"NUL is text", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      // Not from the repair, which writes UTF-8 only: each stray byte one U+FFFD.
      {"lone continuation and cut sequence", "\x80x\xE6\x97", u"\uFFFDx\uFFFD\uFFFD"},
      {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RepairedForDisplay(c.in), c.want);
  }
}

// A command that fails shows its message and leaves the box as it was; it
// fails the same way again, and the other commands still work.
TEST_F(WindowCoreTest, AFailingCommandShowsItsErrorAndTheWindowGoesOn) {
  WindowServices failing;
  failing.restoreText = [](std::string_view, bool) -> std::string {
    throw std::runtime_error("restore failed");
  };
  failing.repairText = [](std::string_view) -> std::string {
    throw std::runtime_error("no repair here");
  };
  WindowCore& core = Core(failing);
  core.SetMemoText("$B$3$s");
  core.Execute(Command::Restore);
  core.Execute(Command::Restore);
  core.Execute(Command::Repair);
  EXPECT_EQ(view_.errors,
            (std::vector<std::string>{"restore failed", "restore failed", "no repair here"}));
  EXPECT_EQ(Bytes(), Hex("$B$3$s"));
  core.Execute(Command::Clear);
  EXPECT_EQ(Bytes(), "");
}

TEST(RunProgram, AnExceptionAtStartUpIsShownAndTheExitCodeIsZero) {
  std::vector<std::string> shown;
  const auto show = [&shown](std::string_view message) { shown.emplace_back(message); };
  EXPECT_EQ(RunProgram([] { throw std::runtime_error("start-up failed"); }, show), 0);
  EXPECT_EQ(RunProgram([] { throw 1; }, show), 0);
  EXPECT_EQ(RunProgram([] {}, show), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"start-up failed", "unknown error"}));
}

// A file read at once loads with nothing shown meanwhile, as one edit, and
// nothing is restored; one that cannot be opened changes nothing; a failed
// read empties the box rather than leave part of a file.
TEST_F(WindowCoreTest, AQuickLoadFillsTheBox) {
  const struct {
    const char* name;
    DroppedFileLoad::Reader reader;
    std::string want;
  } cases[] = {
      {"read", Reading(Loaded("$B$3$s\n")), "$B$3$s\n"},
      {"cannot open", Reading({}), "kept"},
      {"failed read",
       [](const fs::path&) -> DroppedFile { throw std::runtime_error("read failed"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowServices services;
    services.readDroppedFile = c.reader;
    WindowCore& core = Core(services);
    core.SetMemoText("kept");
    core.WMDropFiles("/mail/in.txt");
    EXPECT_FALSE(core.IsLoading());
    EXPECT_EQ(Bytes(), Hex(c.want));
    EXPECT_EQ(view_.title, Form1Layout.caption);
    EXPECT_FALSE(view_.busy);
  }
  core_->Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex("kept"));
}

// A file past the limit is refused, not cut: the box keeps its text, and a
// warning names the file and the limit.
TEST_F(WindowCoreTest, AFileTooLargeIsRefusedWithAWarningThatNamesIt) {
  WindowServices services;
  services.readDroppedFile = Reading({DroppedFile::Status::TooLarge, {}});
  WindowCore& core = Core(services);
  core.SetMemoText("kept");
  core.WMDropFiles(fs::path(u8"/受信/大きな メール.txt"));
  EXPECT_EQ(Bytes(), Hex("kept"));
  EXPECT_EQ(view_.warnings, std::vector<std::string>{
                                "「大きな メール.txt」は大きすぎるため読み込めません。"
                                "読み込めるファイルは 16 MB までです。"});
}

// A loaded line longer than the box follows quickly (200,000 characters,
// two-byte ones counting as one) is shown as it is, with a warning that names
// the file and points to the filter; shorter lines, however many, load
// without one.
TEST_F(WindowCoreTest, ALoadedLongLineIsShownWithAWarning) {
  const std::string kana = "\x82\xA0";  // あ
  const struct {
    const char* name;
    std::string text;
    bool warned;
  } cases[] = {
      {"at the limit", std::string(200000, 'x'), false},
      {"one past it", std::string(200001, 'x'), true},
      {"two-byte characters", [&] {
         std::string text;
         for (int i = 0; i < 200001; ++i) text += kana;
         return text;
       }(), true},
      {"120,000 two-byte characters", [&] {
         std::string text;
         for (int i = 0; i < 120000; ++i) text += kana;
         return text;
       }(), false},
      {"after short lines", "a\n\nb\n" + std::string(200001, 'x') + "\n", true},
      {"many lines at the limit",
       std::string(200000, 'x') + "\n" + std::string(200000, 'y') + "\n" +
           std::string(200000, 'z'),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowServices services;
    services.readDroppedFile = Reading(Loaded(c.text));
    WindowCore& core = Core(services);
    view_.warnings.clear();
    core.WMDropFiles(fs::path(u8"/受信/長い行.txt"));
    EXPECT_TRUE(core.MemoText() == c.text);
    const std::vector<std::string> warned{
        "「長い行.txt」には 20 万文字を超える長い行があるため、この画面では表示や入力に"
        "時間がかかります。このようなテキストは kotonami-cli（前後を残して修復するなら "
        "kotonami-cli --repair）で速く処理できます。"};
    EXPECT_EQ(view_.warnings, c.warned ? warned : std::vector<std::string>{});
  }
  // The last load was one edit: undo brings back the text before it.
  core_->Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex(cases[4].text));
}

// A read that takes long leaves the window usable and says so: the title
// names the file, the busy cursor shows, and the box, "OK", undo and redo
// wait. "クリア" gives up on the load, and its late word changes nothing.
TEST_F(WindowCoreTest, ASlowLoadShowsAndClearGivesItUp) {
  const HeldReader reader;
  WindowServices services;
  services.readDroppedFile = reader.Loading(Loaded("late"));
  WindowCore& core = Core(services);
  core.SetMemoText("before");
  core.SetMemoText("kept");
  core.WMDropFiles(fs::path(u8"/受信/遅い メール.txt"));
  ASSERT_TRUE(core.IsLoading());
  EXPECT_EQ(view_.title, std::string(Form1Layout.caption) + " - 遅い メール.txt を読み込み中…");
  EXPECT_TRUE(view_.readOnly);
  EXPECT_EQ(view_.disabled, std::set<Control>{Control::Button1});
  EXPECT_TRUE(view_.busy);
  core.Execute(Command::Restore);
  core.Execute(Command::Repair);
  core.Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex("kept"));

  core.Execute(Command::Clear);
  EXPECT_FALSE(core.IsLoading());
  EXPECT_EQ(view_.title, Form1Layout.caption);
  EXPECT_FALSE(view_.readOnly);
  EXPECT_TRUE(view_.disabled.empty());
  EXPECT_FALSE(view_.busy);
  EXPECT_EQ(Bytes(), Hex("kept"));

  reader.Release();
  ASSERT_TRUE(view_.DeliverNextWord(core));
  EXPECT_EQ(Bytes(), Hex("kept"));
  core.Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex("before"));  // the drop was no edit
}

// A new drop gives up on the load before it, whose word then changes
// nothing; the second load's word fills the box as one edit.
TEST_F(WindowCoreTest, ANewDropGivesUpTheLoadBeforeIt) {
  const HeldReader first, second;
  WindowServices services;
  services.readDroppedFile = [first, second](const fs::path& path) {
    const std::string name = path.filename().string();
    return (name == "first.txt" ? first : second).Loading(Loaded(name))(path);
  };
  WindowCore& core = Core(services);
  core.SetMemoText("kept");
  core.WMDropFiles("/first.txt");
  core.WMDropFiles("/second.txt");
  ASSERT_TRUE(core.IsLoading());
  EXPECT_NE(view_.title.find("second.txt"), std::string::npos);

  first.Release();
  ASSERT_TRUE(view_.DeliverNextWord(core));
  EXPECT_TRUE(core.IsLoading());
  EXPECT_EQ(Bytes(), Hex("kept"));
  second.Release();
  ASSERT_TRUE(view_.DeliverNextWord(core));
  EXPECT_FALSE(core.IsLoading());
  EXPECT_EQ(Bytes(), Hex("second.txt"));
  EXPECT_EQ(view_.title, Form1Layout.caption);
  core.Execute(Command::Undo);
  EXPECT_EQ(Bytes(), Hex("kept"));
}

// The window may go while a read stalls: the core gives the load up and the
// read, when it returns, tells no one.
TEST_F(WindowCoreTest, AReadThatOutlivesTheWindowTellsNoOne) {
  auto view = std::make_unique<FakeView>();
  const HeldReader reader;
  WindowServices services;
  services.readDroppedFile = reader.Loading(Loaded("late"));
  auto core = std::make_unique<WindowCore>(*view, services);
  core->WMDropFiles("/stalled");
  ASSERT_TRUE(view->busy);
  core.reset();
  EXPECT_FALSE(view->busy);
  view.reset();  // under ASan, a word to the view from here on would show
  reader.Release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The stored layout: the controls span the client area, the tab order is
// the declared order, and the buttons read "OK", "クリア", "終了" from left
// to right.
TEST(StoredLayout, ControlsSpanTheClientAreaInTheirOrder) {
  int right = 0, bottom = 0;
  for (std::size_t i = 0; i < Form1ControlCount; ++i) {
    const ControlLayout& layout = Form1Controls[i];
    EXPECT_EQ(static_cast<std::size_t>(layout.control), i) << layout.name;
    right = std::max(right, layout.place.right());
    bottom = std::max(bottom, layout.place.bottom());
  }
  EXPECT_EQ(right, Form1Layout.clientSize.width);
  EXPECT_EQ(bottom, Form1Layout.clientSize.height);
  std::vector<const ControlLayout*> buttons;
  for (const ControlLayout& layout : Form1Controls) {
    if (layout.kind == ControlKind::Button) buttons.push_back(&layout);
  }
  std::sort(buttons.begin(), buttons.end(),
            [](auto* a, auto* b) { return a->place.left < b->place.left; });
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_STREQ(buttons[0]->caption, "OK");
  EXPECT_STREQ(buttons[1]->caption, "クリア");
  EXPECT_STREQ(buttons[2]->caption, "終了");
}

}  // namespace
}  // namespace kotonami::window
