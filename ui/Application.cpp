#include "Application.h"

#include <QIcon>
#include <QMessageBox>
#include <QString>

namespace kotonami {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The title goes into the application name, not the display name: Qt
  // appends a display name to every window title, and the main window's
  // title must stand alone.
  setApplicationName(QString::fromUtf8(ApplicationTitle));
  setDesktopFileName(QStringLiteral("kotonami"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/kotonami.svg")));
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
