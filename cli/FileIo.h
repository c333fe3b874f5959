// Whole-file input and checked output on file descriptors.
#pragma once

#include <string>
#include <string_view>

namespace kotonami::cli {

struct Input {
  std::string bytes;
  int error = 0;  // errno of the failed open or read; 0 when all was read
};

// Reads the named file whole; "-" reads standard input.
Input ReadInput(const std::string& file);

// Writes all of `bytes` to `fd`; returns 0, or errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Closes `fd`, which reports a write the system had deferred; returns 0 or errno.
int CloseOutput(int fd);

}  // namespace kotonami::cli
