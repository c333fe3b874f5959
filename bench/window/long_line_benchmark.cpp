// A text of one long line in the text box: the time from setting it to the
// box painted, and from a typed character (or a line break) to the box
// painted again. Run it on the platform to measure (offscreen, or xcb under
// Xvfb); one line per run.
// Usage: window_long_line_benchmark MEBIBYTES KIND [WRAP]
//   KIND: kana (two-byte characters, no space) or words (Latin words and
//   spaces). WRAP, to compare the box's settings: as-is (the window's own,
//   the default), nowrap or anywhere.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextOption>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Application.h"
#include "Kotonami1.h"
#include "PaintWatcher.h"

namespace {

// One line of `bytes` bytes: "あ" to "ん" in Shift_JIS over and over, or
// "word " over and over.
std::string OneLine(std::size_t bytes, bool kana) {
  std::string text;
  text.reserve(bytes);
  unsigned kanaIndex = 0;
  while (text.size() + 5 <= bytes) {
    if (kana) {
      text += '\x82';
      text += static_cast<char>(0x9F + kanaIndex++ % 83);
    } else {
      text += "word ";
    }
  }
  return text;
}

template <typename Step>
double TimeToPaint(PaintWatcher& watcher, Step step) {
  watcher.painted = false;
  QElapsedTimer timer;
  timer.start();
  step();
  WaitForPaint(watcher);
  QCoreApplication::processEvents();
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MEBIBYTES kana|words [as-is|nowrap|anywhere]\n", argv[0]);
    return 2;
  }
  const std::size_t bytes = static_cast<std::size_t>(std::strtod(argv[1], nullptr) * 1024 * 1024);
  const bool kana = std::string(argv[2]) == "kana";
  kotonami::Application application(argc, argv);
  kotonami::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  PaintWatcher watcher;
  form.Memo1->viewport()->installEventFilter(&watcher);
  const std::string text = OneLine(bytes, kana);
  const std::string wrap = argc > 3 ? argv[3] : "as-is";
  if (wrap == "nowrap") form.Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (wrap == "anywhere") form.Memo1->setWordWrapMode(QTextOption::WrapAnywhere);

  const double load = TimeToPaint(watcher, [&] { form.SetMemoText(text); });
  form.Memo1->setFocus();
  const double typed = TimeToPaint(watcher, [&] { QTest::keyClick(form.Memo1, Qt::Key_A); });
  const double again = TimeToPaint(watcher, [&] { QTest::keyClick(form.Memo1, Qt::Key_B); });
  const double lineBreak =
      TimeToPaint(watcher, [&] { QTest::keyClick(form.Memo1, Qt::Key_Return); });
  std::printf("%s %4s MiB %-5s %-8s  load %8.1f ms  typed %8.1f ms  again %8.1f ms  "
              "line break %8.1f ms\n",
              qPrintable(QGuiApplication::platformName()), argv[1], argv[2], wrap.c_str(), load,
              typed, again, lineBreak);
  return 0;
}
