// Where a control goes along one axis of its window when the window is
// resized, by the edges it is anchored to: toolkit-free, so that every
// window of the program places its controls alike.
#pragma once

#include <algorithm>

namespace kotonami {

struct Span {
  int start;
  int length;
};

// Anchored on both sides the control stretches, on the far side alone it
// moves, otherwise it stays at its distance from the near side.
inline Span PlaceOnAxis(bool nearEdge, bool farEdge, int nearDistance, int farDistance,
                        int length, int windowLength) {
  if (nearEdge && farEdge) {
    return {nearDistance, std::max(0, windowLength - nearDistance - farDistance)};
  }
  if (farEdge) return {windowLength - farDistance - length, length};
  return {nearDistance, length};
}

}  // namespace kotonami
