// The repair's searches of clean text, templates over a kernel's blocks:
// for the marks of a misreading (repair/Misreadings.cpp, IsMark, says what
// each mark is and why), by Blocks.h's block functions, a mask a compare,
// or by byte vectors (ByteVectors.h), the compares combined before one
// mask; and for signs of damage by byte vectors (TextBlocks.h has the
// search by block functions).
//
// A mark is decided by its byte, the byte before it and the three after
// it, so each test is a test of whole blocks: the block itself and the
// blocks one, two and three bytes on. A new mark goes into IsMark and into
// both templates here; a test holds them together.
//
// A kernel's body: Kernels.cpp includes it once for each kernel, inside the
// kernel's target region, with KOTONAMI_KERNEL naming the kernel's namespace.

#include <cstddef>
#include <cstdint>

#include "kernels/Blocks.h"
#include "kernels/ByteVectors.h"

namespace kotonami::kernels::KOTONAMI_KERNEL {

// The marks among the bytes from `p` on, bit i for byte i; `before` is
// whether the byte before `p` is 0x80 or above.
template <typename B>
inline Mask MarksOfBlock(const std::uint8_t* p, bool before) {
  const typename B::Block b0 = B::Load(p), b1 = B::Load(p + 1), b2 = B::Load(p + 2), b3 = B::Load(p + 3);
  // Below 0xA0: ASCII, or 0x80-0x9F (the blocks' Below takes limits up to 0x80).
  const auto belowA0 = [](typename B::Block b) { return static_cast<Mask>(~B::High(b) | B::InRange(b, 0x80, 0x20)); };
  // C1 controls (C2 80-9F), and Latin-1 letters and signs (C2, C3) beside
  // other non-ASCII text or alternating with ASCII capitals, digits or signs.
  const Mask c2 = B::Equal(b0, 0xC2);
  const Mask latin = c2 | B::Equal(b0, 0xC3);
  const Mask c1 = c2 & belowA0(b1);
  const Mask nonAsciiBefore = B::High(b0) << 1 | (before ? 1u : 0u);
  const Mask asciiNonLower = B::InRange(b2, 0x21, 0x5E) & ~B::InRange(b2, 'a', 26);
  const Mask alternate = asciiNonLower & (B::Equal(b3, 0xC2) | B::Equal(b3, 0xC3));
  const Mask latinMark = latin & (nonAsciiBefore | B::High(b2) | alternate);
  // CP1252's signs under C5, C6, CB.
  const Mask cp1252 = B::Equal(b0, 0xC5) | B::Equal(b0, 0xC6) | B::Equal(b0, 0xCB);
  // U+7E3A (E7 B8 BA), U+7E67 (E7 B9 A7), U+7E5D (E7 B9 9D).
  const Mask crowd = B::Equal(b0, 0xE7) & ((B::Equal(b1, 0xB8) & B::Equal(b2, 0xBA)) |
                                           (B::Equal(b1, 0xB9) & (B::Equal(b2, 0xA7) | B::Equal(b2, 0x9D))));
  // Half-width katakana U+FF61-U+FF9F: EF BD A1-BF, EF BE 80-9F.
  const Mask halfKana = B::Equal(b0, 0xEF) & ((B::Equal(b1, 0xBD) & B::InRange(b2, 0xA1, 0x5F)) |
                                              (B::Equal(b1, 0xBE) & belowA0(b2)));
  // Kanji of the ideographic planes U+20000-U+2FFFF: F0 A0-AF.
  const Mask planeTwo = B::Equal(b0, 0xF0) & B::InRange(b1, 0xA0, 0x10);
  return c1 | latinMark | cp1252 | crowd | halfKana | planeTwo;
}

// The same tests as MarksOfBlock, in the same order, on byte vectors.
template <typename V>
inline Mask MarksOfVector(const std::uint8_t* p, bool before) {
  using Vector = typename V::V;
  const Vector b0 = V::Load(p), b1 = V::Load(p + 1), b2 = V::Load(p + 2), b3 = V::Load(p + 3);
  const Vector c2 = V::Is(b0, 0xC2);
  const Vector latin = V::Or(c2, V::Is(b0, 0xC3));
  const Vector c1 = V::And(c2, V::Below(b1, 0xA0));
  const Vector asciiNonLower = V::AndNot(V::InRange(b2, 0x21, 0x5E), V::InRange(b2, 'a', 26));
  const Vector alternate = V::And(asciiNonLower, V::Or(V::Is(b3, 0xC2), V::Is(b3, 0xC3)));
  const Vector latinNear = V::And(latin, V::Or(V::High(b2), alternate));
  const Vector cp1252 = V::Or(V::Is(b0, 0xC5), V::Or(V::Is(b0, 0xC6), V::Is(b0, 0xCB)));
  const Vector crowd = V::And(V::Is(b0, 0xE7), V::Or(V::And(V::Is(b1, 0xB8), V::Is(b2, 0xBA)),
                                                     V::And(V::Is(b1, 0xB9), V::Or(V::Is(b2, 0xA7), V::Is(b2, 0x9D)))));
  const Vector halfKana = V::And(V::Is(b0, 0xEF), V::Or(V::And(V::Is(b1, 0xBD), V::InRange(b2, 0xA1, 0x5F)),
                                                        V::And(V::Is(b1, 0xBE), V::Below(b2, 0xA0))));
  const Vector planeTwo = V::And(V::Is(b0, 0xF0), V::InRange(b1, 0xA0, 0x10));
  // The byte before each lies partly in the vector before: its top bits,
  // moved one place on, with the last byte before the vector in bit 0.
  const Mask nonAsciiBefore = V::MaskOf(b0) << 1 | (before ? 1u : 0u);
  return V::MaskOf(V::Or(V::Or(c1, latinNear), V::Or(V::Or(cp1252, planeTwo), V::Or(crowd, halfKana)))) |
         (V::MaskOf(latin) & nonAsciiBefore);
}

// The bytes of vector `v` that may start a mark, `next` the vector one byte
// on. Kanji under 0xE7 and full-width forms under 0xEF are common, and so
// are emoji under 0xF0: only those whose second byte a mark has count.
template <typename V>
inline typename V::V LeadsOfVector(typename V::V v, typename V::V next) {
  return V::Or(V::Or(V::InRange(v, 0xC2, 2), V::InRange(v, 0xC5, 2)),
               V::Or(V::Or(V::Is(v, 0xCB), V::And(V::Is(v, 0xF0), V::InRange(next, 0xA0, 0x10))),
                     V::Or(V::And(V::Is(v, 0xE7), V::InRange(next, 0xB8, 2)),
                           V::And(V::Is(v, 0xEF), V::InRange(next, 0xBD, 2)))));
}

// Whether vector `v` holds a byte that some mark starts with, by its first
// byte alone (0xC2-0xCB, 0xE7, 0xEF, 0xF0): a cheaper test than
// LeadsOfVector, which kana and most kanji (0xE3-0xE6, 0xE8, 0xE9) pass.
template <typename V>
inline bool MayLeadMark(typename V::V v) {
  return V::MaskOf(V::Or(V::InRange(v, 0xC2, 10), V::Or(V::Is(v, 0xE7), V::InRange(v, 0xEF, 2)))) != 0;
}

// The signs of damage (ESC, SO, "=?", "^[", "$B", "$@") that start in
// `first`; byte i of `second` follows byte i of `first`.
template <typename V>
inline typename V::V SignsOfVector(typename V::V first, typename V::V second) {
  return V::Or(V::Or(V::Is(first, 0x1B), V::Is(first, 0x0E)),
               V::Or(V::Or(V::And(V::Is(first, '='), V::Is(second, '?')), V::And(V::Is(first, '^'), V::Is(second, '['))),
                     V::And(V::Is(first, '$'), V::Or(V::Is(second, 'B'), V::Is(second, '@')))));
}

// From `at` on, the first mark, as far as whole blocks and the three bytes
// after them go; otherwise where the blocks end. A block with no byte that
// may start a mark (ASCII, most kana and kanji) goes by with a test or two.
template <typename B>
inline std::size_t FindMarkByBlocks(const std::uint8_t* text, std::size_t at, std::size_t size) {
  for (; at + kBlockSize + 3 <= size; at += kBlockSize) {
    FetchAhead(text + at);
    const typename B::Block block = B::Load(text + at);
    if (B::High(block) == 0) continue;
    const bool before = at > 0 && text[at - 1] >= 0x80;
    if (const Mask marks = MarksOfBlock<B>(text + at, before)) return at + FirstByte(marks);
  }
  return at;
}

template <typename V>
inline std::size_t FindMarkByVectors(const std::uint8_t* text, std::size_t at, std::size_t size) {
  for (; at + V::kWidth + 3 <= size; at += V::kWidth) {
    FetchAhead(text + at);
    const typename V::V v = V::Load(text + at);
    if (V::MaskOf(v) == 0) continue;
    if (!MayLeadMark<V>(v) || V::MaskOf(LeadsOfVector<V>(v, V::Load(text + at + 1))) == 0) continue;
    const bool before = at > 0 && text[at - 1] >= 0x80;
    if (const Mask marks = MarksOfVector<V>(text + at, before)) return at + FirstByte(marks);
  }
  return at;
}

// TextBlocks.h's FindDamageSign on byte vectors: ESC, SO, "=?", "^[", "$B"
// or "$@" from `at` on, as far as whole vectors and the byte after them
// go; otherwise where the vectors end.
template <typename V>
inline std::size_t FindDamageSignByVectors(const std::uint8_t* text, std::size_t at, std::size_t size) {
  for (; at + V::kWidth < size; at += V::kWidth) {
    FetchAhead(text + at);
    const Mask found = V::MaskOf(SignsOfVector<V>(V::Load(text + at), V::Load(text + at + 1)));
    if (found != 0) return at + FirstByte(found);
  }
  return at;
}

// Clean UTF-8 in one pass: the first sign of damage or mark of a
// misreading from `at` on, whichever comes first, as far as whole vectors
// and the three bytes after them go; otherwise where the vectors end. The
// repair reads most mail through this alone.
template <typename V>
inline std::size_t FindSignOrMarkByVectors(const std::uint8_t* text, std::size_t at, std::size_t size) {
  for (; at + V::kWidth + 3 <= size; at += V::kWidth) {
    FetchAhead(text + at);
    const typename V::V v = V::Load(text + at), next = V::Load(text + at + 1);
    // A sign's first byte is rare in any text: its second is looked at only then.
    const typename V::V firsts =
        V::Or(V::Or(V::Is(v, 0x1B), V::Is(v, 0x0E)), V::Or(V::Or(V::Is(v, '='), V::Is(v, '^')), V::Is(v, '$')));
    Mask found = V::MaskOf(firsts) == 0 ? 0 : V::MaskOf(SignsOfVector<V>(v, next));
    if (V::MaskOf(v) != 0 && MayLeadMark<V>(v) && V::MaskOf(LeadsOfVector<V>(v, next)) != 0) {
      found |= MarksOfVector<V>(text + at, at > 0 && text[at - 1] >= 0x80);
    }
    if (found != 0) return at + FirstByte(found);
  }
  return at;
}

// The same on blocks: the sign search first, then the mark search no
// further than a block past the sign it found, so that neither reads far
// beyond the other.
template <typename B>
inline std::size_t FindSignOrMarkByBlocks(const std::uint8_t* text, std::size_t at, std::size_t size) {
  const std::size_t sign = FindDamageSign<B>(text, at, size);
  const std::size_t markLimit = sign + kBlockSize + 3 < size ? sign + kBlockSize + 3 : size;
  const std::size_t mark = FindMarkByBlocks<B>(text, at, markLimit);
  return mark < sign ? mark : sign;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
