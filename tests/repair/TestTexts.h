// Real texts for the repair tests: Debian's Japanese manual pages and other
// files of the machine, read whole, and converted with iconv.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Iconv.h"

namespace kotonami::repair::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The output of a shell command (zcat of a manual page).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// `text` converted by iconv, or nullopt when a character does not convert.
inline std::optional<std::string> Convert(std::string_view text, const char* from, const char* to) {
  return kotonami::testing::Iconv(to, from).Convert(text);
}

inline bool IsUtf8(std::string_view text) { return Convert(text, "UTF-8", "UTF-16LE").has_value(); }

inline std::string Base64(std::string_view bytes) {
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    for (std::size_t d = 0; d < 4; ++d) {
      out += i + d <= bytes.size() ? digits[group >> (18 - 6 * d) & 0x3F] : '=';
    }
  }
  return out;
}

// The manual pages of Debian's manpages-ja, in UTF-8, sorted by path.
inline std::vector<std::filesystem::path> JapaneseManPages() {
  std::vector<std::filesystem::path> pages;
  const std::filesystem::path root = "/usr/share/man/ja";
  if (!std::filesystem::is_directory(root)) return pages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".gz") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

inline std::string ManPageText(const std::filesystem::path& page) {
  return CommandOutput("zcat '" + page.string() + "'");
}

}  // namespace kotonami::repair::testing
