// Block loops of pair alignment and Shift_JIS output: the votes of sixteen
// bytes at a time, and the pair conversion in the lanes of a vector.
//
// A kernel's body: Kernels.cpp includes it once for each kernel, inside the
// kernel's target region, with KOTONAMI_KERNEL naming the kernel's namespace.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "JisText.h"
#include "kernels/Blocks.h"

namespace kotonami::kernels::KOTONAMI_KERNEL {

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
inline void ConvertPairLanes(Lanes& pairs, Lanes& trailIsZero) {
  Lanes a = ((pairs & 0x7F) - 0x21) & 0xFF;        // 1. the row byte's top bit cleared
  Lanes b = ((pairs >> 8) - 0x21) & 0xFF;          // 2.
  b = (b + (-(a & 1) & 0x5E)) & 0xFF;              // 3. a is odd for the even rows
  a >>= 1;                                         // 4.
  b -= reinterpret_cast<Lanes>(b >= 0x3F);         // 5. plus 1
  a += reinterpret_cast<Lanes>(a >= 0x1F) & 0x40;  // 6.
  b = (b + 0x40) & 0xFF;                           // 7.
  a = (a + 0x81) & 0xFF;                           // 8.
  trailIsZero = reinterpret_cast<Lanes>(b == 0);
  pairs = a | b << 8;  // 9. lead byte first in memory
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
inline std::size_t ConvertPairsByVectors(const std::uint8_t* at, std::size_t pairs,
                                         std::uint8_t* to) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  using Lanes = typename PairLanes<Bytes>::type;
  constexpr std::size_t kPairs = Bytes / 2;
  std::size_t done = 0;
  for (; done + kPairs <= pairs; done += kPairs) {
    FetchAhead(at + 2 * done);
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

// Counts the votes of jis[from, to) a block at a time, adding
// them to `vote`, and returns where whole blocks end: pair alignment counts
// the rest. The bytes at even places in a block stand at odd positions when
// the block starts at an odd position: kVoteOfEightBytes counts for that
// case.
template <typename B>
inline std::size_t VoteBlocks(const std::uint8_t* jis, std::size_t from, std::size_t to,
                              long& vote) {
  const long sign = (from & 1) ? 1 : -1;
  std::size_t k = from;
  for (; k + B::kBytes <= to; k += B::kBytes) {
    const typename B::Block block = B::Load(jis + k);
    const Mask rows = B::Equal(block, kHiraganaRow) | B::Equal(block, kKatakanaRow);
    int blockVote = 0;
    for (std::size_t eight = 0; eight < B::kBytes; eight += 8) {
      blockVote += kVoteOfEightBytes[(rows >> eight) & 0xFF];
    }
    vote += sign * blockVote;
  }
  return k;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
