#include "ShiftJisOutput.h"

#include <array>
#include <bit>
#include <cstring>

#include "ByteBlocks.h"

namespace kotonami {
namespace {

constexpr std::uint8_t kHiraganaRow = 0x24;  // "$"
constexpr std::uint8_t kKatakanaRow = 0x25;  // "%"

}  // namespace

namespace {

constexpr SjisCode ConvertPair(std::uint8_t row, std::uint8_t cell) {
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

// Every pair of bytes converted ahead, indexed by cell * 256 + row (the two
// bytes as they stand in memory, read as one little-endian number): one load
// per pair in place of the nine steps. 128 KB, of which a text touches only
// the rows it uses.
struct PairTable {
  SjisCode of[65536];
};

constexpr PairTable kPairTable = [] {
  // The lead byte comes from the row byte alone, the trail byte from the
  // cell byte and whether the row is odd or even; so two rows and one column
  // of conversions give every pair's, and building the table stays within
  // what compilers evaluate at compile time.
  std::uint8_t leadOfRow[256]{}, trailInOddRow[256]{}, trailInEvenRow[256]{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    leadOfRow[byte] = ConvertPair(b, 0x21).lead;
    trailInOddRow[byte] = ConvertPair(0x21, b).trail;
    trailInEvenRow[byte] = ConvertPair(0x22, b).trail;
  }
  PairTable table{};
  for (unsigned row = 0; row < 256; ++row) {
    const std::uint8_t* trails = (row & 0x7F) % 2 == 1 ? trailInOddRow : trailInEvenRow;
    for (unsigned cell = 0; cell < 256; ++cell) {
      table.of[cell << 8 | row] = {leadOfRow[row], trails[cell]};
    }
  }
  return table;
}();

// The two bytes at `at` as one number, the first in the low half: the index
// of kPairTable.
std::uint16_t PairIndex(const std::uint8_t* at) {
  std::uint16_t index;
  std::memcpy(&index, at, 2);
  if constexpr (std::endian::native == std::endian::big) {
    index = static_cast<std::uint16_t>(index << 8 | index >> 8);
  }
  return index;
}

// The vote of eight bytes that start at an odd position, by the mask of
// those that are "$" or "%": +1 for each at an even place in the mask (an
// odd position), -1 for each at an odd place.
constexpr std::array<std::int8_t, 256> kVoteOfEightBytes = [] {
  std::array<std::int8_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    int vote = 0;
    for (unsigned place = 0; place < 8; ++place) {
      if (mask >> place & 1) vote += (place % 2 == 0) ? 1 : -1;
    }
    table[mask] = static_cast<std::int8_t>(vote);
  }
  return table;
}();

// The nine steps of the pair conversion worked in the 16-bit lanes of a
// vector (the compiler's vector extension), one pair to a lane: the row byte
// in the low half, the cell byte in the high half, as the two bytes lie in
// memory on a little-endian machine. A comparison gives -1 in the lanes
// where it holds; `trailIsZero` tells where the trail byte came out 0x00.
// (Vectors go by reference: a 32-byte one passed by value would be an ABI
// matter outside AVX code.)
template <typename Lanes>
[[gnu::always_inline]] inline void ConvertPairLanes(Lanes& pairs, Lanes& trailIsZero) {
  Lanes a = ((pairs & 0x7F) - 0x21) & 0xFF;      // 1. the row byte's top bit cleared
  Lanes b = ((pairs >> 8) - 0x21) & 0xFF;        // 2.
  b = (b + (-(a & 1) & 0x5E)) & 0xFF;            // 3. a is odd for the even rows
  a >>= 1;                                       // 4.
  b -= reinterpret_cast<Lanes>(b >= 0x3F);       // 5. plus 1
  a += reinterpret_cast<Lanes>(a >= 0x1F) & 0x40;  // 6.
  b = (b + 0x40) & 0xFF;                         // 7.
  a = (a + 0x81) & 0xFF;                         // 8.
  trailIsZero = reinterpret_cast<Lanes>(b == 0);
  pairs = a | b << 8;                            // 9. lead byte first in memory
}

// The vector of 16-bit lanes of a size (a dependent size would lose the
// attribute).
template <std::size_t Bytes>
struct PairLanes;
template <>
struct PairLanes<16> {
  typedef std::uint16_t type __attribute__((vector_size(16)));
};
template <>
struct PairLanes<32> {
  typedef std::uint16_t type __attribute__((vector_size(32)));
};

// Converts whole vectors of pairs while none gives a zero trail byte, reading
// at `at` and storing at `to` (to <= at: each vector is read before it is
// stored). Returns how many pairs it converted; the pair-by-pair loop does
// the rest. Bytes is the vector's size.
template <std::size_t Bytes>
[[gnu::always_inline]] inline std::size_t ConvertPairsByVectors(const std::uint8_t* at,
                                                                std::size_t pairs,
                                                                std::uint8_t* to) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  using Lanes = typename PairLanes<Bytes>::type;
  constexpr std::size_t kPairs = Bytes / 2;
  std::size_t done = 0;
  for (; done + kPairs <= pairs; done += kPairs) {
    blocks::FetchAhead(at + 2 * done);
    Lanes vector;
    std::memcpy(&vector, at + 2 * done, Bytes);
    Lanes trailIsZero;
    ConvertPairLanes(vector, trailIsZero);
    std::uint64_t zero[Bytes / 8];
    std::memcpy(zero, &trailIsZero, Bytes);
    std::uint64_t any = 0;
    for (std::uint64_t word : zero) any |= word;
    if (any != 0) break;
    std::memcpy(to + 2 * done, &vector, Bytes);
  }
  return done;
}

std::size_t ConvertPairsBy16Bytes(const std::uint8_t* at, std::size_t pairs, std::uint8_t* to) {
  return ConvertPairsByVectors<16>(at, pairs, to);
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2 doubles the lanes where the processor has it.
[[gnu::target("avx2")]] std::size_t ConvertPairsBy32Bytes(const std::uint8_t* at,
                                                          std::size_t pairs, std::uint8_t* to) {
  return ConvertPairsByVectors<32>(at, pairs, to);
}
#endif

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

SjisCode JisToSjis(std::uint8_t row, std::uint8_t cell) { return ConvertPair(row, cell); }

std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs, std::uint8_t* to,
                               std::size_t vectorBytes) {
#if defined(__x86_64__) || defined(__i386__)
  if (vectorBytes == 32) return HasAvx2() ? ConvertPairsBy32Bytes(at, pairs, to) : 0;
#endif
  return vectorBytes == 16 ? ConvertPairsBy16Bytes(at, pairs, to) : 0;
}

long PairVotes(const std::uint8_t* jis, std::size_t from, std::size_t to) {
  // Hiragana and katakana row bytes are the commonest bytes of a JIS run, so
  // the parity on which "$" and "%" mostly stand tells where pairs begin.
  // Cell bytes that happen to be "$" or "%" vote too; the sentinel does not.
  namespace simd = blocks::native;
  long vote = 0;
  std::size_t k = from;
  // The bytes at even places in a block stand at odd positions when the
  // block starts at an odd position: kVoteOfEightBytes counts for that case.
  const long sign = (from & 1) ? 1 : -1;
  for (; k + blocks::kBlockSize <= to; k += blocks::kBlockSize) {
    const simd::Block block = simd::Load(jis + k);
    const blocks::Mask rows =
        simd::Equal(block, kHiraganaRow) | simd::Equal(block, kKatakanaRow);
    vote += sign * (kVoteOfEightBytes[rows & 0xFF] + kVoteOfEightBytes[rows >> 8]);
  }
  for (; k < to; ++k) {
    if (jis[k] == kHiraganaRow || jis[k] == kKatakanaRow) {
      vote += (k & 1) ? 1 : -1;
    }
  }
  return vote;
}

std::size_t StartOfPairs(long vote) { return vote >= 0 ? 1 : 0; }

std::size_t AlignPairs(const std::uint8_t* jis, std::size_t size) {
  return StartOfPairs(PairVotes(jis, 1, size));
}

std::size_t ConvertPairs(std::uint8_t* jis, std::size_t size, std::size_t start,
                         std::uint8_t* to) {
  const std::size_t pairs = size > start ? (size - start) / 2 : 0;
  const std::uint8_t* at = jis + start;
  std::size_t i = ConvertPairVectors(at, pairs, to, HasAvx2() ? 32 : 16);
  at += 2 * i;
  to += 2 * i;
  for (; i < pairs; ++i, at += 2, to += 2) {
    const SjisCode code = kPairTable.of[PairIndex(at)];
    static_assert(sizeof code == 2);
    std::memcpy(to, &code, 2);  // lead, trail
    // A trail byte of 0x00 ends the run in JisBuffer there, and the result
    // ends before it, with the pair's lead byte.
    if (code.trail == 0) return 2 * i + 1;
  }
  return 2 * pairs;
}

std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size,
                          std::size_t start, std::uint8_t* out) {
  const std::size_t length = ConvertPairs(jis, size, start, jis + start);
  std::memcpy(out, jis + start, length);
  out[length] = 0;
  return length;
}

}  // namespace kotonami
