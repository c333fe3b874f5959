// What the window's behaviour asks of a toolkit: the few things that differ
// from one toolkit to the next. A view implements it over its controls and
// hands its events to the WindowCore; it decides nothing itself.
#pragma once

#include <string>
#include <string_view>

#include "StoredLayout.h"

namespace kotonami::window {

class WindowView {
 public:
  virtual ~WindowView() = default;

  // The text box's text as shown, each line break a line feed.
  virtual std::u16string MemoShown() const = 0;
  // Replaces the text box's whole text as one edit, which the view's undo
  // takes back; the caret goes to the start.
  virtual void ReplaceMemo(std::u16string_view shown) = 0;
  // Takes back the last edit of the text box, or makes it again.
  virtual void UndoMemo() = 0;
  virtual void RedoMemo() = 0;
  // Whether "半角排他モード" shows its check mark.
  virtual bool IsChecked(Control checkBox) const = 0;

  virtual void SetMemoReadOnly(bool readOnly) = 0;
  virtual void EnableControl(Control control, bool enabled) = 0;
  virtual void SetTitle(std::string_view utf8) = 0;
  // The busy cursor over the window, or the usual ones again.
  virtual void ShowBusyCursor(bool busy) = 0;

  // An error box captioned with the application title; returns once the
  // user has closed it.
  virtual void ShowError(std::string_view utf8) = 0;
  // A warning captioned with the application title, shown without waiting
  // for the user where the toolkit can, so that the event that led to it ends.
  virtual void ShowWarning(std::string_view utf8) = 0;
  // A short hint over the text box that waits for nothing and takes no
  // focus: it stays until HideHint, at the user's next key or click.
  virtual void ShowHint(std::string_view utf8) = 0;
  virtual void HideHint() = 0;
  // Closes the window, which ends the program.
  virtual void Close() = 0;

  // Called on a dropped file's reading thread once load `number` has its
  // result, while the view exists: it only posts the number to the window's
  // thread, which hands it to WindowCore::LoadFinished.
  virtual void PostLoadFinished(unsigned number) = 0;
};

}  // namespace kotonami::window
