// What the systems' input readers share: handing pages to an Input, the
// refusals, and the read loop that keeps a text up to its first NUL.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "FileIo.h"

namespace kotonami::cli {

// Hands pages to an Input, which releases them.
class InputPages {
 public:
  static Input Keep(char* pages, std::size_t pagesLength, std::size_t start, std::size_t length) {
    Input input;
    input.pages_ = pages;
    input.pagesLength_ = pagesLength;
    input.start_ = start;
    input.length_ = length;
    return input;
  }
};

inline Input Failed(int error) {
  Input input;
  input.error = error;
  return input;
}

inline Input TooLong() {
  Input input;
  input.tooLong = true;
  return input;
}

// Reads to the end with `read(to, count)`, which returns the bytes read, 0 at
// the end, or -1 with errno set, into `pages` (data(), capacity(), Grow(),
// Release(length)), keeping the bytes up to and including the first NUL (or
// all of them, for TextEnd::InputEnd). What follows a NUL is read, to
// consume the input as any filter does, and dropped. One read asks for at
// most one byte past `maxInput`, the byte that tells the limit was passed.
template <typename Pages, typename Read>
Input ReadKeepingText(Pages& pages, std::uint64_t maxInput, TextEnd end, Read read) {
  constexpr std::size_t kSpillSize = 1 << 20;  // where the bytes after a NUL go
  std::unique_ptr<char[]> spill;
  std::size_t kept = 0;
  bool ended = false;  // the NUL is kept: what follows is dropped
  std::uint64_t total = 0;
  for (;;) {
    if (!ended && kept == pages.capacity()) pages.Grow();
    if (ended && !spill) spill = std::make_unique_for_overwrite<char[]>(kSpillSize);
    char* target = ended ? spill.get() : pages.data() + kept;
    const std::size_t room = ended ? kSpillSize : pages.capacity() - kept;
    const std::uint64_t left = maxInput - total;  // total has not passed maxInput
    const auto n = read(target, left >= room ? room : static_cast<std::size_t>(left) + 1);
    if (n == 0) break;
    if (n < 0) return Failed(errno);
    total += static_cast<std::size_t>(n);
    if (total > maxInput) return TooLong();
    if (ended) continue;
    const void* nul =
        end == TextEnd::FirstNul ? std::memchr(target, 0, static_cast<std::size_t>(n)) : nullptr;
    ended = nul != nullptr;
    kept += ended ? static_cast<std::size_t>(static_cast<const char*>(nul) - target) + 1
                  : static_cast<std::size_t>(n);
  }
  return pages.Release(kept);
}

}  // namespace kotonami::cli
