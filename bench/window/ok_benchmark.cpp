// "OK" on a 32,698-byte text (the most the engine's buffers take), timed from
// the click to the text box repainted with the result. Run it on the
// platform to measure (xcb under Xvfb, say); it prints one line per text.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Application.h"
#include "Texts.h"
#include "Kotonami1.h"
#include "PaintWatcher.h"

namespace {

constexpr std::size_t kTextSize = 32698;
constexpr int kRuns = 25;

// Milliseconds from the click on "OK" to the box painted, once.
double TimeOk(kotonami::TForm1& form, PaintWatcher& watcher, const std::string& text) {
  form.SetMemoText(text);
  watcher.painted = false;
  WaitForPaint(watcher);
  watcher.painted = false;
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  WaitForPaint(watcher);
  QCoreApplication::processEvents();  // the paint's flush to the screen
  return timer.nsecsElapsed() / 1e6;
}

void Measure(kotonami::TForm1& form, PaintWatcher& watcher, const char* name,
             const std::string& text, bool HalfWidthExclusive) {
  form.CheckBox1->setChecked(HalfWidthExclusive);
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) times.push_back(TimeOk(form, watcher, text));
  // The first run also draws the text's glyphs into the font caches.
  const double first = times.front();
  std::sort(times.begin(), times.end());
  std::printf("%-26s %5zu bytes -> %5zu bytes  first %6.2f ms  median %6.2f ms  max %6.2f ms\n",
              name, text.size(), form.MemoText().size(), first, times[times.size() / 2],
              times.back());
}

}  // namespace

int main(int argc, char* argv[]) {
  kotonami::Application application(argc, argv);
  kotonami::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  PaintWatcher watcher;
  form.Memo1->viewport()->installEventFilter(&watcher);

  using namespace kotonami::texts;
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  Measure(form, watcher, "split Shift_JIS, clear", SplitShiftJis(kTextSize), false);
  Measure(form, watcher, "ESC-lost JIS, checked", EscLostJis(kTextSize), true);
  Measure(form, watcher, "encoded headers, checked", EncodedWordHeaders(kTextSize), true);
  return 0;
}
