// Files dropped on the Qt window, simulated under the offscreen platform: the
// drag-enter, drag-move and drop events go to the window as the platform
// sends them, so they reach whichever control lies under the drop point.
// What the view alone does: the drop protocol and the URIs, the look while a
// file loads, the word of a load's end reaching the window, and the warning
// box; the load's rules are the core's, tested against a fake view.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Application.h"
#include "FormTestSupport.h"
#include "Kotonami1.h"
#include "MessageBoxWatcher.h"

using kotonami::TForm1;

namespace {

struct DropResult {
  bool enterAccepted = false;
  bool dropAccepted = false;
};

// Drags `mime` onto the window at `point` (client coordinates) and drops it.
DropResult DropMime(TForm1& form, QPoint point, const QMimeData& mime) {
  QWindow* window = form.windowHandle();
  DropResult result;
  QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  result.enterAccepted = enter.isAccepted();
  QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  result.dropAccepted = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  return result;
}

bool LoadEnds(const TForm1& form) {
  return QTest::qWaitFor([&form] { return !form.IsLoading(); }, 20000);
}

// Drops `urls` and waits for the load to end.
DropResult Drop(TForm1& form, QPoint point, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const DropResult result = DropMime(form, point, mime);
  if (!LoadEnds(form)) qWarning("the load did not end");
  return result;
}

// Drops a URI list as the platform hands it over: text that Qt parses.
void DropUriList(TForm1& form, const QByteArray& uriList) {
  QMimeData mime;
  mime.setData(QStringLiteral("text/uri-list"), uriList);
  DropMime(form, form.Memo1->geometry().center(), mime);
  if (!LoadEnds(form)) qWarning("the load did not end");
}

QPoint CentreOf(const QWidget* control) { return control->geometry().center(); }

}  // namespace

class FormDropTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    form_ = std::make_unique<TForm1>();
    form_->show();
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
    const QUrl file = MakeFile(QStringLiteral("mail.txt"), QByteArray("$B$3$s$K$A$O(B\r\n"));
    const QPoint point = control.isEmpty() ? QPoint(101, 177)
                                           : CentreOf(form_->findChild<QWidget*>(control));
    const DropResult result = Drop(*form_, point, {file});
    QVERIFY(result.enterAccepted);
    QVERIFY(result.dropAccepted);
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
    Drop(*form_, CentreOf(form_->Memo1), {QUrl(QStringLiteral("https://example.com/")), file});
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  void japaneseNameInFolderWithSpacesLoads() {
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("受信 トレイ/old mails")));
    const QUrl file = MakeFile(QStringLiteral("受信 トレイ/old mails/日本語 メール.txt"),
                               QByteArray("\x82\xB1\x82\xF1"));
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QCOMPARE(MemoBytes(*form_), QByteArray("\x82\xB1\x82\xF1"));
  }

  void dragWithoutFilesIsRefused() {
    QMimeData mime;
    mime.setText(QStringLiteral("plain text"));
    QDragEnterEvent enter(CentreOf(form_->Memo1), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(form_->windowHandle(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  // A file is read whole, far past the engine's old buffer size.
  void largeFileLoadsWhole() {
    QByteArray lines;
    for (int i = 0; lines.size() < 100 * 1000; ++i) lines += QByteArray::number(i) + " \x82\xA0\r\n";
    Drop(*form_, CentreOf(form_->Memo1), {MakeFile(QStringLiteral("large.txt"), lines)});
    QCOMPARE(MemoBytes(*form_), QByteArray(lines).replace("\r", ""));
  }

  // A file whose text goes on past 16 MB is refused, not cut: the box keeps
  // its content, and an error box names the file and the limit.
  void fileOverTheLimitIsRefusedWithAnErrorBox() {
    const QUrl file = MakeFile(QStringLiteral("huge mail.txt"), QByteArray(17 * 1024 * 1024, 'a'));
    MessageBoxWatcher watcher;
    Drop(*form_, CentreOf(form_->Memo1), {file});
    QTRY_VERIFY(watcher.seen());
    QCOMPARE(watcher.caption(), QStringLiteral("Fumiroku"));
    QVERIFY2(watcher.text().contains(QStringLiteral("huge mail.txt")), qPrintable(watcher.text()));
    QVERIFY2(watcher.text().contains(QStringLiteral("16 MB")), qPrintable(watcher.text()));
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
  }

  // File URIs as a platform hands them over, name the exact bytes of a path.
  void fileUris_data() {
    QTest::addColumn<QByteArray>("uri");  // with DIR for the folder's URI path
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Shift_JIS file name") << QByteArray("file:///DIR/%82%A0name.txt") << QByteArray("sjis");
    QTest::newRow("localhost is this host") << QByteArray("file://localhost/DIR/first.txt") << QByteArray("first");
    QTest::newRow("another host is not") << QByteArray("file://otherhost/DIR/first.txt") << QByteArray("before");
    QTest::newRow("NUL in the path cuts nothing") << QByteArray("file:///DIR/first.txt%00.evil") << QByteArray("before");
    QTest::newRow("plain path, for comparison") << QByteArray("file:///DIR/first.txt") << QByteArray("first");
    QTest::newRow("no path") << QByteArray("file://localhost") << QByteArray("before");
  }
  void fileUris() {
    QFETCH(QByteArray, uri);
    QFETCH(QByteArray, expected);
    MakeFile(QStringLiteral("first.txt"), QByteArray("first"));
    // A name that is not UTF-8, which QTemporaryDir could not remove itself.
    const std::filesystem::path sjisName =
        QFile::encodeName(folder_.path()).toStdString() + "/\x82\xA0name.txt";
    std::ofstream(sjisName, std::ios::binary) << "sjis";
    // The folder's path without its leading slash, percent-encoded.
    const QByteArray dir = QUrl::fromLocalFile(folder_.path()).toEncoded(QUrl::RemoveScheme).mid(3);
    DropUriList(*form_, uri.replace("DIR", dir) + "\r\n");
    std::filesystem::remove(sjisName);
    QCOMPARE(MemoBytes(*form_), expected);
  }

  // A read that stalls (a FIFO whose writer sends nothing) leaves the window
  // responsive and showing that it loads; "クリア" gives up on the load and
  // leaves the box as it was, and the text that comes later is not loaded.
  void stalledLoadCanBeAbandonedByClear() {
    Fifo fifo(folder_.filePath(QStringLiteral("stalled")));
    DropWithoutWaiting(fifo.url());
    QVERIFY(form_->IsLoading());
    QVERIFY(form_->windowTitle().contains(QStringLiteral("stalled を読み込み中")));
    QVERIFY(!form_->Button1->isEnabled());
    QVERIFY(form_->Memo1->isReadOnly());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);  // the window still answers
    QVERIFY(form_->CheckBox1->isChecked());

    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(!form_->IsLoading());
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Fumiroku Ver 1.00 Rev 1.00112119"));
    QVERIFY(form_->Button1->isEnabled());
    QVERIFY(!form_->Memo1->isReadOnly());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    fifo.WriteAndClose("late");
    QTest::qWait(200);
    QCOMPARE(MemoBytes(*form_), QByteArray("before"));
    QTest::mouseClick(form_->Button3, Qt::LeftButton);  // and "クリア" empties the box again
    QCOMPARE(MemoBytes(*form_), QByteArray());
  }

  // A slow load that finishes loads its text, and "OK" works as before.
  void slowLoadLoadsWhenItEnds() {
    Fifo fifo(folder_.filePath(QStringLiteral("slow")));
    DropWithoutWaiting(fifo.url());
    QTest::qWait(100);
    QVERIFY(form_->IsLoading());
    fifo.WriteAndClose("$B$3$s\r\n");
    QVERIFY(LoadEnds(*form_));
    QCOMPARE(MemoBytes(*form_), QByteArray("$B$3$s\n"));
    form_->CheckBox1->setChecked(true);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(MemoBytes(*form_), QByteArray("\x82\xC0\x82\xB1\x82\xF1"));  // ぢこん
  }

  // Closing the window while a read stalls gives the load up: the window
  // goes at once, and the busy cursor with it. (Were it to wait for the read,
  // this test would hang.)
  void windowGoesDuringAStalledLoad() {
    Fifo fifo(folder_.filePath(QStringLiteral("stalled")));
    DropWithoutWaiting(fifo.url());
    QVERIFY(form_->IsLoading());
    form_->Button2->click();
    form_.reset();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

 private:
  // A FIFO whose writing end is held open, so that its reader waits.
  class Fifo {
   public:
    explicit Fifo(const QString& path) : path_(path) {
      const QByteArray name = QFile::encodeName(path);
      if (::mkfifo(name.constData(), 0600) != 0) qFatal("mkfifo failed");
      fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);  // waits for no reader
      if (fd_ < 0) qFatal("cannot open the FIFO");
    }
    ~Fifo() {
      WriteAndClose({});
      QFile::remove(path_);
    }
    QUrl url() const { return QUrl::fromLocalFile(path_); }
    void WriteAndClose(const QByteArray& bytes) {
      if (fd_ < 0) return;
      if (::write(fd_, bytes.constData(), bytes.size()) != bytes.size()) qFatal("cannot write the FIFO");
      ::close(fd_);
      fd_ = -1;
    }

   private:
    QString path_;
    int fd_ = -1;
  };

  void DropWithoutWaiting(const QUrl& url) {
    QMimeData mime;
    mime.setUrls({url});
    DropMime(*form_, CentreOf(form_->Memo1), mime);
  }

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

int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  FormDropTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_drop_test.moc"
