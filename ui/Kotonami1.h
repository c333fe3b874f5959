// The main window: a text box holding Shift_JIS text, "OK" to restore it in
// place, "クリア" to empty it and "終了" to end the program. A file dropped
// anywhere on the window loads its text into the box, read on a thread of its
// own; nothing is restored until "OK". Each command that replaces the text is
// one edit that Ctrl+Z takes back.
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
#include "RestoreText.h"

class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace Ui {
class TForm1;  // the stored layout, as uic generates it
}

namespace kotonami {

// What the window calls on besides Qt. Tests put in ones that fail.
struct WindowServices {
  std::function<std::string(std::string_view text, bool HalfWidthExclusive)> restoreText =
      RestoreText;
  DroppedFileLoad::Reader readDroppedFile = [](const std::filesystem::path& path) {
    return ReadDroppedFile(path);
  };
};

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
  void AddKeyboardCommands();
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
