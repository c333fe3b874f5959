// The check of one UTF-8 character: what the block checks fall back on for
// the bytes their blocks leave, and what the repair counts characters by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kotonami::kernels {

// The length of the UTF-8 character at `at` (`left` bytes left), or 0 if no
// valid character starts there: no overlong form, no surrogate, nothing
// past U+10FFFF. The second byte's range depends on the lead: E0 A0-BF,
// ED 80-9F, F0 90-BF, F4 80-8F; every other continuation is 80-BF.
inline std::size_t Utf8Length(const std::uint8_t* at, std::size_t left) {
  const std::uint8_t lead = at[0];
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((at[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace kotonami::kernels
