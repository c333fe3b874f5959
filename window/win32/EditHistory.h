// The text box's undo history. The EDIT control remembers one edit only, and
// Ctrl+Z there toggles: "OK" would wipe out the typing before it, and a
// second Ctrl+Z would bring the restore back. This history keeps each step
// as the whole text and selection before it, with the steps taken back ready
// to be made again: each replacement of the whole text by a command is one
// step, and so is each run of typing at one place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kotonami {

class EditHistory {
 public:
  // The history of `edit`, which holds `budget` characters of earlier texts
  // at most: the oldest steps go first, the latest always stays.
  explicit EditHistory(HWND edit, std::size_t budget = kDefaultBudget);

  // Replaces the whole text as one step; the caret goes to the start.
  void Replace(std::wstring text);
  // Takes the last step back, or makes the last step taken back again:
  // false when there is none.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // The control's text, as the history last saw it change.
  const std::wstring& Text() const { return text_; }

  // The control is about to handle input that may change its text.
  void BeforeInput();
  // The control's text has changed (EN_CHANGE). A change that starts where
  // the last one left the caret joins its run of typing; any other starts a
  // step of its own.
  void Changed();

  // 64 Mi characters: four texts of the longest file a drop loads.
  static constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;

 private:
  struct Selection {
    DWORD start = 0;
    DWORD end = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
  };
  // A text to go back or forth to: the selection to show with it, and where
  // the change that made it left the selection (a redo shows it there).
  struct Step {
    std::wstring text;
    Selection selection;
    Selection leftAt;
  };

  Selection CurrentSelection() const;
  std::wstring ControlText() const;
  // Shows `step` in the control; the text before it is taken as it is.
  void Show(Step step);
  // The shown text as a step, with `selection` to show it with.
  Step Leave(Selection selection);
  void Keep(std::vector<Step>& steps, Step step);
  void DropRedo();

  HWND edit_;
  std::size_t budget_;
  std::size_t held_ = 0;  // characters in the steps of both lists
  std::wstring text_;     // the control's text as the last change left it
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  bool typing_ = false;  // a run of typing is open
  Selection leftAt_;     // where the last change, or the step shown, left the selection
  std::optional<Selection> selectionBeforeInput_;
  bool showing_ = false;  // the control's change is the history's own
};

}  // namespace kotonami
