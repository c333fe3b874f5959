#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ReadableFile.h"

namespace kotonami {

// O_NONBLOCK keeps the open itself from waiting for a FIFO's writer or on a
// device; once the kind of file is known the flag is cleared again, so reads
// wait for data.
std::optional<ReadableFile> ReadableFile::Open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  ReadableFile file(fd, 0);  // closes the descriptor on every path out
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  file.sizeHint_ = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return file;
}

std::size_t ReadableFile::Read(char* block, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), block, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void ReadableFile::Close(Handle handle) { ::close(static_cast<int>(handle)); }

}  // namespace kotonami
