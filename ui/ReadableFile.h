// The platform's part of loading a dropped file: opening it for reading,
// only if it is a file whose bytes can be read as text, and reading it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace kotonami {

class ReadableFile {
 public:
  // Opens `path` if it names a regular file or a FIFO (a disk file on
  // Windows), without waiting for a FIFO's writer or on a device; nullopt
  // when it cannot be opened so.
  static std::optional<ReadableFile> Open(const std::filesystem::path& path);

  // The size of a regular file, 0 where it has none.
  std::size_t SizeHint() const { return sizeHint_; }

  ReadableFile(ReadableFile&&) noexcept;
  ReadableFile& operator=(ReadableFile&&) noexcept;
  ~ReadableFile();  // closes the file

  // Reads up to `count` bytes into `block`, waiting for a FIFO's data; 0 at
  // the end of the file and also on a read error, which ends the text with
  // the bytes read before it.
  std::size_t Read(char* block, std::size_t count);

 private:
  struct Handle;
  ReadableFile(std::unique_ptr<Handle> handle, std::size_t sizeHint);
  std::unique_ptr<Handle> handle_;
  std::size_t sizeHint_;
};

}  // namespace kotonami
