// The Linux side of the filter's input and output.
#include "FileIo.h"
#include "InputReading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace kotonami::cli {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;

// Below this a read() costs about what setting up a mapping does; above it the
// mapping saves the copy out of the page cache and the faults of a buffer.
constexpr std::size_t kSmallestMapped = 1024 * 1024;

// Read pages this large ask for transparent huge pages: fewer faults.
constexpr std::size_t kHugePagesFrom = 4 << 20;

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t RoundUpToPages(std::size_t bytes) {
  const std::size_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

// Anonymous pages that grow by moving their page tables (mremap), never
// their bytes: reading a pipe costs the input's own size, not the two copies
// that a doubling buffer holds while it grows. Pages not yet written cost
// nothing.
class GrowingPages {
 public:
  explicit GrowingPages(std::size_t capacity) : capacity_(RoundUpToPages(capacity)) {
    void* pages = mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(pages);
    AdviseHugePages();
  }
  ~GrowingPages() {
    if (base_ != nullptr) munmap(base_, capacity_);
  }
  GrowingPages(const GrowingPages&) = delete;
  GrowingPages& operator=(const GrowingPages&) = delete;

  char* data() const { return base_; }
  std::size_t capacity() const { return capacity_; }

  // Doubles the capacity; the bytes keep their offsets, maybe not their address.
  void Grow() {
    const std::size_t grown = 2 * capacity_;
    void* pages = mremap(base_, capacity_, grown, MREMAP_MAYMOVE);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(pages);
    capacity_ = grown;
    AdviseHugePages();
  }

  // The first `length` bytes, handed to an Input.
  Input Release(std::size_t length) {
    return InputPages::Keep(std::exchange(base_, nullptr), capacity_, 0, length);
  }

 private:
  void AdviseHugePages() {
    if (capacity_ >= kHugePagesFrom) madvise(base_, capacity_, MADV_HUGEPAGE);
  }

  char* base_ = nullptr;
  std::size_t capacity_;
};

// Room for the rest of a regular file plus one byte, so the read that finds
// its end needs no more room; a pipe's pages grow from a small start.
std::size_t InitialCapacity(int fd, std::uint64_t maxInput) {
  struct stat info;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && offset >= 0 && info.st_size > offset) {
    const auto rest = static_cast<std::uint64_t>(info.st_size - offset);
    return static_cast<std::size_t>(std::min(rest, maxInput) + 1);
  }
  return kFirstChunk;
}

// Reads fd to its end, keeping the bytes up to and including the first NUL
// (or all of them, for TextEnd::InputEnd).
Input ReadAll(int fd, std::uint64_t maxInput, TextEnd end) {
  GrowingPages pages(InitialCapacity(fd, maxInput));
  return ReadKeepingText(pages, maxInput, end, [fd](char* to, std::size_t count) {
    for (;;) {
      const ssize_t n = read(fd, to, count);
      if (n >= 0 || errno != EINTR) return n;
    }
  });
}

// Enters the mapped pages that hold `bytes` at once; where the kernel cannot
// (before Linux 5.14), they are entered as they are read.
void EnterPages(const char* bytes, std::size_t length) {
  const auto start = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t first = start / PageSize() * PageSize();
  madvise(reinterpret_cast<void*>(first), start + length - first, MADV_POPULATE_READ);
}

// The repair reads every byte of a mapped input: its pages are entered in
// bulk, which costs far fewer faults than one page at a time. The restore
// ends the text at its first NUL and finds it in its own first scan, which
// enters the pages as it reaches them: what follows an early NUL, or a
// sparse file's hole, is never read. (Entering them ahead took a search for
// the NUL of its own, one more read of the input, slower than the faults.)
void PrepareMappedPages(const char* bytes, std::size_t length, TextEnd end) {
  if (end == TextEnd::InputEnd) EnterPages(bytes, length);
}

// Maps a large regular file from where its offset stands and leaves the
// offset at its end. Nothing when the input is better read: not a regular
// file, a small one, or one the system will not map.
std::optional<Input> MapFromOffset(int fd, std::uint64_t maxInput, TextEnd end) {
  struct stat info;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size - offset < static_cast<off_t>(kSmallestMapped)) {
    return std::nullopt;
  }
  const auto rest = static_cast<std::uint64_t>(info.st_size - offset);
  if (rest > maxInput) return TooLong();
  // A mapping starts on a page; the text starts `skip` bytes into it.
  const off_t firstPage = offset / static_cast<off_t>(PageSize()) * static_cast<off_t>(PageSize());
  const auto skip = static_cast<std::size_t>(offset - firstPage);
  const std::size_t length = skip + static_cast<std::size_t>(rest);
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, firstPage);
  if (map == MAP_FAILED) return std::nullopt;
  auto* pages = static_cast<char*>(map);
  PrepareMappedPages(pages + skip, length - skip, end);
  lseek(fd, info.st_size, SEEK_SET);  // all of it is taken, as a read to the end would
  return InputPages::Keep(pages, length, skip, length - skip);
}

Input MapOrRead(int fd, std::uint64_t maxInput, TextEnd end) {
  std::optional<Input> mapped = MapFromOffset(fd, maxInput, end);
  return mapped ? std::move(*mapped) : ReadAll(fd, maxInput, end);
}

// A file the filter opened, closed when it is done with it.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

const char* shrunkMessage = "";
int shrunkExitCode = 1;

void OnShrunkInput(int) {
  // Only async-signal-safe calls here.
  const ssize_t ignored = write(STDERR_FILENO, shrunkMessage, std::strlen(shrunkMessage));
  (void)ignored;
  _exit(shrunkExitCode);
}

}  // namespace

void Input::ReleasePages(char* pages, std::size_t length) { munmap(pages, length); }

Input ReadInput(const std::string& file, std::uint64_t maxInput, TextEnd end) {
  if (file == "-") return MapOrRead(STDIN_FILENO, maxInput, end);
  const FileDescriptor fd{open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) return Failed(errno);
  return MapOrRead(fd.fd, maxInput, end);  // a mapping stays valid without the descriptor
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareProcess(const char* message, int exitCode) {
  // A closed pipe must show as a failed write, not end the program silently.
  std::signal(SIGPIPE, SIG_IGN);
  // A mapped input file that is cut short while the filter reads it raises
  // SIGBUS when its lost pages are read.
  shrunkMessage = message;
  shrunkExitCode = exitCode;
  struct sigaction action {};
  action.sa_handler = OnShrunkInput;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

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

int OpenForWriting(const std::string& file, int& error) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd;
}

int CloseOutput(int fd) {
  // After a failed close the descriptor is gone all the same (Linux), so
  // retrying on EINTR would be wrong; the error is reported as it is.
  return close(fd) == 0 ? 0 : errno;
}

}  // namespace kotonami::cli
