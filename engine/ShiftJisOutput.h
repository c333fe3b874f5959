// Stage 4: converts the two-byte codes of the JIS run, from the position
// that pair alignment chose, pair by pair to Shift_JIS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kotonami {

struct SjisCode {
  std::uint8_t lead;
  std::uint8_t trail;
  friend bool operator==(const SjisCode&, const SjisCode&) = default;
};

// A JIS row and cell byte to Shift_JIS, by byte arithmetic that wraps modulo
// 256. The standard mapping for every JIS X 0208 code; defined for every pair.
SjisCode JisToSjis(std::uint8_t row, std::uint8_t cell);

// Converts the pairs of jis[start, size) and stores them from `to` on, which
// may be within jis itself, up to jis + start: each pair is read before its
// two bytes are stored. Returns the length of the result.
std::size_t ConvertPairs(std::uint8_t* jis, std::size_t size, std::size_t start,
                         std::uint8_t* to);

// Converts the pairs of jis[start, size) in place and writes them to out,
// followed by a NUL. Returns the length of the result: the bytes before the
// first NUL of out. out must hold size + 1 bytes.
std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size,
                          std::size_t start, std::uint8_t* out);

}  // namespace kotonami
