// A second yardstick: a hand-built window with the same kinds of controls,
// captions, font and size as the main window, but none of its own code (no
// stored form, anchors, text box boundary or icon). The gap between it and
// bare_window is what Qt's text widgets and font database cost to start.
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  QFont font;
  font.setFamilies({QStringLiteral("VL PGothic")});
  font.setPixelSize(12);
  window.setFont(font);
  window.setWindowTitle(QStringLiteral("controls"));
  window.resize(309, 190);
  (new QPlainTextEdit(&window))->setGeometry(0, 0, 306, 161);
  (new QPushButton(QStringLiteral("OK"), &window))->setGeometry(106, 165, 59, 25);
  (new QPushButton(QStringLiteral("終了"), &window))->setGeometry(250, 165, 59, 25);
  (new QCheckBox(QStringLiteral("半角排他モード"), &window))->setGeometry(0, 170, 97, 17);
  (new QPushButton(QStringLiteral("クリア"), &window))->setGeometry(178, 165, 59, 25);
  window.show();
  return application.exec();
}
