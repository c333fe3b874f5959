#include "DroppedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace kotonami {
namespace {

constexpr char kCr = '\x0D';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z: nothing after it is text
constexpr char kNul = '\0';
constexpr std::size_t kBlockSize = 64 * 1024;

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

struct OpenFile {
  FileDescriptor file;
  std::size_t sizeHint;  // the size of a regular file, 0 for a FIFO
};

// Opens `path` for reading if it is a regular file or a FIFO. O_NONBLOCK keeps
// the open itself from waiting for a FIFO's writer or on a device; once the
// kind of file is known the flag is cleared again, so reads wait for data.
std::optional<OpenFile> OpenReadableFile(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    return std::nullopt;
  }
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  const std::size_t size = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return OpenFile{std::move(file), size};
}

// Reads up to `count` bytes; 0 at the end of the file and also on a read
// error, which ends the text with the bytes read before it.
std::size_t ReadBlock(int fd, char* block, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, block, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool EndsText(char byte) { return byte == kEndOfFile || byte == kNul; }

// Appends the text of one block to `text`: CR bytes dropped, every other byte
// kept as it is, a stretch at a time. Returns true once the text has ended at
// a 0x1A or NUL byte (the loaded text ends before its first NUL, so nothing
// after it could reach the text box).
bool AppendTextOfBlock(const char* block, std::size_t count, std::string& text) {
  const char* const end = block + count;
  const char* stretch = block;
  while (stretch != end) {
    const char* stop =
        std::find_if(stretch, end, [](char byte) { return byte == kCr || EndsText(byte); });
    text.append(stretch, stop);
    if (stop == end) break;
    if (EndsText(*stop)) return true;
    stretch = stop + 1;  // past the CR
  }
  return false;
}

}  // namespace

DroppedFile ReadDroppedFile(const std::filesystem::path& path, std::size_t limit) {
  std::optional<OpenFile> file = OpenReadableFile(path);
  if (!file) return {};

  DroppedFile loaded{DroppedFile::Status::Loaded, {}};
  loaded.text.reserve(std::min(file->sizeHint, limit));
  std::vector<char> block(kBlockSize);
  // One byte past the limit tells a text that ends right there (at a 0x1A or
  // NUL) from one that goes on.
  std::size_t left = limit + 1;
  while (left > 0) {
    const std::size_t count = ReadBlock(file->file.get(), block.data(), std::min(kBlockSize, left));
    if (count == 0) return loaded;
    left -= count;
    if (AppendTextOfBlock(block.data(), count, loaded.text)) return loaded;
  }
  return {DroppedFile::Status::TooLarge, {}};
}

}  // namespace kotonami
