/*
 * Each control's distances to the window's edges are measured once, in Anchor, and every later
 * resize places it afresh from those numbers and the new window size, so repeated resizing adds up
 * no drift.
 */
#include "EdgeAnchors.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

#include "AxisPlacement.h"
#include "StoredLayout.h"

namespace kotonami {

EdgeAnchors::EdgeAnchors(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

// Call it once the control and the window have their stored geometry; the pointer is kept, not
// owned, and must stay valid for later resizes.
void EdgeAnchors::Anchor(QWidget* control, unsigned anchors) {
  const QRect place = control->geometry();
  const QSize window = window_->size();
  // QRect::right() is left + width - 1, hence the extra 1: left 10, width 80 in a window 100 wide
  // gives 100 - 89 - 1 = 10.
  const QMargins distances(place.left(), place.top(), window.width() - place.right() - 1,
                           window.height() - place.bottom() - 1);
  anchored_.push_back({control, anchors, distances, place.size()});
}

bool EdgeAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    for (const Anchored& anchored : anchored_) Place(anchored, size);
  }
  // False lets the window still handle its own resize.
  return false;
}

void EdgeAnchors::Place(const Anchored& anchored, QSize windowSize) {
  using namespace window;
  const unsigned edges = anchored.anchors;
  const Span x = PlaceOnAxis(edges & AnchorLeft, edges & AnchorRight, anchored.distances.left(),
                             anchored.distances.right(), anchored.size.width(),
                             windowSize.width());
  const Span y = PlaceOnAxis(edges & AnchorTop, edges & AnchorBottom, anchored.distances.top(),
                             anchored.distances.bottom(), anchored.size.height(),
                             windowSize.height());
  anchored.control->setGeometry(x.start, y.start, x.length, y.length);
}

}  // namespace kotonami
