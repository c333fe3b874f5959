// Sixteen bytes at a time: the block loops skip and copy runs of bytes that
// no rule stops at a block at a time, and find the first byte of a block
// that a rule does stop at. Each test gives a Mask with bit i set for byte i
// of the block, in text order, so the first such byte is the lowest set bit.
//
// Three sets of the same functions, one for each way of working a block:
// `Portable`, two 64-bit words with every byte lane worked on at once (no
// carry or borrow crosses from one lane into the next); `Sse2`, the x86-64
// baseline; and `Ssse3`, which packs kept bytes with one byte shuffle. The
// tests check each against a plain loop.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include "kernels/TargetRegion.h"

namespace kotonami::kernels {

inline constexpr std::size_t kBlockSize = 16;
using Mask = std::uint32_t;

// The position in its block of the first byte of a non-zero mask.
inline std::size_t FirstByte(Mask mask) { return static_cast<std::size_t>(std::countr_zero(mask)); }

// Stores the bytes of a block whose bits are set in `keep`, in text order,
// at `to`, and returns how many. The sixteen bytes from `to` on may all be
// written: the caller leaves room, and what follows overwrites the rest.
// This is the plain way: each byte is stored and kept by moving on.
inline std::size_t StoreKeptBytes(std::uint8_t* to, const std::uint8_t* bytes, Mask keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    to[kept] = bytes[i];  // overwritten by the next byte unless kept
    kept += (keep >> i) & 1;
  }
  return kept;
}

// Long passes ask for the memory they will read a little ahead: measured
// here, the processor's own prefetching keeps too few lines in flight for
// a pass that does some work on each block, and a text of megabytes then
// runs at a third of the speed it has in cache. A prefetch never faults,
// so one past the end of a buffer is harmless.
inline constexpr std::size_t kFetchAhead = 1024;

inline void FetchAhead(const std::uint8_t* at) { __builtin_prefetch(at + kFetchAhead); }

struct Portable {
  static constexpr std::size_t kBytes = kBlockSize;  // the bytes of a block
  using Word = std::uint64_t;
  static constexpr Word kOnes = 0x0101010101010101;  // 0x01 in every lane
  static constexpr Word kHigh = 0x8080808080808080;  // top bit of every lane

  static constexpr Word Broadcast(std::uint8_t byte) { return kOnes * byte; }

  // Lane i of word 0 is byte i of the block, lane i of word 1 byte 8 + i.
  struct Block {
    Word word[2];
  };

  static constexpr Word ByteSwap(Word word) {
    Word swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
    return swapped;
  }

  static Word LoadWord(const std::uint8_t* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
    return word;
  }

  static Block Load(const std::uint8_t* at) { return {{LoadWord(at), LoadWord(at + 8)}}; }

  static void StoreWord(std::uint8_t* at, Word word) {
    if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
    std::memcpy(at, &word, sizeof word);
  }

  static void Store(std::uint8_t* at, Block block) {
    StoreWord(at, block.word[0]);
    StoreWord(at + 8, block.word[1]);
  }

  // The top bit of each lane gathered into eight mask bits: the multiplier
  // adds each top bit, shifted, into the top byte at a distinct place.
  static constexpr Mask Gather(Word tops) {
    return static_cast<Mask>(((tops & kHigh) * 0x0002040810204081) >> 56);
  }

  template <typename LaneTest>
  static constexpr Mask Lanes(Block block, LaneTest test) {
    return Gather(test(block.word[0])) | Gather(test(block.word[1])) << 8;
  }

  // Top bit set in the lanes whose byte is below n (1 <= n <= 0x80): a byte's
  // low seven bits plus 0x80 - n reach the top bit exactly when they are n or
  // more (without carrying out of the lane), and a byte with its top bit set
  // is 0x80 or more.
  static constexpr Word BelowLanes(Word word, std::uint8_t n) {
    const Word atLeast = (word & ~kHigh) + Broadcast(static_cast<std::uint8_t>(0x80 - n));
    return ~(atLeast | word) & kHigh;
  }

  // Each lane minus `byte`, modulo 256: the top bits are set aside so that
  // no borrow leaves a lane, then put back by XOR.
  static constexpr Word SubtractLanes(Word word, std::uint8_t byte) {
    const Word b = Broadcast(byte);
    return ((word | kHigh) - (b & ~kHigh)) ^ ((word ^ ~b) & kHigh);
  }

  static Mask Equal(Block block, std::uint8_t byte) {
    return Lanes(block, [byte](Word w) { return BelowLanes(w ^ Broadcast(byte), 1); });
  }

  static Mask Below(Block block, std::uint8_t n) {
    return Lanes(block, [n](Word w) { return BelowLanes(w, n); });
  }

  static Mask High(Block block) {
    return Lanes(block, [](Word w) { return w; });
  }

  // Bytes from `low` to `low + count - 1` (count <= 0x80).
  static Mask InRange(Block block, std::uint8_t low, std::uint8_t count) {
    return Lanes(block, [low, count](Word w) { return BelowLanes(SubtractLanes(w, low), count); });
  }

  // StoreKeptBytes for a block.
  static std::size_t StoreKept(std::uint8_t* to, Block block, Mask keep) {
    std::uint8_t bytes[kBlockSize];
    Store(bytes, block);
    return StoreKeptBytes(to, bytes, keep);
  }
};

#if defined(__SSE2__)
struct Sse2 {
  using Block = __m128i;
  static constexpr std::size_t kBytes = kBlockSize;

  static Block Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }

  static void Store(std::uint8_t* at, Block block) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block);
  }

  static Mask Lanes(__m128i tops) { return static_cast<Mask>(_mm_movemask_epi8(tops)); }

  static __m128i Broadcast(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

  static Mask Equal(Block block, std::uint8_t byte) {
    return Lanes(_mm_cmpeq_epi8(block, Broadcast(byte)));
  }

  // Unsigned: a byte is below n exactly when the smaller of it and n - 1 is
  // the byte itself (n >= 1).
  static Mask Below(Block block, std::uint8_t n) {
    const __m128i limit = Broadcast(static_cast<std::uint8_t>(n - 1));
    return Lanes(_mm_cmpeq_epi8(_mm_min_epu8(block, limit), block));
  }

  static Mask High(Block block) { return Lanes(block); }

  static Mask InRange(Block block, std::uint8_t low, std::uint8_t count) {
    return Below(_mm_sub_epi8(block, Broadcast(low)), count);
  }

  // SSE2 has no byte shuffle: the kept bytes go one at a time.
  static std::size_t StoreKept(std::uint8_t* to, Block block, Mask keep) {
    std::uint8_t bytes[kBlockSize];
    Store(bytes, block);
    return StoreKeptBytes(to, bytes, keep);
  }

  // The 16-bit lanes of a block whose bits are set in `pairs` (bit i for
  // lane i, bytes 2i and 2i + 1), in order, at `to`; returns how many bytes.
  // As StoreKept, all sixteen bytes from `to` on may be written.
  static std::size_t StorePairs(std::uint8_t* to, Block block, unsigned pairs) {
    return StoreKept(to, block, kBothBytes[pairs & 0xFF]);
  }

  // Each bit of a mask of eight pairs doubled: the mask of their sixteen bytes.
  static constexpr std::array<Mask, 256> kBothBytes = [] {
    std::array<Mask, 256> table{};
    for (unsigned pairs = 0; pairs < 256; ++pairs) {
      for (unsigned place = 0; place < 8; ++place) {
        if (pairs >> place & 1) table[pairs] |= Mask{3} << (2 * place);
      }
    }
    return table;
  }();
};

// For each mask of eight 16-bit lanes, the byte shuffle that moves the
// lanes whose bits are set to the front, in order, and zero bytes (0x80)
// behind them: one shuffle stores a block's pairs.
struct PairPlaces {
  alignas(16) std::uint8_t of[256][kBlockSize];
};

inline constexpr PairPlaces kPairPlaces = [] {
  PairPlaces table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if (mask >> lane & 1) {
        table.of[mask][2 * kept] = static_cast<std::uint8_t>(2 * lane);
        table.of[mask][2 * kept + 1] = static_cast<std::uint8_t>(2 * lane + 1);
        ++kept;
      }
    }
    for (unsigned place = 2 * kept; place < kBlockSize; ++place) table.of[mask][place] = 0x80;
  }
  return table;
}();

// For each mask of eight bytes, the shuffle that moves its kept bytes to the
// front: their places in order, then 0x80 (a zero byte) for the rest.
struct KeptPlaces {
  std::uint64_t of[256];
};

inline constexpr KeptPlaces kKeptPlaces = [] {
  KeptPlaces table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint64_t places = 0x8080808080808080;
    unsigned kept = 0;
    for (unsigned place = 0; place < 8; ++place) {
      if (mask >> place & 1) {
        places &= ~(std::uint64_t{0xFF} << (8 * kept));
        places |= std::uint64_t{place} << (8 * kept);
        ++kept;
      }
    }
    table.of[mask] = places;
  }
  return table;
}();

// SSSE3 (with POPCNT) packs the kept bytes of a block with one byte shuffle.
// It is newer than the x86-64 baseline, so its function is compiled for it
// and used only where the processor has it (Kernels.cpp).
KOTONAMI_TARGET_REGION("ssse3,popcnt")
struct Ssse3 : Sse2 {
  // Each half of the block is packed by its own eight places (the high half's
  // shifted to index bytes 8-15; 0x80 stays a zero byte), and the high half is
  // stored right after the kept bytes of the low half.
  static std::size_t StoreKept(std::uint8_t* to, __m128i block, Mask keep) {
    const unsigned low = keep & 0xFF;
    const unsigned high = (keep >> 8) & 0xFF;
    const __m128i places =
        _mm_set_epi64x(static_cast<long long>(kKeptPlaces.of[high] + 0x0808080808080808),
                       static_cast<long long>(kKeptPlaces.of[low]));
    const __m128i packed = _mm_shuffle_epi8(block, places);
    const auto lowKept = static_cast<std::size_t>(std::popcount(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + lowKept), _mm_unpackhi_epi64(packed, packed));
    return lowKept + static_cast<std::size_t>(std::popcount(high));
  }

  static std::size_t StorePairs(std::uint8_t* to, __m128i block, unsigned pairs) {
    const __m128i places =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPairPlaces.of[pairs & 0xFF]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(block, places));
    return 2 * static_cast<std::size_t>(std::popcount(pairs & 0xFF));
  }
};
KOTONAMI_END_TARGET_REGION

// AVX2 takes 32 bytes a block, their mask in all 32 bits of a Mask: for the
// loops that only test bytes (the first scan, the look for a kanji escape
// sequence, the votes), which do the same work on twice the bytes.
KOTONAMI_TARGET_REGION("avx2,ssse3,popcnt")
struct Avx2 {
  using Block = __m256i;
  static constexpr std::size_t kBytes = 2 * kBlockSize;

  static Block Load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }

  static Mask Lanes(__m256i tops) { return static_cast<Mask>(_mm256_movemask_epi8(tops)); }

  static __m256i Broadcast(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

  static Mask Equal(Block block, std::uint8_t byte) {
    return Lanes(_mm256_cmpeq_epi8(block, Broadcast(byte)));
  }

  // As Sse2::Below.
  static Mask Below(Block block, std::uint8_t n) {
    const __m256i limit = Broadcast(static_cast<std::uint8_t>(n - 1));
    return Lanes(_mm256_cmpeq_epi8(_mm256_min_epu8(block, limit), block));
  }

  static Mask High(Block block) { return Lanes(block); }

  static Mask InRange(Block block, std::uint8_t low, std::uint8_t count) {
    return Below(_mm256_sub_epi8(block, Broadcast(low)), count);
  }
};
KOTONAMI_END_TARGET_REGION
#endif

// The block functions that every processor kernel of this build can run.
#if defined(__SSE2__)
using BaselineBlocks = Sse2;
#else
using BaselineBlocks = Portable;
#endif

}  // namespace kotonami::kernels
