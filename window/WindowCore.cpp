#include "WindowCore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

#include "Cp932Text.h"
#include "DroppedFile.h"
#include "RestoreHint.h"

namespace kotonami::window {
namespace {

// A drop waits this long for its file before the window shows that it is
// loading; most files are read by then, and the window never flickers.
constexpr std::chrono::milliseconds kQuickLoad(50);
constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr char16_t kReplacement = 0xFFFD;
// The text box lays out a line whole, again on every edit of it, in time
// that grows faster than the line: up to this many characters a typed key
// shows within some 50 ms, past half a million it takes a noticeable moment,
// and a line of megabytes takes seconds.
constexpr std::size_t kSlowLineLength = 200000;

// The length of the longest line of a shown text, in UTF-16 units.
std::size_t LongestLine(std::u16string_view shown) {
  std::size_t longest = 0;
  std::size_t start = 0;
  while (start <= shown.size()) {
    const std::size_t end = std::min(shown.find(u'\n', start), shown.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
}

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that
// starts none: 0xxxxxxx, 110xxxxx (C2-DF), 1110xxxx, 11110xxx (F0-F4).
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the sequence at `at`, or none where it is cut short,
// holds a byte that is no 10xxxxxx, or is overlong, a surrogate or past
// U+10FFFF.
std::optional<char32_t> DecodeSequence(std::string_view utf8, std::size_t at,
                                       std::size_t length) {
  if (length == 0 || utf8.size() - at < length) return std::nullopt;
  static constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t point = static_cast<std::uint8_t>(utf8[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(utf8[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
    return std::nullopt;
  }
  return point;
}

void AppendUtf16(char32_t point, std::u16string& text) {
  if (point < 0x10000) {
    text += static_cast<char16_t>(point);
    return;
  }
  point -= 0x10000;  // 20 bits: the high ten, then the low ten
  text += static_cast<char16_t>(0xD800 + (point >> 10));
  text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
}

}  // namespace

// The loads' way to the view: emptied when the core goes, so that a read that
// returns after the window has gone touches nothing.
struct WindowCore::LoadRelay {
  std::mutex mutex;
  WindowView* view;
};

WindowCore::WindowCore(WindowView& view, WindowServices services)
    : view_(view),
      services_(std::move(services)),
      relay_(std::make_shared<LoadRelay>()) {
  relay_->view = &view_;
}

WindowCore::~WindowCore() {
  EndLoad();
  const std::lock_guard lock(relay_->mutex);
  relay_->view = nullptr;
}

std::string WindowCore::MemoText() const { return Cp932FromDisplay(view_.MemoShown()); }

void WindowCore::SetMemoText(std::string_view bytes) { view_.ReplaceMemo(Cp932ToDisplay(bytes)); }

void WindowCore::Execute(Command command) {
  HideHint();  // a command from the menu or a key: the hint has been read
  try {
    switch (command) {
      case Command::Restore: Button1Click(); break;
      case Command::Close: Button2Click(); break;
      case Command::Clear: Button3Click(); break;
      case Command::Repair: Action1Execute(); break;
      case Command::Undo: Undo(); break;
      case Command::Redo: Redo(); break;
    }
  } catch (const std::exception& error) {
    view_.ShowError(error.what());
  }
}

void WindowCore::Button1Click() {
  if (IsLoading()) return;  // the box is about to change
  const std::string text = MemoText();
  const bool HalfWidthExclusive = view_.IsChecked(Control::CheckBox1);
  const std::string restored = services_.restoreText(text, HalfWidthExclusive);
  SetMemoText(restored);
  const RestoreHint hint =
      HintAfterRestore(text, HalfWidthExclusive, restored, services_.restoreText);
  if (hint != RestoreHint::None) ShowHint(HintText(hint, HalfWidthExclusive));
}

void WindowCore::Button2Click() { view_.Close(); }

// While a file loads, "クリア" gives up on it and leaves the box as it was.
void WindowCore::Button3Click() {
  if (IsLoading()) {
    EndLoad();
    return;
  }
  SetMemoText({});
}

// The repair reads the box's Shift_JIS bytes and gives back the whole text in
// UTF-8, which the box shows as it is: characters that Shift_JIS lacks (from
// an encoded word in UTF-8, say) show too.
void WindowCore::Action1Execute() {
  if (IsLoading()) return;  // the box is about to change
  view_.ReplaceMemo(RepairedForDisplay(services_.repairText(MemoText())));
}

// While a file loads the box is about to change: nothing is taken back or
// made again then.
void WindowCore::Undo() {
  if (!IsLoading()) view_.UndoMemo();
}

void WindowCore::Redo() {
  if (!IsLoading()) view_.RedoMemo();
}

void WindowCore::WMDropFiles(const std::filesystem::path& firstDropped) {
  HideHint();
  EndLoad();  // a new drop gives up on a load still running
  const std::u8string name = firstDropped.filename().u8string();
  loadingName_.assign(name.begin(), name.end());
  const unsigned number = ++loadNumber_;
  try {
    load_.emplace(firstDropped, services_.readDroppedFile, [relay = relay_, number] {
      const std::lock_guard lock(relay->mutex);
      if (relay->view != nullptr) relay->view->PostLoadFinished(number);
    });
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

void WindowCore::LoadFinished(unsigned number) {
  if (load_ && number == loadNumber_) FinishLoad();  // else one given up on
}

void WindowCore::UserInput() { HideHint(); }

void WindowCore::ShowHint(std::string_view utf8) {
  view_.ShowHint(utf8);
  hintShown_ = true;
}

void WindowCore::HideHint() {
  if (!hintShown_) return;
  hintShown_ = false;
  view_.HideHint();
}

void WindowCore::FinishLoad() {
  const std::optional<DroppedFile> file = load_->TakeIfRead();
  EndLoad();
  HandOver(
      file, [this](std::string_view text) { ShowLoaded(text); }, [this] { ShowTooLarge(); });
}

// A line too long for the box to follow quickly is shown all the same, since
// the box must hold the text as it is; the warning points to the filter,
// which takes such a text in its stride.
void WindowCore::ShowLoaded(std::string_view bytes) {
  const std::u16string shown = Cp932ToDisplay(bytes);
  view_.ReplaceMemo(shown);
  if (LongestLine(shown) > kSlowLineLength) ShowSlowLine();
}

void WindowCore::EndLoad() {
  if (!load_) return;
  load_.reset();
  ShowLoading(false);
}

// While a file loads, the title names it, the busy cursor shows, and the
// box and "OK" wait: the box is about to change.
void WindowCore::ShowLoading(bool loading) {
  if (loading == loadingShown_) return;
  loadingShown_ = loading;
  view_.SetMemoReadOnly(loading);
  view_.EnableControl(Control::Button1, !loading);
  view_.SetTitle(loading ? LoadingTitle(loadingName_) : std::string(Form1Layout.caption));
  view_.ShowBusyCursor(loading);
}

void WindowCore::ShowTooLarge() {
  view_.ShowWarning("「" + loadingName_ + "」は大きすぎるため読み込めません。読み込めるファイルは " +
                    std::to_string(MaxDroppedFileBytes / kMebibyte) + " MB までです。");
}

void WindowCore::ShowSlowLine() {
  view_.ShowWarning("「" + loadingName_ + "」には " + std::to_string(kSlowLineLength / 10000) +
                    " 万文字を超える長い行があるため、この画面では表示や入力に時間がかかります。"
                    "このようなテキストは kotonami-cli（前後を残して修復するなら "
                    "kotonami-cli --repair）で速く処理できます。");
}

std::u16string RepairedForDisplay(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    if (lead == '\r') {
      text += u'\n';
      at += at + 1 < utf8.size() && utf8[at + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::size_t length = SequenceLength(lead);
    const std::optional<char32_t> point = DecodeSequence(utf8, at, length);
    if (!point) {
      text += kReplacement;
      ++at;
      continue;
    }
    AppendUtf16(*point, text);
    at += length;
  }
  return text;
}

std::string LoadingTitle(std::string_view fileName) {
  return std::string(Form1Layout.caption) + " - " + std::string(fileName) + " を読み込み中…";
}

int RunProgram(const std::function<void()>& startAndRun,
               const std::function<void(std::string_view utf8)>& showError) {
  try {
    startAndRun();
  } catch (const std::exception& error) {
    showError(error.what());
  } catch (...) {
    showError("unknown error");
  }
  return 0;
}

}  // namespace kotonami::window
