#include "EditHistory.h"

#include <utility>

namespace kotonami {

EditHistory::EditHistory(EditBox& box, std::size_t budget)
    : box_(box), budget_(budget), text_(box.Text()) {}

void EditHistory::Replace(std::wstring text) {
  DropRedo();
  Keep(undo_, Leave(box_.Selection()));
  Show({std::move(text), {}, {}});
}

bool EditHistory::Undo() {
  if (undo_.empty()) return false;

  Step step = std::move(undo_.back());
  undo_.pop_back();
  held_ -= step.text.size();
  Keep(redo_, Leave(leftAt_));
  Show(std::move(step));
  return true;
}

bool EditHistory::Redo() {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  held_ -= step.text.size();
  Keep(undo_, Leave(box_.Selection()));
  Show(std::move(step));
  return true;
}

void EditHistory::BeforeInput() {
  if (!showing_) selectionBeforeInput_ = box_.Selection();
}

void EditHistory::Changed() {
  if (showing_) return;
  std::wstring text = box_.Text();
  // The control may tell of a change late, when it paints after the text was
  // set: that is no edit.
  if (text == text_) return;
  const bool joins = typing_ && selectionBeforeInput_ == leftAt_;
  DropRedo();
  if (!joins) Keep(undo_, Leave(selectionBeforeInput_.value_or(box_.Selection())));
  text_ = std::move(text);
  typing_ = true;
  leftAt_ = box_.Selection();
  selectionBeforeInput_.reset();
}

void EditHistory::Show(Step step) {
  showing_ = true;
  box_.Show(step.text, step.selection);
  showing_ = false;
  text_ = std::move(step.text);
  leftAt_ = step.leftAt;
  typing_ = false;
  selectionBeforeInput_.reset();
}

EditHistory::Step EditHistory::Leave(Selection selection) {
  return {std::move(text_), selection, leftAt_};
}

void EditHistory::Keep(std::vector<Step>& steps, Step step) {
  held_ += step.text.size();
  steps.push_back(std::move(step));
  // Over the budget, the oldest steps taken back go first, then the oldest
  // steps to take back; the step just kept stays.
  for (std::vector<Step>* oldest : {&redo_, &undo_}) {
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
