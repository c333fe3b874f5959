// Stages 3 and 4: decide where the two-byte codes of the JIS run begin, then
// convert them pair by pair to Shift_JIS.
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

// jis[0, size) is the sentinel and the collected run (no NUL inside).
// Returns the position of the first pair's row byte: 1, or 0 when the votes
// of the "$" and "%" bytes say the sentinel is a lost row byte.
std::size_t AlignPairs(const std::uint8_t* jis, std::size_t size);

// The votes of jis[from, to), from >= 1: +1 for each "$" or "%" at an odd
// position, -1 for each at an even one. The votes of a run counted in parts
// add up to AlignPairs' vote, so stage 2 counts them as it writes.
long PairVotes(const std::uint8_t* jis, std::size_t from, std::size_t to);

// AlignPairs' answer from the sum of the votes of the whole run.
std::size_t StartOfPairs(long vote);

// Converts the pairs of jis[start, size) and stores them from `to` on, which
// may be within jis itself, up to jis + start: each pair is read before its
// two bytes are stored. Returns the length of the result.
std::size_t ConvertPairs(std::uint8_t* jis, std::size_t size, std::size_t start,
                         std::uint8_t* to);

// The part of ConvertPairs that converts whole vectors of pairs, at one
// vector size: 16 bytes (every machine) or 32 (where the processor has AVX2;
// elsewhere nothing is converted). Stops before the first vector with a pair
// whose trail byte comes out 0x00, and returns how many pairs it converted.
// ConvertPairs uses the larger size the processor has; the tests check both.
std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs, std::uint8_t* to,
                               std::size_t vectorBytes);

// Converts the pairs of jis[start, size) in place and writes them to out,
// followed by a NUL. Returns the length of the result: the bytes before the
// first NUL of out. out must hold size + 1 bytes.
std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size,
                          std::size_t start, std::uint8_t* out);

}  // namespace kotonami
