// The repair's check that a text is valid UTF-8, templates over a kernel's
// blocks: by characters between blocks of ASCII (Blocks.h's block
// functions), or by table lookup of whole vectors (Utf8Blocks.h).
//
// A kernel's body: Kernels.cpp includes it once for each kernel, inside the
// kernel's target region, with KOTONAMI_KERNEL naming the kernel's namespace.

#include <cstddef>
#include <cstdint>

#include "kernels/Blocks.h"
#include "kernels/Utf8Blocks.h"

namespace kotonami::kernels::KOTONAMI_KERNEL {

// Blocks of ASCII a test at a time, other text a character at a time, as
// long as a whole block lies ahead; returns where that stopped, at the
// start of a character: the first that is not valid, or where the blocks end.
template <typename B>
inline std::size_t ValidUtf8ByCharacters(const std::uint8_t* text, std::size_t size) {
  std::size_t at = 0;
  while (at + kBlockSize <= size) {
    FetchAhead(text + at);
    const Mask high = B::High(B::Load(text + at));
    if (high == 0) {
      at += kBlockSize;
      continue;
    }
    // From the first non-ASCII byte to the end of the block, and past it
    // by what the last character takes.
    const std::size_t end = at + kBlockSize;
    at += FirstByte(high);
    while (at < end) {
      const std::size_t length = Utf8Length(text + at, size - at);
      if (length == 0) return at;
      at += length;
    }
  }
  return at;
}

// Vectors of V::kWidth bytes, in groups of 64 bytes, each group ASCII or
// checked whole by lookup; returns where the first group with a fault
// starts, or where the groups end, moved back to the start of a character
// that is not whole before it. The faults of a group's bytes are those of
// each byte with the three before it, which may stand in the group before:
// a character cut by the end of a group is checked with the next one.
template <typename V>
inline std::size_t ValidUtf8ByLookup(const std::uint8_t* text, std::size_t size) {
  constexpr std::size_t kGroup = 64;
  constexpr std::size_t kVectors = kGroup / V::kWidth;
  using Vector = typename V::V;
  const Vector previousHigh = V::Table(kUtf8Tables.previousHigh);
  const Vector previousLow = V::Table(kUtf8Tables.previousLow);
  const Vector currentHigh = V::Table(kUtf8Tables.currentHigh);
  // The third and fourth bytes of a character: their lead stands two or
  // three places back. Subtracting E0 - 80 (F0 - 80) with saturation leaves
  // the top bit set exactly for a lead of three (four) bytes.
  const Vector third = V::Splat(0xE0 - 0x80), fourth = V::Splat(0xF0 - 0x80), top = V::Splat(0x80);
  Vector previous = V::Zero();    // the last vector checked, ASCII before the text
  Vector unfinished = V::Zero();  // non-zero where it ends in a character not yet whole
  std::size_t at = 0;
  for (; at + kGroup <= size; at += kGroup) {
    FetchAhead(text + at);
    Vector vectors[kVectors];
    Vector any = V::Zero();
    for (std::size_t i = 0; i < kVectors; ++i) {
      vectors[i] = V::Load(text + at + i * V::kWidth);
      any = V::Or(any, vectors[i]);
    }
    if (!V::AnyHigh(any)) {
      // All ASCII: right unless a character before it was cut short.
      if (V::Any(unfinished)) break;
      previous = vectors[kVectors - 1];
      continue;
    }
    Vector faults = V::Zero();
    for (std::size_t i = 0; i < kVectors; ++i) {
      const Vector current = vectors[i];
      const Vector back1 = V::template Back<1>(current, previous);
      const Vector pair = V::And(V::And(V::Lookup(previousHigh, V::HighNibbles(back1)),
                                        V::Lookup(previousLow, V::LowNibbles(back1))),
                                 V::Lookup(currentHigh, V::HighNibbles(current)));
      // Two continuations in a row (the pair's top bit) are right exactly
      // where a lead two or three places back wants them.
      const Vector wanted = V::And(V::Or(V::SaturatingSub(V::template Back<2>(current, previous), third),
                                         V::SaturatingSub(V::template Back<3>(current, previous), fourth)),
                                   top);
      faults = V::Or(faults, V::Xor(pair, wanted));
      previous = current;
    }
    if (V::Any(faults)) break;
    unfinished = V::Unfinished(previous);
  }
  return WholeCharactersEnd(text, at);
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
