// Build step: renders the program's SVG icon into PNG files of the sizes that
// the window hands to the window manager, through the same SVG icon engine
// that would draw it at run time. The program then starts with plain PNGs in
// its resources and loads no SVG renderer before its window shows.
//
// Usage: render_icon SVG OUTPUT_DIR SIZE...   (writes OUTPUT_DIR/kotonami-SIZE.png)
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdio>

namespace {

bool RenderOne(const QIcon& icon, const QDir& outputDir, int size) {
  const QPixmap pixmap = icon.pixmap(QSize(size, size));
  const QString path = outputDir.filePath(QStringLiteral("kotonami-%1.png").arg(size));
  if (pixmap.size() != QSize(size, size) || !pixmap.save(path, "PNG")) {
    std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() < 4) {
    std::fprintf(stderr, "usage: render_icon SVG OUTPUT_DIR SIZE...\n");
    return 2;
  }
  const QIcon icon(arguments.at(1));
  const QDir outputDir(arguments.at(2));
  for (qsizetype i = 3; i < arguments.size(); ++i) {
    if (!RenderOne(icon, outputDir, arguments.at(i).toInt())) return 1;
  }
  return 0;
}
