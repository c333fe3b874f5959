// The undo history of whole texts over a fake text box: commands and runs
// of typing as steps, the selection each step comes back with, and the
// budget of characters it holds.
#include <string>

#include <gtest/gtest.h>

#include "EditHistory.h"

namespace kotonami {
namespace {

// A text box that types at its selection and tells the history as a toolkit
// does: before the input, then once the text has changed.
class FakeBox : public EditBox {
 public:
  std::wstring Text() const override { return text; }
  EditSelection Selection() const override { return selection; }
  void Show(const std::wstring& shown, EditSelection at) override {
    text = shown;
    selection = at;
  }

  void Type(EditHistory& history, const std::wstring& typed) {
    for (const wchar_t character : typed) {
      history.BeforeInput();
      text.replace(selection.start, selection.end - selection.start, 1, character);
      selection.start = selection.end = selection.start + 1;
      history.Changed();
    }
  }
  void PutCaret(std::uint32_t at) { selection = {at, at}; }

  std::wstring text;
  EditSelection selection;
};

// A run of typing at one place is one step; typing somewhere else starts
// another, and a new edit drops the steps that were taken back.
TEST(EditHistory, EachRunOfTypingIsAStepOfItsOwn) {
  FakeBox box;
  EditHistory history(box);
  history.Replace(L"mail");
  box.PutCaret(4);
  box.Type(history, L" body");
  box.PutCaret(0);
  box.Type(history, L"Re: ");
  ASSERT_EQ(box.text, L"Re: mail body");
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"mail body");
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"mail");
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(box.text, L"mail body");
  EXPECT_EQ(box.selection, (EditSelection{9, 9}));  // where the typing left it
  box.Type(history, L"!");
  EXPECT_EQ(box.text, L"mail body!");
  EXPECT_FALSE(history.Redo());  // "Re: " is gone for good
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"mail body");
}

// A command's replacement is one step, also right after typing, and comes
// back with the selection there was before it.
TEST(EditHistory, AReplacementIsOneStepWithItsSelection) {
  FakeBox box;
  EditHistory history(box);
  box.Type(history, L"typed");
  box.selection = {1, 3};
  history.Replace(L"restored");
  EXPECT_EQ(box.selection, (EditSelection{0, 0}));
  EXPECT_FALSE(history.Redo());
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"typed");
  EXPECT_EQ(box.selection, (EditSelection{1, 3}));
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"");
  EXPECT_FALSE(history.Undo());
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(history.CanRedo());
}

// The history holds a bounded number of characters: past the budget the
// oldest steps go, and the latest stays even when it alone is past it.
TEST(EditHistory, TheOldestStepsGoAndTheLatestStays) {
  FakeBox box;
  EditHistory history(box, 8);
  for (const wchar_t* text : {L"aaaa", L"bbbb", L"cccc"}) history.Replace(text);
  ASSERT_TRUE(history.Undo());  // "", "aaaa" and "bbbb" fit
  ASSERT_TRUE(history.Redo());
  history.Replace(L"dddddddddddd");  // "cccc" kept: "" and "aaaa" go
  history.Replace(L"e");             // "dddddddddddd" kept alone
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(box.text, L"dddddddddddd");
  EXPECT_FALSE(history.Undo());
  EXPECT_EQ(box.text, L"dddddddddddd");
}

}  // namespace
}  // namespace kotonami
