// Code page 932, Windows' Shift_JIS, as the window's text box and the
// filter's UTF-8 output read it through the system.
#pragma once

#include <windows.h>

namespace kotonami::windows {

inline constexpr UINT kCodePage932 = 932;

// The bytes that start a two-byte character: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace kotonami::windows
