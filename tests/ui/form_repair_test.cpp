// "前後を残して修復" under the offscreen platform: the item in the text box's
// context menu and Ctrl+R repair the whole text in place, as one edit that
// Ctrl+Z takes back.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "Kotonami1.h"
#include "MessageBoxWatcher.h"

using kotonami::TForm1;

namespace {

const QString kItem = QStringLiteral("前後を残して修復");

QAction* RepairItemOf(QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (action->text() == kItem) return action;
  }
  return nullptr;
}

void ShowAndActivate(QWidget& window) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class FormRepairTest : public QObject {
  Q_OBJECT

 private slots:
  // A header with ASCII around an encoded word comes back whole.
  void contextMenuItemRepairsTheWholeText() {
    TForm1 form;
    form.Memo1->setPlainText(QStringLiteral("Subject: 第24=?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=No.4 (URL)"));
    std::unique_ptr<QMenu> menu(form.CreateMemo1Menu({5, 5}));
    QAction* item = RepairItemOf(*menu);
    QVERIFY(item != nullptr);
    QVERIFY(menu->actions().size() > 1);  // the box's own items stay
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    item->trigger();
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Subject: 第24というNo.4 (URL)"));
  }

  void ctrlRRepairsFromAnyFocus_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the box") << QStringLiteral("Memo1");
    QTest::newRow("on OK") << QStringLiteral("Button1");
  }
  void ctrlRRepairsFromAnyFocus() {
    QFETCH(QString, focus);
    TForm1 form;
    ShowAndActivate(form);
    form.Memo1->setPlainText(QStringLiteral("Re: ^[$B$3$s$K$A$O^[(B!\nSubject: =?UTF-8?B?5pel?="));
    auto* focused = form.findChild<QWidget*>(focus);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Re: こんにちは!\nSubject: 日"));
  }

  // Line breaks become the box's own; characters Shift_JIS lacks show too.
  void lineBreaksAndCharactersShiftJisLacks() {
    TForm1 form;
    form.SetMemoText("=?utf-8?q?caf=C3=A9?=\r\nsecond\rthird");
    form.Action1->trigger();
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("café\nsecond\nthird"));
  }

  // Split Shift_JIS in the box's bytes comes back whole.
  void splitShiftJisInTheBox() {
    TForm1 form;
    form.SetMemoText("\x82\xB1\x82\r\n\xF1\x82\xC9");
    form.Action1->trigger();
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("こんに"));
  }

  void ctrlZUndoesTheRepair() {
    TForm1 form;
    ShowAndActivate(form);
    const QString damaged = QStringLiteral("x =?UTF-8?B?5pel?= y");
    form.Memo1->setPlainText(damaged);
    form.Button1->setFocus();
    QTest::keyClick(form.Button1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("x 日 y"));
    QTest::keyClick(form.Button1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.Memo1->toPlainText(), damaged);
    QTest::keyClick(form.Button1, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("x 日 y"));
  }

  // A failing repair shows its error and leaves the box as it was.
  void failingRepairShowsAnErrorBox() {
    kotonami::WindowServices services;
    services.repairText = [](std::string_view) -> std::string {
      throw std::runtime_error("no repair here");
    };
    TForm1 form(nullptr, services);
    form.Memo1->setPlainText(QStringLiteral("text"));
    MessageBoxWatcher watcher;
    form.Action1->trigger();
    QVERIFY(watcher.seen());
    QVERIFY2(watcher.text().contains(QStringLiteral("no repair here")), qPrintable(watcher.text()));
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("text"));
  }
};

QTEST_MAIN(FormRepairTest)
#include "form_repair_test.moc"
