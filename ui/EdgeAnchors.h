// Keeps controls at fixed distances from chosen edges of their window while
// the window is resized: a control anchored left and right grows with the
// width, one anchored right only moves with the right edge.
#pragma once

#include <QFlags>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QStringView>

#include <vector>

class QWidget;

namespace kotonami {

enum class Edge { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
Q_DECLARE_FLAGS(Edges, Edge)
Q_DECLARE_OPERATORS_FOR_FLAGS(Edges)

// The edges named in a text such as "left top right bottom".
Edges ParseEdges(QStringView names);

class EdgeAnchors : public QObject {
 public:
  // Watches `window` for resizes; owned by it.
  explicit EdgeAnchors(QWidget* window);

  // Keeps `control`, a child of the window, at the distances it has now from
  // the window's `edges`.
  void Anchor(QWidget* control, Edges edges);

  // Anchors each child widget that names its edges in the dynamic property
  // "anchors" (as the stored form does).
  void AnchorNamedChildren();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Anchored {
    QWidget* control;
    Edges edges;
    QMargins distances;  // from each edge of the window's client area
    QSize size;          // kept along an axis anchored on one side only
  };

  static void Place(const Anchored& anchored, QSize windowSize);

  QWidget* window_;
  std::vector<Anchored> anchored_;
};

}  // namespace kotonami
