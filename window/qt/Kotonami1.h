// The main window on Qt Widgets: the view of the window's core. It builds
// the controls from the stored layout, paints, and turns Qt's events (clicks,
// keys, drops, the context menu) into the core's commands; the core decides
// what they do.
#pragma once

#include <QWidget>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "StoredLayout.h"
#include "WindowCore.h"
#include "WindowServices.h"
#include "WindowView.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPoint;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace kotonami {

class TForm1 : public QWidget, private window::WindowView {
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
  std::string MemoText() const { return core_.MemoText(); }
  // Replaces the whole content of Memo1 as one edit, which Ctrl+Z takes back
  // and Ctrl+Shift+Z or Ctrl+Y makes again.
  void SetMemoText(std::string_view bytes) { core_.SetMemoText(bytes); }

  // Whether a dropped file is being read.
  bool IsLoading() const { return core_.IsLoading(); }

  // Memo1's context menu: the text box's own, then Action1, whose hint shows
  // as the pointer rests on it. The caller owns it.
  QMenu* CreateMemo1Menu(const QPoint& position);

  // Loads a file named on the command line as a dropped one.
  void OpenFile(const std::filesystem::path& path) { core_.WMDropFiles(path); }

  // The hint over the box after "OK", while it shows; none otherwise.
  QLabel* ShownHint() const;

 protected:
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window itself: its title, closing it, the application's override
  // cursor, and the load's word queued to the window's thread.
  void SetTitle(std::string_view utf8) override;
  void Close() override;
  void ShowBusyCursor(bool busy) override;
  void PostLoadFinished(unsigned number) override;
  // Message boxes: the error one modal, the warning one not.
  void ShowError(std::string_view utf8) override;
  void ShowWarning(std::string_view utf8) override;
  // A tool-tip window over the box; a filter on the application hears the
  // next key or click while it shows.
  void ShowHint(std::string_view utf8) override;
  void HideHint() override;
  // The widgets' state.
  bool IsChecked(window::Control checkBox) const override;
  void EnableControl(window::Control control, bool enabled) override;
  // The text box, whose document keeps the undo history.
  void SetMemoReadOnly(bool readOnly) override;
  std::u16string MemoShown() const override;
  void ReplaceMemo(std::u16string_view shown) override;
  void UndoMemo() override;
  void RedoMemo() override;

  void CreateControls();
  void FormCreate();
  // Hands the first item of a drop, if it is a local file, to the core.
  void WMDropFiles(const QUrl& firstDropped);
  void UseStoredFont();
  void UseCompactCheckBox();
  void AddKeyboardCommands();
  void ConnectCommand(QPushButton* button, window::Command command);
  QWidget* ControlWidget(window::Control control) const;

  std::array<QWidget*, window::Form1ControlCount> controls_{};
  QLabel* hint_ = nullptr;
  QObject* inputWatcher_ = nullptr;
  // Last, so that it goes first: a load's word never finds the view half gone.
  window::WindowCore core_;
};

}  // namespace kotonami
