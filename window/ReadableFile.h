// The platform's part of loading a dropped file: opening it for reading,
// only if it is a file whose bytes can be read as text, and reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace kotonami {

class ReadableFile {
 public:
  // Opens `path` if it names a regular file or a FIFO (a disk file on
  // Windows), without waiting for a FIFO's writer or on a device; nullopt
  // when it cannot be opened so.
  static std::optional<ReadableFile> Open(const std::filesystem::path& path);

  ReadableFile(ReadableFile&& other) noexcept
      : handle_(std::exchange(other.handle_, kNoHandle)), sizeHint_(other.sizeHint_) {}
  ReadableFile& operator=(ReadableFile&&) = delete;
  ~ReadableFile() {
    if (handle_ != kNoHandle) Close(handle_);
  }

  // The size of a regular file, 0 where it has none.
  std::size_t SizeHint() const { return sizeHint_; }

  // Reads up to `count` bytes into `block`, waiting for a FIFO's data; 0 at
  // the end of the file and also on a read error, which ends the text with
  // the bytes read before it.
  std::size_t Read(char* block, std::size_t count);

 private:
  using Handle = std::intptr_t;  // a file descriptor, or a Windows HANDLE
  static constexpr Handle kNoHandle = -1;  // also INVALID_HANDLE_VALUE

  ReadableFile(Handle handle, std::size_t sizeHint) : handle_(handle), sizeHint_(sizeHint) {}
  static void Close(Handle handle);

  Handle handle_;
  std::size_t sizeHint_;
};

}  // namespace kotonami
