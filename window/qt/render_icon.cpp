// Build step: renders the program's SVG icon at the sizes that the window
// hands to the window manager, through the same SVG icon engine that would
// draw it at run time, and stores each as the pixels Qt paints with
// (premultiplied 32-bit ARGB in this machine's byte order, square, rows
// without padding). The program then starts with ready pixels in its
// resources: no SVG renderer, image decoder or image plugin is loaded before
// its window shows.
//
// Usage: render_icon SVG OUTPUT_DIR SIZE...   (writes OUTPUT_DIR/kotonami-SIZE.argb)
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

QImage Render(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool WritePixels(const QImage& image, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
    const qint64 rowBytes = qint64(image.width()) * 4;
    if (file.write(row, rowBytes) != rowBytes) return false;
  }
  return true;
}

bool RenderOne(const QIcon& icon, const QDir& outputDir, int size) {
  const QImage image = Render(icon, size);
  const QString path = outputDir.filePath(QStringLiteral("kotonami-%1.argb").arg(size));
  if (image.size() != QSize(size, size) || !WritePixels(image, path)) {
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
