// RestoreTextStreamed with its limits chosen, so that tests can put window
// ends and both ways of running all through short texts.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace kotonami {

struct StreamLimits {
  // The text's encoded words are decoded a window of this many bytes of the
  // text at a time, when the decoded text is not held whole.
  std::size_t window;
  // The working bytes held whole when they come to no more than this: the
  // decoded text, and the run of JIS bytes. A text whose run is held runs
  // through stage 2 once, as RestoreText does; a longer one twice, first
  // for the votes and then to convert it, its run never held.
  std::size_t heldWhole;
};

// 12 MB held whole keep the filter within the input and 16 MB, its own few
// megabytes included.
inline constexpr StreamLimits kStreamLimits{32 * 1024, 12 << 20};

std::size_t RestoreTextStreamedWithin(std::string_view text, bool HalfWidthExclusive,
                                      const std::function<void(std::string_view)>& sink,
                                      std::size_t blockSize, StreamLimits limits);

}  // namespace kotonami
