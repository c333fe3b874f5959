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
  // The working bytes held at most. In half-width exclusive mode the decoded
  // text and the run of JIS bytes are held whole when together they fit:
  // stage 2 then runs once, as in RestoreText. Otherwise the run is never
  // held whole: in Shift_JIS mode, with the decoded text held, a pass that
  // stores nothing counts its votes, and stage 2 then runs once; in
  // half-width exclusive mode, or when the decoded text is not held
  // either, stage 2 runs twice, first for the votes of the run,
  // keeping the last of it in these bytes, then, as far as what was kept,
  // to convert it.
  std::size_t heldWhole;
};

// 10 MB held keep the filter within its input and 16 MB, its own two
// megabytes and the blocks of the stages included.
inline constexpr StreamLimits kStreamLimits{32 * 1024, 10 << 20};

std::size_t RestoreTextStreamedWithin(std::string_view text, bool HalfWidthExclusive,
                                      const std::function<void(std::string_view)>& sink,
                                      std::size_t blockSize, StreamLimits limits);

}  // namespace kotonami
