// Whole-file input and checked output on file descriptors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kotonami::cli {

// The input's bytes: a large regular file mapped read-only, anything else
// (pipes, terminals, small files, files that cannot be mapped) read into a
// string. Move-only; a mapping is released with the Input.
class Input {
 public:
  Input() = default;
  Input(Input&& other) noexcept;
  Input& operator=(Input&& other) noexcept;
  ~Input();

  std::string_view bytes() const;
  int error = 0;  // errno of the failed open or read; 0 when all was read

 private:
  friend Input ReadAll(int fd);
  friend Input MapOrRead(int fd);
  std::string read_;
  const char* mapped_ = nullptr;
  std::size_t mappedLength_ = 0;
};

// Reads the named file whole; "-" reads standard input.
// A mapped file that shrinks while the filter runs raises SIGBUS when its lost
// pages are read; InstallShrunkInputHandler turns that into an error message.
Input ReadInput(const std::string& file);

// On SIGBUS, writes `message` to standard error and ends the process with
// `exitCode`. `message` must outlive the process (a string literal).
void InstallShrunkInputHandler(const char* message, int exitCode);

// Writes all of `bytes` to `fd`; returns 0, or errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Closes `fd`, which reports a write the system had deferred; returns 0 or errno.
int CloseOutput(int fd);

}  // namespace kotonami::cli
