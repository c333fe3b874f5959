// Files dropped on the main window, simulated under the offscreen platform:
// the drag-enter, drag-move and drop events go to the window as the platform
// sends them, so they reach whichever control lies under the drop point.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <stdexcept>

#include "Application.h"
#include "Kotonami1.h"

using kotonami::TForm1;

namespace {

// Exercises the window's file drop end to end: each test writes small files into one temporary
// folder, drops their URLs on a freshly shown form, and compares the text box's bytes with what
// the file should give. The form starts out holding "before", which tells an ignored drop from one
// that emptied the box. The box is read as soon as the drop events return, with no event loop run
// between, so these tests hold only while loading completes within the drop. The folder outlives
// the single tests, the form does not.
QByteArray MemoBytes(const TForm1& form) { return QByteArray::fromStdString(form.MemoText()); }

struct DropResult {
  bool enterAccepted = false;
  bool dropAccepted = false;
};

// Drags `urls` onto the window at `point` (client coordinates) and drops them.
DropResult Drop(TForm1& form, QPoint point, const QList<QUrl>& urls) {
  // The three events keep only a pointer to this object, so it must outlive them all.
  QMimeData mime;
  mime.setUrls(urls);
  QWindow* window = form.windowHandle();
  DropResult result;
  // Drop events start out ignored, so an accepted one shows that a handler took it.
  QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  result.enterAccepted = enter.isAccepted();
  QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  // Move is offered too, and a source may delete its file after a move; the drop therefore counts
  // as accepted only if it ended as a copy.
  result.dropAccepted = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  return result;
}

// geometry() is relative to the parent, so this is a window point only for controls placed
// directly on the form.
QPoint CentreOf(const QWidget* control) { return control->geometry().center(); }

}  // namespace

class FormDropTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    form_ = std::make_unique<TForm1>();
    form_->show();
    // Drop() needs windowHandle(), which is null until the native window exists.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->SetMemoText("before");
  }
  void cleanup() { form_.reset(); }

  // Wherever the drop falls, the file loads, as it is: nothing is restored.
  void dropAnywhereLoadsTheFile_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("over the text box") << QStringLiteral("Memo1");
    QTest::newRow("over OK") << QStringLiteral("Button1");
    QTest::newRow("over the check box") << QStringLiteral("CheckBox1");
    QTest::newRow("over the window between controls") << QString();
  }
  void dropAnywhereLoadsTheFile() {
    QFETCH(QString, control);
    // The ISO-2022-JP shifts $B and (B stand here without their ESC, so a load that repaired text
    // would show up as changed bytes.
    const QUrl file = MakeFile(QStringLiteral("mail.txt"), QByteArray("$B$3$s$K$A$O(B\r\n"));
    const QPoint point = control.isEmpty() ? QPoint(101, 177)
                                           : CentreOf(form_->findChild<QWidget*>(control));
    const DropResult result = Drop(*form_, point, {file});
    QVERIFY(result.enterAccepted);
    QVERIFY(result.dropAccepted);
    // Of the 16 bytes written only the CR goes, which leaves 15.
    QCOMPARE(MemoBytes(*form_), QByteArray("$B$3$s$K$A$O(B\n"));
  }

  void onlyTheFirstOfSeveralFilesLoads() {
    const QUrl first = MakeFile(QStringLiteral("first.txt"), QByteArray("first"));
    const QUrl second = MakeFile(QStringLiteral("second.txt"), QByteArray("second"));
    Drop(*form_, CentreOf(form_->Memo1), {first, second});
    QCOMPARE(MemoBytes(*form_), QByteArray("first"));
  }

  void webLinkChangesNothing() {
    Drop(*form_, CentreOf(form_->Memo1), {QUrl(QStringLiteral("https://example.com/mail.txt"))});
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  void webLinkFirstIsAllThatCounts() {
    const QUrl file = MakeFile(QStringLiteral("mail.txt"), QByteArray("text"));
    // The local file in second place must not be picked up in place of the link.
    Drop(*form_, CentreOf(form_->Memo1), {QUrl(QStringLiteral("https://example.com/")), file});
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  void fileThatCannotBeOpenedChangesNothing_data() {
    QTest::addColumn<QString>("name");
    // No test may create missing.txt, as the folder is shared by the whole run.
    QTest::newRow("missing file") << QStringLiteral("missing.txt");
    QTest::newRow("folder") << QStringLiteral("folder");
  }
  void fileThatCannotBeOpenedChangesNothing() {
    QFETCH(QString, name);
    // Runs for both rows; mkpath also succeeds when the folder is already there.
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("folder")));
    Drop(*form_, CentreOf(form_->Memo1), {QUrl::fromLocalFile(folder_.filePath(name))});
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  void japaneseNameInFolderWithSpacesLoads() {
    // MakeFile creates no folders, so the path has to exist first.
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("受信 トレイ/old mails")));
    const QUrl file = MakeFile(QStringLiteral("受信 トレイ/old mails/日本語 メール.txt"),
                               QByteArray("\x82\xB1\x82\xF1"));
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QCOMPARE(MemoBytes(*form_), QByteArray("\x82\xB1\x82\xF1"));
  }

  // A lead byte cut from its trail byte by CR LF reaches the box as the lead
  // byte and a line feed, and "OK" joins the character again.
  void splitCharacterLoadsAndRestores() {
    // Six bytes: 82 B1 is whole, 82 and F1 are parted by CR LF. Loading drops the CR (five bytes),
    // and OK drops the LF (four).
    const QUrl file = MakeFile(QStringLiteral("split.txt"), QByteArray("\x82\xB1\x82\r\n\xF1"));
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QCOMPARE(MemoBytes(*form_), QByteArray("\x82\xB1\x82\n\xF1"));
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(MemoBytes(*form_), QByteArray("\x82\xB1\x82\xF1"));
  }

  void sameFileDroppedAgainLoadsAgain() {
    const QUrl file = MakeFile(QStringLiteral("mail.txt"), QByteArray("mail"));
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QCOMPARE(MemoBytes(*form_), QByteArray("mail"));
  }

  // Sends its own drag-enter because Drop() always attaches URLs.
  void dragWithoutFilesIsRefused() {
    QMimeData mime;
    mime.setText(QStringLiteral("plain text"));
    QDragEnterEvent enter(CentreOf(form_->Memo1), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(form_->windowHandle(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  void failureWhileLoadingEmptiesTheBox() {
    kotonami::WindowServices failing;
    failing.readDroppedFile = [](const std::filesystem::path&) -> std::optional<std::string> {
      throw std::runtime_error("read failed");
    };
    // The services go in through the constructor, so this test needs a form of its own beside
    // form_.
    TForm1 form(nullptr, failing);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetMemoText("before");
    Drop(form, CentreOf(form.Memo1), {MakeFile(QStringLiteral("mail.txt"), QByteArray("mail"))});
    // Empty rather than "before": a failed load does not keep the old text, unlike a file that
    // cannot be opened.
    QCOMPARE(MemoBytes(form), QByteArray());
  }

 private:
  // Overwrites a file of the same name left by an earlier test. A failed write aborts the run,
  // since QVERIFY cannot return from a function that yields a value. The QFile closes on return,
  // so the bytes are on disk before the caller drops the URL.
  QUrl MakeFile(const QString& name, const QByteArray& content) {
    QFile file(folder_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
      qFatal("cannot write the fixture %s", qPrintable(file.fileName()));
    }
    return QUrl::fromLocalFile(file.fileName());
  }

  QTemporaryDir folder_;
  std::unique_ptr<TForm1> form_;
};

// Written out instead of QTEST_MAIN so that the tests run under the program's own Application,
// which must exist before the first widget.
int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  FormDropTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_drop_test.moc"
