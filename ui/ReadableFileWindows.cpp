#include <windows.h>

#include <algorithm>

#include "ReadableFile.h"

namespace kotonami {

struct ReadableFile::Handle {
  explicit Handle(HANDLE file) : file(file) {}
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  HANDLE file;
};

ReadableFile::ReadableFile(std::unique_ptr<Handle> handle, std::size_t sizeHint)
    : handle_(std::move(handle)), sizeHint_(sizeHint) {}
ReadableFile::ReadableFile(ReadableFile&&) noexcept = default;
ReadableFile& ReadableFile::operator=(ReadableFile&&) noexcept = default;
ReadableFile::~ReadableFile() = default;

// A folder does not open without backup semantics; a pipe or a device opens
// but is no disk file. Others may go on reading and writing the file, and
// even delete it, while it is read.
std::optional<ReadableFile> ReadableFile::Open(const std::filesystem::path& path) {
  auto handle = std::make_unique<Handle>(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (handle->file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (GetFileType(handle->file) != FILE_TYPE_DISK || !GetFileSizeEx(handle->file, &size)) {
    return std::nullopt;
  }
  return ReadableFile(std::move(handle), static_cast<std::size_t>(size.QuadPart));
}

std::size_t ReadableFile::Read(char* block, std::size_t count) {
  DWORD got = 0;
  const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!ReadFile(handle_->file, block, asked, &got, nullptr)) return 0;
  return got;
}

}  // namespace kotonami
