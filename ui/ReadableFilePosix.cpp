#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ReadableFile.h"

namespace kotonami {

struct ReadableFile::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

ReadableFile::ReadableFile(std::unique_ptr<Handle> handle, std::size_t sizeHint)
    : handle_(std::move(handle)), sizeHint_(sizeHint) {}
ReadableFile::ReadableFile(ReadableFile&&) noexcept = default;
ReadableFile& ReadableFile::operator=(ReadableFile&&) noexcept = default;
ReadableFile::~ReadableFile() = default;

// O_NONBLOCK keeps the open itself from waiting for a FIFO's writer or on a
// device; once the kind of file is known the flag is cleared again, so reads
// wait for data.
std::optional<ReadableFile> ReadableFile::Open(const std::filesystem::path& path) {
  auto handle = std::make_unique<Handle>(
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (handle->fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(handle->fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    return std::nullopt;
  }
  const int flags = ::fcntl(handle->fd, F_GETFL);
  if (flags < 0 || ::fcntl(handle->fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  const std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return ReadableFile(std::move(handle), size);
}

std::size_t ReadableFile::Read(char* block, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(handle_->fd, block, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

}  // namespace kotonami
