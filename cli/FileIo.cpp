#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kotonami::cli {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;

// Room for a regular file whole plus one byte, so the read that finds its end
// needs no more room; a pipe grows from a small start.
std::size_t InitialCapacity(int fd) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    return static_cast<std::size_t>(info.st_size) + 1;
  }
  return kFirstChunk;
}

// Reads fd to its end. The buffer doubles when full, so the whole read is
// linear in the input and holds at most twice its size.
Input ReadAll(int fd) {
  Input input;
  std::string& bytes = input.bytes;
  bytes.resize(InitialCapacity(fd));
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(std::max(kFirstChunk, 2 * used));
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n > 0) {
      used += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      input.error = errno;
      break;
    }
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return input;
}

}  // namespace

Input ReadInput(const std::string& file) {
  if (file == "-") return ReadAll(STDIN_FILENO);
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Input{{}, errno};
  Input input = ReadAll(fd);
  close(fd);
  return input;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int CloseOutput(int fd) {
  // After a failed close the descriptor is gone all the same (Linux), so
  // retrying on EINTR would be wrong; the error is reported as it is.
  return close(fd) == 0 ? 0 : errno;
}

}  // namespace kotonami::cli
