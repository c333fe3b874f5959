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

// The offset of the first byte where `text` stops being well-formed UTF-8
// (RFC 3629: nothing past U+10FFFF, no surrogates, no overlong or five- and
// six-byte forms), or npos. Decoded by value, apart from the repair's own
// checks, so that a fault in those cannot hide itself.
std::size_t FirstInvalidUtf8(std::string_view text);

// The offset of the first control character in `text` (C0, DEL, C1 as
// C2 80-9F) that is not in `allowed`, or npos.
std::size_t FirstControl(std::string_view text, std::string_view allowed);

// Output buffers are filled with this before each call, so that a stage
// that leaves a byte unwritten, or writes past its end, shows.
inline constexpr std::uint8_t kJunk = 0xCC;

}  // namespace kotonami::testing
