// The main window: a text box holding Shift_JIS text, "OK" to restore it in
// place, "クリア" to empty it and "終了" to end the program. A file dropped
// anywhere on the window loads its text into the box, read on a thread of its
// own; nothing is restored until "OK". "前後を残して修復" in the box's context
// menu (Ctrl+R) repairs the whole text in place instead, keeping everything
// around the damage. Each command that replaces the text is one edit that
// Ctrl+Z takes back.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DroppedFile.h"
#include "DroppedFileLoad.h"
#include "WindowServices.h"

class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QPoint;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace Ui {
class TForm1;  // the stored layout, as uic generates it
}

namespace kotonami {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its stored layout, then runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr, WindowServices services = {});
  ~TForm1() override;

  // The controls, in their declared order; the form owns them.
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
  QPushButton* Button2;
  QCheckBox* CheckBox1;
  QPushButton* Button3;
  // "前後を残して修復", in Memo1's context menu and on Ctrl+R.
  QAction* Action1;

  // The content of Memo1 as Shift_JIS bytes. A text that was set and not
  // edited since comes back byte for byte.
  std::string MemoText() const;
  // Replaces the whole content of Memo1 as one edit, which Ctrl+Z takes back
  // and Ctrl+Shift+Z or Ctrl+Y makes again.
  void SetMemoText(std::string_view bytes);

  // Whether a dropped file is being read.
  bool IsLoading() const { return load_.has_value(); }

  void FormCreate();
  void Button1Click();  // "OK"
  void Button2Click();  // "終了"
  void Button3Click();  // "クリア"
  void Action1Execute();  // "前後を残して修復"

  // Memo1's context menu: the text box's own, then Action1. The caller owns it.
  QMenu* CreateMemo1Menu(const QPoint& position);

 protected:
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Starts loading the text of the first item of a drop into Memo1.
  void WMDropFiles(const QUrl& firstDropped);
  void PollLoad();
  void FinishLoad();
  // Ends the loading state; a load still running is given up on.
  void EndLoad();
  void ShowLoading(bool loading);
  void ShowTooLarge();

  void UseStoredFont();
  void UseCompactCheckBox();
  // The hints over the controls, which the window on Windows shows too.
  void UseToolTips();
  void AddKeyboardCommands();
  void AddRepairCommand();
  // Replaces the whole content of Memo1 with `text` as one edit.
  void ReplaceMemo1(const QString& text);
  std::function<void()> Guarded(void (TForm1::*handler)());

  std::unique_ptr<Ui::TForm1> ui_;
  WindowServices services_;
  QString storedTitle_;
  std::optional<DroppedFileLoad> load_;
  QString loadingName_;  // the file name of the load, for the user to read
  bool loadingShown_ = false;
  QTimer loadPoll_;
};

}  // namespace kotonami
