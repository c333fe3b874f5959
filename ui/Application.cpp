#include "Application.h"

#include <QByteArray>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QResource>
#include <QString>

#include <algorithm>
#include <cmath>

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

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The title goes into the application name, not the display name: Qt
  // appends a display name to every window title, and the main window's
  // title must stand alone.
  setApplicationName(QString::fromUtf8(ApplicationTitle));
  setDesktopFileName(QStringLiteral("kotonami"));
  setWindowIcon(ProgramIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
    return false;
  }
}

void ShowException(const std::exception& error) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(ApplicationTitle),
                        QString::fromUtf8(error.what()));
}

int RunProgram(const std::function<void()>& startAndRun) {
  try {
    startAndRun();
  } catch (const std::exception& error) {
    ShowException(error);
  }
  return 0;
}

}  // namespace kotonami
