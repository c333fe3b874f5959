// The Shift_JIS pair loops of JisRunBlocks.h over blocks of 32 bytes (AVX2):
// the same pairs found and converted, with the work of each step done for
// twice the bytes. Their text, stops and stores are those of CollectPairs
// and CountPairVotes.
//
// The AVX2 kernel's body: Kernels.cpp includes it inside the kernel's target
// region, after JisRunBlocks.h, with KOTONAMI_KERNEL naming its namespace.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "JisText.h"
#include "kernels/Blocks.h"

#if defined(__SSE2__)
namespace kotonami::kernels::KOTONAMI_KERNEL {

inline constexpr std::size_t kWideBlockSize = Avx2::kBytes;

inline __m256i WideBytes(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

// 0xFF in the lanes whose byte is n or more (unsigned).
inline __m256i WideAtLeast(__m256i bytes, std::uint8_t n) {
  return _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, WideBytes(n)), bytes);
}

struct WideJisBlock {
  __m256i rows;
  __m256i cells;
};

// ConvertCharacters in 32 lanes.
inline WideJisBlock ConvertWideCharacters(__m256i leads, __m256i trails) {
  leads = _mm256_sub_epi8(leads, _mm256_and_si256(WideAtLeast(leads, 0xA0), WideBytes(0x40)));
  trails = _mm256_add_epi8(trails, WideAtLeast(trails, 0x7F));  // minus 1 from 0x7F on
  // Plus 0x7F from trail 0x40 on, else plus 0x7E.
  leads = _mm256_sub_epi8(_mm256_add_epi8(leads, WideBytes(0x7E)), WideAtLeast(trails, 0x40));
  trails = _mm256_sub_epi8(trails, WideBytes(0x40));
  const __m256i evenRow = WideAtLeast(trails, 0x5E);
  trails = _mm256_sub_epi8(trails, _mm256_and_si256(evenRow, WideBytes(0x5E)));
  const __m256i rowAddend = _mm256_sub_epi8(WideBytes(0x21), evenRow);  // 0x22 for the even row
  return {_mm256_add_epi8(_mm256_add_epi8(leads, leads), rowAddend),
          _mm256_add_epi8(trails, WideBytes(0x21))};
}

// BlockPairs of a 32-byte block: bit i of each mask for byte i.
struct WideBlockPairs {
  WideJisBlock codes;
  Mask taken;
  Mask split;
  Mask carry;
};

inline WideBlockPairs PairsOfWideBlock(const std::uint8_t* work, std::size_t r, __m256i block,
                                       Mask high, Mask trailFirst) {
  const __m256i next = Avx2::Load(work + r + 1);
  const Mask leads = PairLeads(LeadBytes<Avx2>(block, high) & ~trailFirst);
  const Mask split = leads & Avx2::Below(next, kFirstTrail);
  const Mask taken = split ? leads & ((Mask{1} << FirstByte(split)) - 1) : leads;
  return {ConvertWideCharacters(block, next), taken, split, (leads >> (kWideBlockSize - 1)) & 1};
}

// TakePairBlocks, 32 bytes a block, with the same margin from the end in
// blocks.
template <typename Take>
inline std::size_t TakeWidePairBlocks(const std::uint8_t* work, std::size_t r, std::size_t end,
                                      Take take) {
  Mask carry = 0;
  while (r + 2 * kWideBlockSize < end) {
    FetchAhead(work + r);
    const __m256i block = Avx2::Load(work + r);
    const Mask high = Avx2::High(block);
    if (high == 0) {  // no lead byte: nothing to collect
      r += kWideBlockSize;
      carry = 0;
      continue;
    }
    const WideBlockPairs pairs = PairsOfWideBlock(work, r, block, high, carry);
    take(pairs);
    if (pairs.split) return r + FirstByte(pairs.split);
    carry = pairs.carry;
    r += kWideBlockSize;
  }
  return r + carry;  // past a trail byte already taken
}

// Ssse3::StorePairs in this region.
inline std::size_t StoreWidePairs(std::uint8_t* to, __m128i lanes, unsigned pairs) {
  const __m128i places =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPairPlaces.of[pairs & 0xFF]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(lanes, places));
  return 2 * static_cast<std::size_t>(std::popcount(pairs & 0xFF));
}

// CollectPairs by 32-byte blocks. A block's four stores write at most
// 3 * 8 + 16 bytes past w (a quarter of the block holds four pairs at most),
// and w <= r + 2: all before r + 2 * kWideBlockSize, short of `end`.
inline std::size_t CollectWidePairs(const std::uint8_t* work, std::size_t r, std::size_t end,
                                    std::uint8_t* jis, std::size_t& written) {
  std::size_t w = written;  // apart from `written`, as in CollectPairs
  const auto take = [&](const WideBlockPairs& pairs) {
    const WideJisBlock& codes = pairs.codes;
    // Unpacking interleaves within each 16-byte half: `low` holds the pairs
    // of bytes 0-7 and 16-23, `high` those of 8-15 and 24-31.
    const __m256i low = _mm256_unpacklo_epi8(codes.rows, codes.cells);
    const __m256i high = _mm256_unpackhi_epi8(codes.rows, codes.cells);
    w += StoreWidePairs(jis + w, _mm256_castsi256_si128(low), pairs.taken);
    w += StoreWidePairs(jis + w, _mm256_castsi256_si128(high), pairs.taken >> 8);
    w += StoreWidePairs(jis + w, _mm256_extracti128_si256(low, 1), pairs.taken >> 16);
    w += StoreWidePairs(jis + w, _mm256_extracti128_si256(high, 1), pairs.taken >> 24);
  };
  r = TakeWidePairBlocks(work, r, end, take);
  written = w;
  return r;
}

// CountPairVotes by 32-byte blocks.
inline std::size_t CountWidePairVotes(const std::uint8_t* work, std::size_t r, std::size_t end,
                                      long& vote) {
  long counted = vote;
  const auto take = [&](const WideBlockPairs& pairs) {
    const __m256i kanaRow = WideBytes(kHiraganaRow);
    const __m256i fold = WideBytes(0xFE);  // "$" and "%" alike, as IsKanaRow
    const Mask rows =
        Avx2::Lanes(_mm256_cmpeq_epi8(_mm256_and_si256(pairs.codes.rows, fold), kanaRow)) &
        pairs.taken;
    const Mask cells =
        Avx2::Lanes(_mm256_cmpeq_epi8(_mm256_and_si256(pairs.codes.cells, fold), kanaRow)) &
        pairs.taken;
    counted += std::popcount(rows) - std::popcount(cells);
  };
  r = TakeWidePairBlocks(work, r, end, take);
  vote = counted;
  return r;
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
#endif
