// Notes when the widget it watches paints, for the window's benchmarks that
// time a change to the box painted.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class PaintWatcher : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

inline void WaitForPaint(PaintWatcher& watcher) {
  while (!watcher.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
