// File names as the filter holds them (bytes on POSIX, UTF-8 on Windows, as
// ProgramArguments gives them) and as std::filesystem holds them. The
// char8_t forms keep a POSIX name's bytes as they are and convert a Windows
// name between UTF-8 and UTF-16, where the plain char forms would go
// through the Windows ANSI code page and lose characters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kotonami::cli {

inline std::filesystem::path PathOf(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace kotonami::cli
