#include "DroppedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "RestoreText.h"

namespace kotonami {
namespace {

constexpr char kCr = '\x0D';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z: nothing after it is text
constexpr char kNul = '\0';
constexpr std::size_t kBlockSize = 8192;

// Owns an open file descriptor and closes it on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens `path` for reading only if it is a regular file. O_NONBLOCK keeps the
// open itself from waiting on a FIFO without a writer or on a device; once the
// file is known to be regular the flag is cleared again.
std::optional<FileDescriptor> OpenRegularFile(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  return file;
}

// Reads the next block; 0 at the end of the file and also on a read error,
// which ends the text with the bytes read before it.
std::size_t ReadBlock(int fd, char* block) {
  for (;;) {
    const ssize_t count = ::read(fd, block, kBlockSize);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return 0;
  }
}

// Appends the text of one block to `text`: CR bytes dropped, every other byte
// kept as it is. Returns false once the text is complete: a 0x1A byte was met,
// BufferSize bytes are collected, or a NUL was met (the loaded text ends before
// its first NUL, so nothing after it could reach the text box).
bool AppendTextOfBlock(const char* block, std::size_t count, std::string& text) {
  for (std::size_t i = 0; i < count; ++i) {
    const char byte = block[i];
    if (byte == kCr) continue;
    if (byte == kEndOfFile || byte == kNul) return false;
    text.push_back(byte);
    if (text.size() == BufferSize) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadDroppedFile(const std::filesystem::path& path) {
  std::optional<FileDescriptor> file = OpenRegularFile(path);
  if (!file) return std::nullopt;

  std::string text;
  text.reserve(BufferSize);
  char block[kBlockSize];
  for (;;) {
    const std::size_t count = ReadBlock(file->get(), block);
    if (count == 0 || !AppendTextOfBlock(block, count, text)) break;
  }
  return text;
}

}  // namespace kotonami
