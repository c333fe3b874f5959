/*
 * Runs each scan in the active kernel first; the searches then test byte by byte from where it
 * stopped, and the UTF-8 check leaves the rest to its caller.
 */
#include "Blocks.h"

#include "Misreadings.h"
#include "kernels/Kernels.h"

namespace kotonami::repair {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kShiftOut = 0x0E;  // SO, the shift to half-width katakana

bool IsDamageSign(const std::uint8_t* at, std::size_t left) {
  if (at[0] == kEsc || at[0] == kShiftOut) return true;
  // A pair cut by the end of the text is no sign: a final '=' gives false.
  if (left < 2) return false;
  switch (at[0]) {
    case '=': return at[1] == '?';
    case '^': return at[1] == '[';
    case '$': return at[1] == 'B' || at[1] == '@';
    default: return false;
  }
}

}  // namespace

// The active kernel takes whole blocks; the plain loop the bytes after them.
std::size_t FindDamageSign(const std::uint8_t* text, std::size_t from, std::size_t size) {
  // The kernel may stop short of a sign, as the loop tests on from there, but must never pass one.
  for (std::size_t at = kernels::Active().findDamageSign(text, from, size); at < size; ++at) {
    if (IsDamageSign(text + at, size - at)) return at;
  }
  return size;
}

std::size_t FindDamageSignOrMark(const std::uint8_t* text, std::size_t from, std::size_t size) {
  for (std::size_t at = kernels::Active().findSignOrMark(text, from, size); at < size; ++at) {
    // A mark is judged in the whole text, hence the position and full size here.
    if (IsDamageSign(text + at, size - at) || IsMisreadMark(text, at, size)) return at;
  }
  return size;
}

std::size_t ValidUtf8Blocks(const std::uint8_t* text, std::size_t size) {
  return kernels::Active().validUtf8(text, size);
}

}  // namespace kotonami::repair
