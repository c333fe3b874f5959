#include <windows.h>

#include <algorithm>

#include "ReadableFile.h"

namespace kotonami {
namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// A folder does not open without backup semantics; a pipe or a device opens
// but is no disk file. Others may go on reading and writing the file, and
// even delete it, while it is read.
std::optional<ReadableFile> ReadableFile::Open(const std::filesystem::path& path) {
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  ReadableFile file(reinterpret_cast<Handle>(opened), 0);  // closes it on every path out
  LARGE_INTEGER size{};
  if (GetFileType(opened) != FILE_TYPE_DISK || !GetFileSizeEx(opened, &size)) return std::nullopt;
  file.sizeHint_ = static_cast<std::size_t>(size.QuadPart);
  return file;
}

std::size_t ReadableFile::Read(char* block, std::size_t count) {
  DWORD got = 0;
  const auto asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!ReadFile(Native(handle_), block, asked, &got, nullptr)) return 0;
  return got;
}

void ReadableFile::Close(Handle handle) { CloseHandle(Native(handle)); }

}  // namespace kotonami
