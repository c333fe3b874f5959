/*
 * Repositions a window's controls whenever the window is resized. Anchoring records each control's
 * edges, margins and size as they stand at that moment; the event filter later computes every
 * placement from that record, not from the previous placement, so rounding or squeezing cannot
 * build up over many resizes.
 */
#include "EdgeAnchors.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

#include "AxisPlacement.h"

namespace kotonami {
namespace {

constexpr const char* kAnchorsProperty = "anchors";

}  // namespace

// Matching is case-sensitive and unknown words are ignored; "left right" sets both horizontal
// edges.
Edges ParseEdges(QStringView names) {
  Edges edges;
  for (const QStringView name : names.split(u' ', Qt::SkipEmptyParts)) {
    if (name == u"left") edges |= Edge::Left;
    if (name == u"top") edges |= Edge::Top;
    if (name == u"right") edges |= Edge::Right;
    if (name == u"bottom") edges |= Edge::Bottom;
  }
  return edges;
}

EdgeAnchors::EdgeAnchors(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

void EdgeAnchors::Anchor(QWidget* control, Edges edges) {
  const QRect place = control->geometry();
  const QSize window = window_->size();
  // QRect::right() is left + width - 1, hence the extra 1: a control at x 10, 50 wide, in a
  // 200-wide window has 200 - 59 - 1 = 140 to its right.
  const QMargins distances(place.left(), place.top(), window.width() - place.right() - 1,
                           window.height() - place.bottom() - 1);
  anchored_.push_back({control, edges, distances, place.size()});
}

void EdgeAnchors::AnchorNamedChildren() {
  // Direct children only, because their geometry is in the window's own coordinates, which the
  // margins assume.
  for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant names = child->property(kAnchorsProperty);
    if (names.isValid()) Anchor(child, ParseEdges(names.toString()));
  }
}

bool EdgeAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    for (const Anchored& anchored : anchored_) Place(anchored, size);
  }
  // False lets the window handle the event too.
  return false;
}

void EdgeAnchors::Place(const Anchored& anchored, QSize windowSize) {
  const Edges edges = anchored.edges;
  const Span x = PlaceOnAxis(edges.testFlag(Edge::Left), edges.testFlag(Edge::Right),
                             anchored.distances.left(), anchored.distances.right(),
                             anchored.size.width(), windowSize.width());
  const Span y = PlaceOnAxis(edges.testFlag(Edge::Top), edges.testFlag(Edge::Bottom),
                             anchored.distances.top(), anchored.distances.bottom(),
                             anchored.size.height(), windowSize.height());
  anchored.control->setGeometry(x.start, y.start, x.length, y.length);
}

}  // namespace kotonami
