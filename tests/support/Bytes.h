// Byte views and hex dumps for tests: most inputs are not printable, so
// failures print bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kotonami::testing {

inline const std::uint8_t* U8(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// "1B 24 42"; the empty string for no bytes.
std::string Hex(std::string_view bytes);

// Output buffers are filled with this before each call, so that a stage
// that leaves a byte unwritten, or writes past its end, shows.
inline constexpr std::uint8_t kJunk = 0xCC;

}  // namespace kotonami::testing
