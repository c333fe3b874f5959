// The main window's behaviour, whatever the toolkit: a text box holding
// Shift_JIS text, "OK" to restore it in place, "クリア" to empty it and "終了"
// to end the program. A file dropped anywhere on the window loads its text
// into the box, read on a thread of its own; nothing is restored until "OK".
// "前後を残して修復" (Ctrl+R) repairs the whole text in place instead, keeping
// everything around the damage. Each command that replaces the text is one
// edit that Ctrl+Z takes back. Where "OK" leaves the box empty, meets damage
// it does not take or would do more in the other mode, a hint over the box
// says what to try; it goes at the next key or click. The view shows; the
// core decides.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DroppedFileLoad.h"
#include "StoredLayout.h"
#include "WindowServices.h"
#include "WindowView.h"

namespace kotonami::window {

class WindowCore {
 public:
  // Starts with an empty text box; the view is told nothing yet. The view
  // outlives the core.
  explicit WindowCore(WindowView& view, WindowServices services = {});
  // Gives up on a load still running; a read that returns later tells no one.
  ~WindowCore();
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  // The content of Memo1 as Shift_JIS bytes. A text that was set and not
  // edited since comes back byte for byte.
  std::string MemoText() const;
  // Replaces the whole content of Memo1 as one edit.
  void SetMemoText(std::string_view bytes);

  // Whether a dropped file is being read.
  bool IsLoading() const { return load_.has_value(); }

  // Runs `command`; an exception it throws is shown in an error box, and
  // the window goes on.
  void Execute(Command command);

  void Button1Click();    // "OK"
  void Button2Click();    // "終了"
  void Button3Click();    // "クリア"
  void Action1Execute();  // "前後を残して修復"
  void Undo();
  void Redo();

  // Starts loading the text of the first dropped file into Memo1; a new drop
  // gives up on a load still running.
  void WMDropFiles(const std::filesystem::path& firstDropped);
  // The view's word that load `number` has its result.
  void LoadFinished(unsigned number);

  // The view's word of a key pressed or a mouse button pressed anywhere in
  // the program, before the window handles it: a hint shown goes.
  void UserInput();

 private:
  struct LoadRelay;

  void FinishLoad();
  // Fills the box with a loaded text, and warns of a line it would be slow on.
  void ShowLoaded(std::string_view bytes);
  // Ends the loading state; a load still running is given up on.
  void EndLoad();
  void ShowLoading(bool loading);
  void ShowTooLarge();
  void ShowSlowLine();
  void ShowHint(std::string_view utf8);
  void HideHint();

  WindowView& view_;
  WindowServices services_;
  std::optional<DroppedFileLoad> load_;
  unsigned loadNumber_ = 0;  // tells the load's own word from an earlier one's
  std::shared_ptr<LoadRelay> relay_;  // the loads' way to the view
  std::string loadingName_;  // the file name of the load, for the user to read
  bool loadingShown_ = false;
  bool hintShown_ = false;
};

// The repair's UTF-8 as the text box shows it: UTF-16, each line break (CR
// LF, or a CR or a line feed alone) a line feed; a byte that starts no
// character a U+FFFD.
std::u16string RepairedForDisplay(std::string_view utf8);

// The title while `fileName` loads.
std::string LoadingTitle(std::string_view fileName);

// Runs the program's start-up and event loop. An exception that escapes them
// is shown with `showError`; the program's exit code is 0 either way.
int RunProgram(const std::function<void()>& startAndRun,
               const std::function<void(std::string_view utf8)>& showError);

}  // namespace kotonami::window
