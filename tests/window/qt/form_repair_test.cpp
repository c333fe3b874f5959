// "前後を残して修復" under the offscreen platform: the item in the text box's
// context menu and Ctrl+R reach the repair, as one edit that Ctrl+Z takes
// back. What the repair gives is the core's, tested against a fake view.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "FormTestSupport.h"
#include "Kotonami1.h"

using kotonami::TForm1;

namespace {

const QString kItem = QStringLiteral("前後を残して修復");

QAction* RepairItemOf(QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (action->text() == kItem) return action;
  }
  return nullptr;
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

};

QTEST_MAIN(FormRepairTest)
#include "form_repair_test.moc"
