// The Windows side of the filter's input and output: plain reads into a
// growing buffer, binary standard streams, UTF-8 arguments.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "FileIo.h"
#include "InputReading.h"
#include "WideText.h"

namespace kotonami::cli {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr unsigned kLargestRead = 1u << 30;  // _read takes an unsigned count

// A buffer that doubles when full: the whole read is linear in the input and
// holds at most twice its size.
class GrowingBuffer {
 public:
  GrowingBuffer() : bytes_(static_cast<char*>(std::malloc(kFirstChunk))), capacity_(kFirstChunk) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }
  ~GrowingBuffer() { std::free(bytes_); }
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;

  char* data() const { return bytes_; }
  std::size_t capacity() const { return capacity_; }

  void Grow() {
    void* grown = std::realloc(bytes_, 2 * capacity_);
    if (grown == nullptr) throw std::bad_alloc();
    bytes_ = static_cast<char*>(grown);
    capacity_ *= 2;
  }

  Input Release(std::size_t length) {
    return InputPages::Keep(std::exchange(bytes_, nullptr), capacity_, 0, length);
  }

 private:
  char* bytes_;
  std::size_t capacity_;
};

// Reads fd to its end, keeping the bytes up to and including the first NUL
// (or all of them, for TextEnd::InputEnd). A pipe whose writer has gone
// reads as its end, as on POSIX.
Input ReadAll(int fd, std::uint64_t maxInput, TextEnd end) {
  GrowingBuffer buffer;
  return ReadKeepingText(buffer, maxInput, end, [fd](char* to, std::size_t count) {
    const int n = _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(count, kLargestRead)));
    return n < 0 && errno == EPIPE ? 0 : n;
  });
}

}  // namespace

void Input::ReleasePages(char* pages, std::size_t) { std::free(pages); }

Input ReadInput(const std::string& file, std::uint64_t maxInput, TextEnd end) {
  if (file == "-") return ReadAll(_fileno(stdin), maxInput, end);
  const int fd = _wopen(windows::Widen(file).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return Failed(errno);
  Input input = ReadAll(fd, maxInput, end);
  _close(fd);
  return input;
}

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) throw std::bad_alloc();
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

UINT consoleCodePage = 0;  // the console's own, given back at exit

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

void PrepareProcess(const char*, int) {
  // The bytes go in and out as they are: no CR LF translation, no Ctrl-Z end.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // What reaches a console is UTF-8 (the result by default, the messages
  // always), as on a terminal elsewhere: the console reads it so while the
  // filter runs.
  if (IsTerminal(_fileno(stdout)) || IsTerminal(_fileno(stderr))) {
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(RestoreConsoleCodePage);
    }
  }
}

bool IsTerminal(int fd) {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

// The errno that a POSIX write would have set, for the same message.
int WriteError(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:  // the reading end of the pipe is closed
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

int WriteAll(int fd, std::string_view bytes) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestRead));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), count, &written, nullptr)) {
      return WriteError(GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

int OpenForWriting(const std::string& file, int& error) {
  const int fd = _wopen(windows::Widen(file).c_str(),
                        _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) error = errno;
  return fd;
}

int CloseOutput(int fd) { return _close(fd) == 0 ? 0 : errno; }

}  // namespace kotonami::cli
