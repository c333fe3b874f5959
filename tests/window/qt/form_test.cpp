// The Qt window under the offscreen platform, for what the view alone does
// (what the commands do is the core's, tested against a fake view): its
// controls and keys wired to the commands, the stored layout and how it
// follows a resize, the text box's bytes and undo, the font, the icon, and
// the error box for a failing handler.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractScrollArea>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QScrollBar>
#include <QCloseEvent>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "Application.h"
#include "Cp932Text.h"
#include "FormTestSupport.h"
#include "Kotonami1.h"
#include "MessageBoxWatcher.h"

using kotonami::TForm1;

namespace {

void SetMemoBytes(TForm1& form, const QByteArray& bytes) { form.SetMemoText(bytes.toStdString()); }

void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

// The road of a typical header: the encoded word holds ESC '$B' '$H$$$&' ESC '(B'.
const QByteArray kHeader("Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=");
const QByteArray kToIu("\x82\xC6\x82\xA2\x82\xA4");                       // という
const QByteArray kKonnichiwa("\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD");  // こんにちは
const QByteArray kKon("\x82\xB1\x82\xF1");                                 // こん

}  // namespace

class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void startsEmptyAndClear() {
    TForm1 form;
    QVERIFY(MemoBytes(form).isEmpty());
    QVERIFY(!form.CheckBox1->isChecked());
    QCOMPARE(form.windowTitle(), QStringLiteral("Fumiroku Ver 1.00 Rev 1.00112119"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Fumiroku"));
  }

  void checkBoxIsReadAtTheClick() {
    TForm1 form;
    SetMemoBytes(form, QByteArray("\x1B$B$3$s$K$A$O\x1B(B"));
    Click(form.CheckBox1);
    Click(form.CheckBox1);  // ticked and cleared again before "OK"
    Click(form.Button1);
    QCOMPARE(MemoBytes(form), QByteArray());

    SetMemoBytes(form, QByteArray("\x1B$B$3$s$K$A$O\x1B(B"));
    Click(form.CheckBox1);
    Click(form.Button1);
    QCOMPARE(MemoBytes(form), kKonnichiwa);
    Click(form.CheckBox1);  // changing the mode afterwards restores nothing
    QCOMPARE(MemoBytes(form), kKonnichiwa);
  }

  // Closing the window ends the event loop with 0, by "終了" (clicked, or
  // Return on it), Ctrl+Q, or the window's own close command (title bar,
  // system menu, Alt+F4).
  void closingEndsTheEventLoop_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("終了") << QStringLiteral("click");
    QTest::newRow("Return on 終了") << QStringLiteral("return");
    QTest::newRow("Ctrl+Q in the box") << QStringLiteral("ctrl+q");
    QTest::newRow("close command") << QStringLiteral("close");
  }
  void closingEndsTheEventLoop() {
    QFETCH(QString, how);
    TForm1 form;
    ShowAndActivate(form);
    form.SetMemoText("text");
    QTimer::singleShot(0, &form, [&form, how] {
      if (how == QLatin1String("click")) {
        Click(form.Button2);
      } else if (how == QLatin1String("return")) {
        form.Button2->setFocus();
        QTest::keyClick(form.Button2, Qt::Key_Return);
      } else if (how == QLatin1String("ctrl+q")) {
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_Q, Qt::ControlModifier);
      } else {
        QCloseEvent close;
        QCoreApplication::sendEvent(form.windowHandle(), &close);
      }
    });
    QTimer failSafe;  // fail rather than hang
    failSafe.callOnTimeout(qApp, [] { QApplication::exit(1); });
    failSafe.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
  }

  void storedLayout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(0, 0, 306, 161);
    QTest::newRow("Button1 OK") << QStringLiteral("Button1") << QRect(106, 165, 59, 25);
    QTest::newRow("Button2 終了") << QStringLiteral("Button2") << QRect(250, 165, 59, 25);
    QTest::newRow("CheckBox1") << QStringLiteral("CheckBox1") << QRect(0, 170, 97, 17);
    QTest::newRow("Button3 クリア") << QStringLiteral("Button3") << QRect(178, 165, 59, 25);
  }
  void storedLayout() {
    QFETCH(QString, control);
    QFETCH(QRect, place);
    TForm1 form;
    ShowAndActivate(form);
    QCOMPARE(form.pos(), QPoint(213, 120));
    QCOMPARE(form.size(), QSize(309, 190));
    QCOMPARE(form.findChild<QWidget*>(control)->geometry(), place);
  }

  // Memo1 keeps its distance to every edge; the buttons follow the bottom
  // right corner, the check box the bottom left one.
  void layoutFollowsResize_data() {
    QTest::addColumn<QSize>("growth");
    QTest::newRow("wider and taller") << QSize(100, 60);
    QTest::newRow("wider only") << QSize(91, 0);
    QTest::newRow("smaller") << QSize(-40, -30);
  }
  void layoutFollowsResize() {
    QFETCH(QSize, growth);
    TForm1 form;
    ShowAndActivate(form);
    form.resize(QSize(309, 190) + growth);
    const int dx = growth.width();
    const int dy = growth.height();
    QTRY_COMPARE(form.Memo1->geometry(), QRect(0, 0, 306 + dx, 161 + dy));
    QCOMPARE(form.Button1->geometry(), QRect(106 + dx, 165 + dy, 59, 25));
    QCOMPARE(form.Button2->geometry(), QRect(250 + dx, 165 + dy, 59, 25));
    QCOMPARE(form.Button3->geometry(), QRect(178 + dx, 165 + dy, 59, 25));
    QCOMPARE(form.CheckBox1->geometry(), QRect(0, 170 + dy, 97, 17));
  }

  void tabOrder() {
    TForm1 form;
    ShowAndActivate(form);
    form.Memo1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.Memo1);
    const QList<QWidget*> order{form.Button1, form.Button2, form.CheckBox1, form.Button3, form.Memo1};
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(MemoBytes(form).isEmpty());  // Tab moved the focus, typed nothing
  }

  // "OK" and "クリア" are each one edit: Ctrl+Z brings the text before them
  // back wherever the focus is, Ctrl+Shift+Z and Ctrl+Y make them again.
  void commandsAreUndoable_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("redoKey");
    QTest::newRow("OK, focus on OK, Ctrl+Shift+Z")
        << QStringLiteral("Button1") << QStringLiteral("Button1") << (Qt::SHIFT | Qt::Key_Z).toCombined();
    QTest::newRow("OK, focus in the box, Ctrl+Y")
        << QStringLiteral("Button1") << QStringLiteral("Memo1") << int(Qt::Key_Y);
    QTest::newRow("OK, focus in the box, Ctrl+Shift+Z")
        << QStringLiteral("Button1") << QStringLiteral("Memo1") << (Qt::SHIFT | Qt::Key_Z).toCombined();
    QTest::newRow("クリア, focus on the check box, Ctrl+Y")
        << QStringLiteral("Button3") << QStringLiteral("CheckBox1") << int(Qt::Key_Y);
  }
  void commandsAreUndoable() {
    QFETCH(QString, button);
    QFETCH(QString, focus);
    QFETCH(int, redoKey);
    TForm1 form;
    ShowAndActivate(form);
    const QByteArray input("\x1B$B$3$s$K$A$O\x1B(B\xFF");  // ends in a byte shown escaped
    SetMemoBytes(form, input);
    form.CheckBox1->setChecked(true);
    Click(form.findChild<QPushButton*>(button));
    const QByteArray after = MemoBytes(form);
    QVERIFY(after != input);

    QWidget* focused = form.findChild<QWidget*>(focus);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoBytes(form), input);
    const auto redo = static_cast<Qt::Key>(redoKey & ~Qt::KeyboardModifierMask);
    const auto shift = Qt::KeyboardModifiers(redoKey & Qt::KeyboardModifierMask);
    QTest::keyClick(focused, redo, Qt::ControlModifier | shift);
    QCOMPARE(MemoBytes(form), after);
  }

  // The box's own editing keeps its undo: typing after "OK" is taken back
  // first, then the restore.
  void typingAfterOkIsUndoneFirst() {
    TForm1 form;
    ShowAndActivate(form);
    SetMemoBytes(form, kHeader);
    form.CheckBox1->setChecked(true);
    Click(form.Button1);
    form.Memo1->setFocus();
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Memo1, QStringLiteral("xy"));
    QCOMPARE(MemoBytes(form), kToIu + "xy");
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoBytes(form), kToIu);
    QTest::keyClick(form.Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoBytes(form), kHeader);
  }

  void controlsHaveJapaneseToolTips_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("check box: when to tick it") << QStringLiteral("CheckBox1") << QStringLiteral("=?ISO-2022-JP?B?");
    QTest::newRow("check box: when to leave it clear") << QStringLiteral("CheckBox1") << QStringLiteral("Shift_JIS");
    QTest::newRow("OK") << QStringLiteral("Button1") << QStringLiteral("Ctrl+Z");
    QTest::newRow("終了") << QStringLiteral("Button2") << QStringLiteral("Ctrl+Q");
    QTest::newRow("クリア") << QStringLiteral("Button3") << QStringLiteral("Ctrl+Z");
  }
  void controlsHaveJapaneseToolTips() {
    QFETCH(QString, control);
    QFETCH(QString, mentions);
    TForm1 form;
    const QString tip = form.findChild<QWidget*>(control)->toolTip();
    QVERIFY2(tip.contains(mentions), qPrintable(tip));
    QVERIFY2(std::any_of(tip.begin(), tip.end(), [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() < 0x3100; }),
             qPrintable(tip));  // hiragana or katakana: written in Japanese
  }

  // Return and Enter on a focused button press it, as Space does.
  void returnPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Return on OK") << QStringLiteral("Button1") << int(Qt::Key_Return) << kToIu;
    QTest::newRow("Enter on OK") << QStringLiteral("Button1") << int(Qt::Key_Enter) << kToIu;
    QTest::newRow("Return on クリア") << QStringLiteral("Button3") << int(Qt::Key_Return) << QByteArray();
  }
  void returnPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QByteArray, expected);
    TForm1 form;
    ShowAndActivate(form);
    SetMemoBytes(form, kHeader);
    form.CheckBox1->setChecked(true);
    auto* pressed = form.findChild<QPushButton*>(button);
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);
    QTest::keyClick(pressed, static_cast<Qt::Key>(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(MemoBytes(form), expected);
    for (QPushButton* each : {form.Button1, form.Button2, form.Button3}) {
      QVERIFY(!each->isDefault());
      QVERIFY(!each->autoDefault());
    }
  }

  // A character shown with a form selector is one character on screen: the
  // selector takes no room, and Backspace takes both at once.
  void formSelectorIsInvisibleAndGoesWithItsCharacter() {
    TForm1 form;
    ShowAndActivate(form);
    const QFontMetricsF metrics(form.Memo1->font());
    const QString selector(QChar(kotonami::Cp932FormSelectors[0]));
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("髙") + selector),
             metrics.horizontalAdvance(QStringLiteral("髙")));
    SetMemoBytes(form, QByteArray("\x8E\x52\xEE\xE0\xFB\xFC"));  // 山髙髙, the first 髙 NEC-selected
    form.Memo1->setFocus();
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);  // after 山髙
    form.Memo1->setTextCursor(cursor);
    QTest::keyClick(form.Memo1, Qt::Key_Backspace);
    QCOMPARE(MemoBytes(form), QByteArray("\x8E\x52\xFB\xFC"));
  }

  // Enter is a line break in the box: no button is the default one.
  void enterBreaksTheLine() {
    TForm1 form;
    ShowAndActivate(form);
    SetMemoBytes(form, QByteArray("$B$3"));
    form.CheckBox1->setChecked(true);
    form.Memo1->setFocus();
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClick(form.Memo1, Qt::Key_Enter);
    QCOMPARE(MemoBytes(form), QByteArray("$B$3\n\n"));
  }

  void longLinesWrapWithVerticalScrollBarOnly() {
    TForm1 form;
    ShowAndActivate(form);
    SetMemoBytes(form, QByteArray("\x82\xA0").repeated(400));
    QTRY_VERIFY(form.Memo1->document()->firstBlock().layout()->lineCount() > 10);
    QVERIFY(form.Memo1->verticalScrollBar()->isVisible());
    QVERIFY(!form.Memo1->horizontalScrollBar()->isVisible());
  }

  void fontIsAJapaneseGothicOf12Pixels() {
    TForm1 form;
    const QFontInfo font(form.Memo1->font());
    QCOMPARE(font.pixelSize(), 12);
    const QStringList gothics{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("VL PGothic"),
                              QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                              QStringLiteral("TakaoPGothic")};
    QVERIFY2(gothics.contains(font.family()), qPrintable(font.family()));
    QCOMPARE(QFontInfo(form.Button3->font()).family(), font.family());
  }

  // A family asked for but not installed makes Qt search every installed
  // font for each script drawn: the form names only installed families.
  void fontNamesOnlyInstalledFamilies() {
    TForm1 form;
    const QStringList families = form.Memo1->font().families();
    QVERIFY(!families.isEmpty());
    for (const QString& family : families) {
      QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
    }
    QCOMPARE(families.first(), QFontInfo(form.Memo1->font()).family());
  }

  void checkBoxCaptionFits() {
    TForm1 form;
    QStyleOptionButton option;
    option.initFrom(form.CheckBox1);
    option.text = form.CheckBox1->text();
    const QRect label =
        form.CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, form.CheckBox1);
    const QRect ink = form.CheckBox1->fontMetrics().tightBoundingRect(option.text);
    QVERIFY2(label.left() + ink.right() < form.CheckBox1->width(),
             qPrintable(QStringLiteral("%1 + %2").arg(label.left()).arg(ink.right())));
  }

  void iconIsDrawn() {
    TForm1 form;
    QVERIFY(!form.windowIcon().pixmap(32).isNull());
    QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());
  }

  // The icon holds, smallest first, each size that Qt renders a scalable
  // icon at for the window manager, and the form shows the program's icon.
  void iconHoldsTheSizesTheWindowManagerIsHanded() {
    const QList<QSize> sizes{{16, 16}, {32, 32}, {64, 64}, {128, 128}};
    QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
    TForm1 form;
    QCOMPARE(form.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  }

  // Whatever bytes are set, the box gives them back unchanged.
  void boxKeepsEveryByteString() {
    TForm1 form;
    std::mt19937 random(1215);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> anyByte(1, 255);
    std::uniform_int_distribution<int> tricky(0, 7);
    std::bernoulli_distribution pickTricky(0.5);
    static constexpr char kTricky[] = "\x82\xFC\r\n\x1B\x1A\x80\xA0";
    for (int i = 0; i < 1500; ++i) {
      QByteArray bytes;
      for (int n = length(random); n > 0; --n) {
        bytes.append(pickTricky(random) ? kTricky[tricky(random)] : static_cast<char>(anyByte(random)));
      }
      SetMemoBytes(form, bytes);
      if (MemoBytes(form) != bytes) QFAIL(qPrintable("changed: " + bytes.toHex(' ')));
    }
  }

  // Every pair of bytes, one line each, also survives the text box itself.
  void boxKeepsEveryBytePair() {
    TForm1 form;
    for (int first = 1; first < 256; ++first) {
      QByteArray bytes;
      for (int second = 1; second < 256; ++second) {
        bytes.append(static_cast<char>(first)).append(static_cast<char>(second)).append('\n');
      }
      SetMemoBytes(form, bytes);
      if (MemoBytes(form) != bytes) QFAIL(qPrintable(QStringLiteral("first byte %1").arg(first, 2, 16)));
    }
  }

  void typingChangesOnlyThatPlace_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("hiragana") << QStringLiteral("あ") << QByteArray("\x82\xA0");
    QTest::newRow("letter CP932 lacks") << QStringLiteral("é") << QByteArray("?");
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QByteArray("?");
    QTest::newRow("line break") << QStringLiteral("\n") << QByteArray("\n");
  }
  void typingChangesOnlyThatPlace() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    TForm1 form;
    const QByteArray before("\x82\r\n\xFF\x87\x90");  // escaped bytes on both sides
    const QByteArray after("\xED\x40\x82");
    SetMemoBytes(form, before + after);
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.setPosition(static_cast<int>(kotonami::Cp932ToDisplay(before.toStdString()).size()));
    cursor.insertText(typed);
    QCOMPARE(MemoBytes(form), before + bytes + after);
  }

  void failingHandlerShowsErrorBoxAndWindowGoesOn() {
    kotonami::WindowServices failing;
    failing.restoreText = [](std::string_view, bool) -> std::string {
      throw std::runtime_error("restore failed");
    };
    TForm1 form(nullptr, failing);
    ShowAndActivate(form);
    SetMemoBytes(form, QByteArray("$B$3$s"));
    {
      MessageBoxWatcher watcher;
      Click(form.Button1);
      QTRY_VERIFY(watcher.seen());
      QCOMPARE(watcher.caption(), QStringLiteral("Fumiroku"));
      QCOMPARE(watcher.text(), QStringLiteral("restore failed"));
    }
    QVERIFY(form.isVisible());
    QCOMPARE(MemoBytes(form), QByteArray("$B$3$s"));
  }

  void exceptionAtStartUpIsShownAndExitCodeIsZero() {
    MessageBoxWatcher watcher;
    const int exitCode = kotonami::RunProgram([] { throw std::runtime_error("start-up failed"); });
    QCOMPARE(exitCode, 0);
    QVERIFY(watcher.seen());
    QCOMPARE(watcher.caption(), QStringLiteral("Fumiroku"));
    QCOMPARE(watcher.text(), QStringLiteral("start-up failed"));
  }
};

int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  FormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"
