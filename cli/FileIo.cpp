#include "FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace kotonami::cli {
namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;

// Below this a read() costs about what setting up a mapping does; above it the
// mapping saves the copy out of the page cache and the faults of a buffer.
constexpr std::size_t kSmallestMapped = 1024 * 1024;

// Room for a regular file whole plus one byte, so the read that finds its end
// needs no more room; a pipe grows from a small start.
std::size_t InitialCapacity(int fd) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    return static_cast<std::size_t>(info.st_size) + 1;
  }
  return kFirstChunk;
}

const char* shrunkMessage = nullptr;
int shrunkExitCode = 1;

void OnShrunkInput(int) {
  // Only async-signal-safe calls here.
  const ssize_t ignored = write(STDERR_FILENO, shrunkMessage, std::strlen(shrunkMessage));
  (void)ignored;
  _exit(shrunkExitCode);
}

}  // namespace

Input::Input(Input&& other) noexcept
    : error(other.error),
      read_(std::move(other.read_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)) {}

Input& Input::operator=(Input&& other) noexcept {
  if (this != &other) {
    if (mapped_ != nullptr) munmap(const_cast<char*>(mapped_), mappedLength_);
    error = other.error;
    read_ = std::move(other.read_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedLength_ = std::exchange(other.mappedLength_, 0);
  }
  return *this;
}

Input::~Input() {
  if (mapped_ != nullptr) munmap(const_cast<char*>(mapped_), mappedLength_);
}

std::string_view Input::bytes() const {
  if (mapped_ != nullptr) return {mapped_, mappedLength_};
  return read_;
}

// Reads fd to its end. The buffer doubles when full, so the whole read is
// linear in the input and holds at most twice its size.
Input ReadAll(int fd) {
  Input input;
  std::string& bytes = input.read_;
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

// Maps a large regular file whole, its pages entered at once (they are all
// read, in order); reads anything else, and whatever mmap refuses.
Input MapOrRead(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < static_cast<off_t>(kSmallestMapped)) {
    return ReadAll(fd);
  }
  const auto length = static_cast<std::size_t>(info.st_size);
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) return ReadAll(fd);
  Input input;
  input.mapped_ = static_cast<const char*>(map);
  input.mappedLength_ = length;
  return input;
}

Input ReadInput(const std::string& file) {
  if (file == "-") return MapOrRead(STDIN_FILENO);
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Input failed;
    failed.error = errno;
    return failed;
  }
  Input input = MapOrRead(fd);
  close(fd);  // a mapping stays valid without the descriptor
  return input;
}

void InstallShrunkInputHandler(const char* message, int exitCode) {
  shrunkMessage = message;
  shrunkExitCode = exitCode;
  struct sigaction action {};
  action.sa_handler = OnShrunkInput;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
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
