/*
 * Keeps undo and redo as two stacks of whole texts around text_, the copy of what the control
 * shows. Leave turns that copy into a step, Keep stacks it and trims to the budget, and Show or
 * Changed then gives text_ its new value.
 */
#include "EditHistory.h"

#include <utility>

namespace kotonami {

EditHistory::EditHistory(HWND edit, std::size_t budget)
    : edit_(edit), budget_(budget), text_(ControlText()) {}

EditHistory::Selection EditHistory::CurrentSelection() const {
  Selection selection;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start),
               reinterpret_cast<LPARAM>(&selection.end));
  return selection;
}

std::wstring EditHistory::ControlText() const {
  // The extra unit is room for the terminating NUL; the resize cuts the string to what was really
  // copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void EditHistory::Replace(std::wstring text) {
  DropRedo();
  Keep(undo_, Leave(CurrentSelection()));
  Show({std::move(text), {}, {}});
}

bool EditHistory::Undo() {
  if (undo_.empty()) return false;

  Step step = std::move(undo_.back());
  undo_.pop_back();
  held_ -= step.text.size();
  // leftAt_ rather than the current selection, so a later redo puts the caret where the change had
  // left it.
  Keep(redo_, Leave(leftAt_));
  Show(std::move(step));
  return true;
}

bool EditHistory::Redo() {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  held_ -= step.text.size();
  Keep(undo_, Leave(CurrentSelection()));
  Show(std::move(step));
  return true;
}

void EditHistory::BeforeInput() {
  if (!showing_) selectionBeforeInput_ = CurrentSelection();
}

void EditHistory::Changed() {
  if (showing_) return;
  std::wstring text = ControlText();
  // The control may tell of a change late, when it paints after the text was
  // set: that is no edit.
  if (text == text_) return;
  // After typing leaves the caret at 5, input starting at 5 adds no step; input starting at 2
  // does.
  const bool joins = typing_ && selectionBeforeInput_ == leftAt_;
  DropRedo();
  if (!joins) Keep(undo_, Leave(selectionBeforeInput_.value_or(CurrentSelection())));
  text_ = std::move(text);
  typing_ = true;
  leftAt_ = CurrentSelection();
  selectionBeforeInput_.reset();
}

void EditHistory::Show(Step step) {
  // While this is set, BeforeInput and Changed return at once, so the history's own update records
  // nothing.
  showing_ = true;
  SetWindowTextW(edit_, step.text.c_str());
  SendMessageW(edit_, EM_SETSEL, step.selection.start, step.selection.end);
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  showing_ = false;
  text_ = std::move(step.text);
  leftAt_ = step.leftAt;
  typing_ = false;
  selectionBeforeInput_.reset();
}

EditHistory::Step EditHistory::Leave(Selection selection) {
  // Moves text_ out, so the caller must set it again.
  return {std::move(text_), selection, leftAt_};
}

void EditHistory::Keep(std::vector<Step>& steps, Step step) {
  held_ += step.text.size();
  steps.push_back(std::move(step));
  // Over the budget, the oldest steps taken back go first, then the oldest
  // steps to take back; the step just kept stays.
  for (std::vector<Step>* oldest : {&redo_, &undo_}) {
    // With a budget of 10, undo texts of 4 and 4 plus a new 5 hold 13; dropping the first leaves
    // 9.
    while (held_ > budget_ && oldest->size() > (oldest == &steps ? 1u : 0u)) {
      held_ -= oldest->front().text.size();
      oldest->erase(oldest->begin());
    }
  }
}

void EditHistory::DropRedo() {
  for (const Step& step : redo_) held_ -= step.text.size();
  redo_.clear();
}

}  // namespace kotonami
