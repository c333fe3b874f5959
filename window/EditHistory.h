// An undo history of whole texts, for a text box whose toolkit keeps none
// worth the name (the Windows EDIT control remembers one edit only, and
// Ctrl+Z there toggles: "OK" would wipe out the typing before it, and a
// second Ctrl+Z would bring the restore back). It keeps each step as the
// whole text and selection before it, with the steps taken back ready to be
// made again: each replacement of the whole text by a command is one step,
// and so is each run of typing at one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kotonami {

struct EditSelection {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const EditSelection&, const EditSelection&) = default;
};

// The text box as the history sees it, in the toolkit's code units.
class EditBox {
 public:
  virtual ~EditBox() = default;
  virtual std::wstring Text() const = 0;
  virtual EditSelection Selection() const = 0;
  // Shows `text` with `selection`, scrolled to the caret.
  virtual void Show(const std::wstring& text, EditSelection selection) = 0;
};

class EditHistory {
 public:
  // The history of `box`, which holds `budget` characters of earlier texts
  // at most: the oldest steps go first, the latest always stays.
  explicit EditHistory(EditBox& box, std::size_t budget = kDefaultBudget);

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
  using Selection = EditSelection;
  // A text to go back or forth to: the selection to show with it, and where
  // the change that made it left the selection (a redo shows it there).
  struct Step {
    std::wstring text;
    Selection selection;
    Selection leftAt;
  };

  // Shows `step` in the control; the text before it is taken as it is.
  void Show(Step step);
  // The shown text as a step, with `selection` to show it with.
  Step Leave(Selection selection);
  void Keep(std::vector<Step>& steps, Step step);
  void DropRedo();

  EditBox& box_;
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
