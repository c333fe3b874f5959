#include "Application.h"

#include <QByteArray>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "StoredLayout.h"
#include "WindowCore.h"

namespace kotonami {
namespace {

// One size of the program's icon, stored square as the pixels Qt paints with
// (see render_icon.cpp): nothing is decoded.
QPixmap IconPixmap(const QString& path) {
  const QByteArray pixels = QResource(path).uncompressedData();
  const int side = static_cast<int>(std::lround(std::sqrt(pixels.size() / 4)));
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), side, side,
                     QImage::Format_ARGB32_Premultiplied);
  return QPixmap::fromImage(image);  // a copy: the image only lends the pixels
}

// The program's icon: one square for each size the window manager is handed,
// smallest first, as a scalable icon would hand them.
QIcon ProgramIcon() {
  const QDir folder(QStringLiteral(":/icons"));
  QList<QPixmap> pixmaps;
  for (const QString& name : folder.entryList({QStringLiteral("kotonami-*.argb")}, QDir::Files))
    pixmaps.append(IconPixmap(folder.filePath(name)));
  std::sort(pixmaps.begin(), pixmaps.end(),
            [](const QPixmap& a, const QPixmap& b) { return a.width() < b.width(); });
  QIcon icon;
  for (const QPixmap& pixmap : pixmaps) icon.addPixmap(pixmap);
  return icon;
}

struct HeldMessage {
  QtMsgType type;
  QByteArray category;  // the context's strings do not outlive the call
  QString text;
};

// The messages held back while the application connects; a message handler
// is a plain function, so they wait here.
std::vector<HeldMessage>& HeldMessages() {
  static std::vector<HeldMessage> held;
  return held;
}

void PrintLine(const QByteArray& category, const QString& text) {
  QByteArray line = category.isEmpty() || category == "default" ? QByteArray() : category + ": ";
  line += text.toLocal8Bit().trimmed();
  std::fprintf(stderr, "%s\n", line.constData());
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt gives up at start-up only when it cannot start its window system;
    // what it said before says why.
    std::fputs("kotonami: the window cannot start:\n", stderr);
    for (const HeldMessage& message : HeldMessages()) PrintLine(message.category, message.text);
    PrintLine(QByteArray(context.category), text);
    std::fflush(stderr);
    std::_Exit(1);  // nothing was built that needs ending, and Qt is half-built
  }
  HeldMessages().push_back({type, QByteArray(context.category), text});
}



}  // namespace

DisplayConnectionMessages::DisplayConnectionMessages() : previous_(qInstallMessageHandler(HoldMessage)) {}

DisplayConnectionMessages::~DisplayConnectionMessages() { Connected(); }

void DisplayConnectionMessages::Connected() {
  if (qInstallMessageHandler(previous_) != HoldMessage) return;  // already passed on
  for (const HeldMessage& message : std::exchange(HeldMessages(), {})) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  Connected();
  // The title goes into the application name, not the display name: Qt
  // appends a display name to every window title, and the main window's
  // title must stand alone.
  setApplicationName(QString::fromUtf8(window::ApplicationTitle));
  setDesktopFileName(QStringLiteral("kotonami"));
  setWindowIcon(ProgramIcon());
  UseJapaneseQtTexts(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error.what());
    return false;
  }
}

// From where Qt keeps its translations; where they are not installed, Qt's
// texts stay in English.
bool UseJapaneseQtTexts(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void ShowException(std::string_view message) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(window::ApplicationTitle),
                        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

int RunProgram(const std::function<void()>& startAndRun) {
  return window::RunProgram(startAndRun, ShowException);
}

}  // namespace kotonami
