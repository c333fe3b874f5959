// What the Qt view alone does for the hint after "OK", the clipboard and Qt's
// own texts, under the offscreen platform: the hint shows over the box and
// goes at the next key or click; a copy leaves as plain text beside the
// bytes, and a paste of them gives the bytes back; the box's context menu
// comes in Japanese. Which hint and why is the core's, tested against a fake
// view.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "Application.h"
#include "FormTestSupport.h"
#include "Kotonami1.h"
#include "MemoClipboard.h"
#include "RestoreText.h"

using kotonami::TForm1;

namespace {

const QString kBytesFormat = QString::fromLatin1(kotonami::window::MemoBytesFormat);
// 髙 in its NEC-selected form, which the box shows with a form selector, then 橋.
const QByteArray kTakahashi("\xEE\xE0\x8B\xB4");

}  // namespace

class FormHintClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(kotonami::UseJapaneseQtTexts(*qApp)); }

  // A lower-case "?b?" word: the box holds the restore's result, and the
  // hint over the box points to Ctrl+R until the next key or click.
  void hintShowsAfterOkAndGoesAtTheNextInput_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a key") << true;
    QTest::newRow("a click") << false;
  }
  void hintShowsAfterOkAndGoesAtTheNextInput() {
    QFETCH(bool, byKey);
    TForm1 form;
    ShowAndActivate(form);
    const std::string text = "Subject: =?ISO-2022-JP?b?GyRCJEgkJCQmGyhC?=";
    form.SetMemoText(text);
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(MemoBytes(form), QByteArray::fromStdString(kotonami::RestoreText(text, true)));
    QLabel* hint = form.ShownHint();
    QVERIFY(hint != nullptr);
    QVERIFY2(hint->text().contains(QStringLiteral("Ctrl+R")), qPrintable(hint->text()));
    QVERIFY(hint->isWindow());
    QVERIFY(!hint->hasFocus());
    if (byKey) {
      QTest::keyClick(form.Memo1, Qt::Key_Right);
    } else {
      QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton);
    }
    QVERIFY(form.ShownHint() == nullptr);
  }

  void noHintAfterAGoodRestore() {
    TForm1 form;
    ShowAndActivate(form);
    form.SetMemoText("Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=");
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(MemoBytes(form), QByteArray("\x82\xC6\x82\xA2\x82\xA4"));
    QVERIFY(form.ShownHint() == nullptr);
  }

  // Copied out: plain text without the selector, and the bytes beside it.
  // Pasted back: exactly the bytes; plain text alone takes the form that
  // each character encodes to.
  void copyIsPlainTextAndPasteGivesTheBytesBack() {
    TForm1 form;
    form.SetMemoText(kTakahashi.toStdString());
    QCOMPARE(form.Memo1->toPlainText().size(), 3);  // 髙, its selector, 橋
    form.Memo1->selectAll();
    form.Memo1->copy();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QStringLiteral("髙橋"));
    QCOMPARE(copied->data(kBytesFormat), kTakahashi);

    form.SetMemoText("");
    form.Memo1->paste();
    QCOMPARE(MemoBytes(form), kTakahashi);

    QGuiApplication::clipboard()->setText(QStringLiteral("髙橋"));
    form.SetMemoText("");
    form.Memo1->paste();
    QCOMPARE(MemoBytes(form), QByteArray("\xFB\xFC\x8B\xB4"));

    // Bytes left behind beside another text are not taken for it.
    auto* other = new QMimeData;
    other->setText(QStringLiteral("橋"));
    other->setData(kBytesFormat, kTakahashi);
    QGuiApplication::clipboard()->setMimeData(other);
    form.SetMemoText("");
    form.Memo1->paste();
    QCOMPARE(MemoBytes(form), QByteArray("\x8B\xB4"));
  }

  // Qt's own items in Japanese, then "前後を残して修復", whose hint shows.
  void contextMenuIsJapanese() {
    TForm1 form;
    form.SetMemoText("abc");
    form.Memo1->selectAll();
    std::unique_ptr<QMenu> menu(form.CreateMemo1Menu({5, 5}));
    QStringList texts;
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    const QStringList japanese{
        QStringLiteral("元に戻す(&U)\tCtrl+Z"), QStringLiteral("やり直す(&R)\tCtrl+Y"),
        QStringLiteral("切り取り(&T)\tCtrl+X"), QStringLiteral("コピー(&C)\tCtrl+C"),
        QStringLiteral("貼り付け(&P)\tCtrl+V"), QStringLiteral("削除"),
        QStringLiteral("すべてを選択\tCtrl+A"),  QStringLiteral("前後を残して修復")};
    QCOMPARE(texts, japanese);
    QVERIFY(menu->toolTipsVisible());
    QVERIFY(!menu->actions().last()->toolTip().isEmpty());
  }
};

QTEST_MAIN(FormHintClipboardTest)
#include "form_hint_clipboard_test.moc"
