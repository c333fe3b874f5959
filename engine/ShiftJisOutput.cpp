#include "ShiftJisOutput.h"

#include <array>
#include <bit>
#include <cstring>

#include "ByteBlocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight pairs a step, the nine steps of the pair conversion worked in the
// eight 16-bit lanes of an SSE2 register (row byte in the low half of each,
// cell byte in the high half), while none of the eight gives a zero trail
// byte. Returns how many pairs it converted; the pair-by-pair loop does the
// rest. Reads the pairs at `at` and stores them at `to` (to <= at).
#if defined(__SSE2__)
std::size_t ConvertEightPairsAtATime(const std::uint8_t* at, std::size_t pairs,
                                     std::uint8_t* to) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i minus0x21 = _mm_set1_epi16(0xDF);  // - 0x21 modulo 256
  std::size_t done = 0;
  for (; done + 8 <= pairs; done += 8) {
    blocks::FetchAhead(at + 2 * done);
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2 * done));
    const __m128i row = _mm_and_si128(pair, lowByte);
    const __m128i cell = _mm_srli_epi16(pair, 8);
    // 1. a = (r AND 0x7F) - 0x21.
    __m128i a = _mm_and_si128(row, _mm_set1_epi16(0x7F));
    a = _mm_and_si128(_mm_add_epi16(a, minus0x21), lowByte);
    // 2-3. b = c - 0x21, plus 0x5E when a is odd.
    const __m128i aIsOdd = _mm_cmpeq_epi16(_mm_and_si128(a, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    __m128i b = _mm_add_epi16(cell, minus0x21);
    b = _mm_add_epi16(b, _mm_and_si128(aIsOdd, _mm_set1_epi16(0x5E)));
    b = _mm_and_si128(b, lowByte);
    // 4. a shifted right by 1.
    a = _mm_srli_epi16(a, 1);
    // 5. b plus 1 when 0x3F or more (the comparison gives -1 where it holds).
    b = _mm_sub_epi16(b, _mm_cmpgt_epi16(b, _mm_set1_epi16(0x3E)));
    // 6. a plus 0x40 when 0x1F or more.
    a = _mm_add_epi16(a, _mm_and_si128(_mm_cmpgt_epi16(a, _mm_set1_epi16(0x1E)),
                                       _mm_set1_epi16(0x40)));
    // 7-9. s2 = b + 0x40, s1 = a + 0x81, each modulo 256.
    b = _mm_and_si128(_mm_add_epi16(b, _mm_set1_epi16(0x40)), lowByte);
    a = _mm_and_si128(_mm_add_epi16(a, _mm_set1_epi16(0x81)), lowByte);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(b, _mm_setzero_si128())) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * done),
                     _mm_or_si128(a, _mm_slli_epi16(b, 8)));
  }
  return done;
}
#else
std::size_t ConvertEightPairsAtATime(const std::uint8_t*, std::size_t, std::uint8_t*) {
  return 0;
}
#endif

}  // namespace

SjisCode JisToSjis(std::uint8_t row, std::uint8_t cell) { return ConvertPair(row, cell); }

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
  std::size_t i = ConvertEightPairsAtATime(at, pairs, to);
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
