// The yardstick for the window's start-up: a bare Qt window with a title and
// nothing in it, started the same way.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(309, 190);
  window.show();
  return application.exec();
}
