// Small helpers shared by the engine tests: byte views and hex dumps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kotonami::testing {

inline const std::uint8_t* U8(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// "1B 24 42" — failures print bytes, since most inputs are not printable.
inline std::string Hex(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", byte);
    out += digits;
  }
  if (!out.empty()) out.pop_back();
  return "[" + out + "]";
}

// Output buffers are filled with this before each call, so that a stage
// that leaves a byte unwritten, or writes past its end, shows.
inline constexpr std::uint8_t kJunk = 0xCC;

}  // namespace kotonami::testing
