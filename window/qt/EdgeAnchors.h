// Keeps controls at fixed distances from chosen edges of their window while
// the window is resized: a control anchored left and right grows with the
// width, one anchored right only moves with the right edge.
#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

#include <vector>

class QWidget;

namespace kotonami {

class EdgeAnchors : public QObject {
 public:
  // Watches `window` for resizes; owned by it.
  explicit EdgeAnchors(QWidget* window);

  // Keeps `control`, a child of the window, at the distances it has now from
  // the window's edges named in `anchors` (window::Anchor bits).
  void Anchor(QWidget* control, unsigned anchors);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchored {
    QWidget* control;
    unsigned anchors;
    QMargins distances;  // from each edge of the window's client area
    QSize size;          // kept along an axis anchored on one side only
  };

  static void Place(const Anchored& anchored, QSize windowSize);

  QWidget* window_;
  std::vector<Anchored> anchored_;
};

}  // namespace kotonami
