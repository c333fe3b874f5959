#include "ShiftJisOutput.h"

namespace kotonami {
namespace {

constexpr std::uint8_t kHiraganaRow = 0x24;  // "$"
constexpr std::uint8_t kKatakanaRow = 0x25;  // "%"

}  // namespace

SjisCode JisToSjis(std::uint8_t row, std::uint8_t cell) {
  // Two JIS rows share one Shift_JIS lead byte: the odd row takes trail bytes
  // 0x40-0x9E (skipping 0x7F), the even row 0x9F-0xFC. Rows from 0x5F on
  // jump over the half-width katakana 0xA0-0xDF to lead bytes 0xE0-0xEF.
  // The row byte's top bit is cleared, the cell byte's is not.
  std::uint8_t a = static_cast<std::uint8_t>((row & 0x7F) - 0x21);
  std::uint8_t b = static_cast<std::uint8_t>(cell - 0x21);
  if (a & 1) b += 0x5E;  // a is odd exactly for the even rows
  a >>= 1;
  if (b >= 0x3F) b += 1;  // step over trail byte 0x7F
  if (a >= 0x1F) a += 0x40;  // step over 0xA0-0xDF
  b += 0x40;
  a += 0x81;
  return {a, b};
}

std::size_t AlignPairs(const std::uint8_t* jis, std::size_t size) {
  // Hiragana and katakana row bytes are the commonest bytes of a JIS run, so
  // the parity on which "$" and "%" mostly stand tells where pairs begin.
  // Cell bytes that happen to be "$" or "%" vote too; the sentinel does not.
  long vote = 0;
  for (std::size_t k = 1; k < size; ++k) {
    if (jis[k] == kHiraganaRow || jis[k] == kKatakanaRow) {
      vote += (k & 1) ? 1 : -1;
    }
  }
  return vote >= 0 ? 1 : 0;
}

std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size,
                          std::size_t start, std::uint8_t* out) {
  std::size_t o = 0;
  for (std::size_t k = start; k + 1 < size; k += 2) {
    const SjisCode code = JisToSjis(jis[k], jis[k + 1]);
    jis[k] = code.lead;
    jis[k + 1] = code.trail;
    out[o++] = code.lead;
    out[o++] = code.trail;
    // A trail byte of 0x00 ends the run in JisBuffer there, and the result
    // ends before it, with the pair's lead byte.
    if (code.trail == 0) {
      out[o - 1] = 0;
      return o - 1;
    }
  }
  out[o] = 0;
  return o;
}

}  // namespace kotonami
