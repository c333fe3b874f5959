// Block loops of JIS byte extraction: half-width exclusive text by blocks
// and by chunks of 64 bytes, and Shift_JIS pairs by blocks. Each takes the
// text from the read position r while it can take it a block at a time,
// collects what the pass would collect, and returns where the pass's plain
// loop goes on. A block is taken only while all its bytes lie before the
// last byte of the scan, which is left to the closing step.
//
// Templates over a set of block functions (Blocks.h).
//
// A kernel's body: Kernels.cpp includes it once for each kernel, inside the
// kernel's target region, with KOTONAMI_KERNEL naming the kernel's namespace.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "JisText.h"
#include "kernels/Blocks.h"

namespace kotonami::kernels::KOTONAMI_KERNEL {

// The lead bytes of a block that begin a pair, when no pair reaches into the
// block from before it: in a run of lead bytes, the first, third, fifth...
// each take the next byte as trail, and the last of an odd run takes the byte
// after the run.
// Blocks of 16 or 32 bytes alike: the result lies within `leads`.
inline Mask PairLeads(Mask leads) {
  constexpr Mask kEvenPlaces = 0x55555555;
  const Mask starts = leads & ~(leads << 1);
  // Adding a run's first bit carries through the whole run and clears it,
  // so the runs still set are those that start at odd places.
  const Mask fromOddPlace = (leads + (starts & kEvenPlaces)) & leads;
  const Mask fromEvenPlace = leads & ~fromOddPlace;
  return (fromEvenPlace & kEvenPlaces) | (fromOddPlace & ~kEvenPlaces);
}

template <typename B>
inline Mask LeadBytes(typename B::Block block, Mask high) {
  return high ? high & ~B::InRange(block, kFirstKatakana, kKatakanaCount) : 0;
}

// A block of half-width exclusive text, where pairs of lead and trail bytes
// are dropped: the bytes of its pairs, and how far it can be taken at once.
// The byte-at-a-time loop must see an ESC or "^" that no lead byte took as
// trail, which may begin an escape sequence, and a lead byte whose trail is
// not the next byte of the block; `limit` is the place of the first of them
// (kBlockSize if none). The block must not start with a trail byte.
struct DroppedPairs {
  Mask bytes;
  std::size_t limit;
};

template <typename B>
inline DroppedPairs FindDroppedPairs(typename B::Block block, Mask high, Mask caret, Mask esc) {
  const Mask escapes = esc | caret;
  if (high == 0) return {0, escapes ? FirstByte(escapes) : kBlockSize};  // no pairs
  const Mask pairLeads = PairLeads(LeadBytes<B>(block, high));
  const Mask trails = pairLeads << 1;
  const Mask controlNext = B::Below(block, kFirstTrail) >> 1 | Mask{1} << (kBlockSize - 1);
  const Mask stops = (pairLeads & controlNext) | (escapes & ~trails);
  return {pairLeads | trails, stops ? FirstByte(stops) : kBlockSize};
}

// Half-width exclusive text that is JIS has no byte of 0x80 or more, hence
// no pair to drop: only its escape sequences decide which bytes are
// collected. Such text is taken 64 bytes at a time. The escape sequences of
// a chunk are matched in turn, building the mask of the bytes read in kanji
// mode, and the chunk is then packed by that mask in one go. Escape
// sequences come every few bytes in such text: stopping at each, as the
// block loop does, costs a mispredicted branch and a wait for the next load
// every time.
constexpr std::size_t kChunkSize = 4 * kBlockSize;
using ChunkMask = std::uint64_t;

template <typename B>
struct Chunk {
  typename B::Block block[4];
};

template <typename B, typename Test>
inline ChunkMask ChunkLanes(const Chunk<B>& chunk, Test test) {
  return ChunkMask{test(chunk.block[0])} | ChunkMask{test(chunk.block[1])} << 16 |
         ChunkMask{test(chunk.block[2])} << 32 | ChunkMask{test(chunk.block[3])} << 48;
}

// Takes 7-bit chunks from work[r] on while they come, and returns where it
// stopped. Collects as HalfWidthRun does. A chunk is taken only while an
// escape sequence that starts in it ends before the scan's last byte, which
// is left to the closing step.
template <typename B>
inline std::size_t SevenBitChunks(const std::uint8_t* work, std::size_t r, std::size_t end,
                                  std::uint8_t* jis, std::size_t& w, Mode& mode) {
  while (r + kChunkSize + kLongestEscape < end) {
    FetchAhead(work + r);
    FetchAhead(work + r + kBlockSize * 2);
    Chunk<B> chunk;
    // Text that is not JIS mostly fails on its first block: the other three
    // are then not loaded.
    chunk.block[0] = B::Load(work + r);
    if (B::High(chunk.block[0]) != 0) break;
    for (std::size_t i = 1; i < 4; ++i) chunk.block[i] = B::Load(work + r + i * kBlockSize);
    if (ChunkLanes(chunk, [](typename B::Block b) { return B::High(b); }) != 0) break;
    const ChunkMask belowBang =
        ChunkLanes(chunk, [](typename B::Block b) { return B::Below(b, 0x21); });
    // A "^" begins a sequence only before "[": "^" is a common cell byte of
    // JIS text, and each one matched in turn would cost the loop a turn.
    // Bit 63 of `bracketNext` is the byte after the chunk, which the loop's
    // bound leaves in the text.
    const ChunkMask bracketNext =
        ChunkLanes(chunk, [](typename B::Block b) { return B::Equal(b, kBracket); }) >> 1 |
        ChunkMask{work[r + kChunkSize] == kBracket} << (kChunkSize - 1);
    const ChunkMask candidates =
        ChunkLanes(chunk, [](typename B::Block b) { return B::Equal(b, kEsc); }) |
        (ChunkLanes(chunk, [](typename B::Block b) { return B::Equal(b, kCaret); }) & bracketNext);
    // Bit i set: byte i is read in kanji mode. An escape sequence switches
    // the mode from its first byte on; its own bytes are never collected.
    ChunkMask kanji = mode == Mode::Kanji ? ~ChunkMask{0} : 0;
    ChunkMask escapeBytes = 0;
    std::size_t next = r + kChunkSize;
    // No escape sequence holds an ESC or "^" past its first byte, so every
    // candidate is examined, in text order, and none lies inside another's
    // sequence. One that begins none is an ordinary byte, as is every "^"
    // left out above.
    for (ChunkMask m = candidates; m != 0; m &= m - 1) {
      const std::size_t at = static_cast<std::size_t>(std::countr_zero(m));
      const std::size_t length = TakeEscape(work + r + at, mode);
      const ChunkMask from = length == 0 ? 0 : ~ChunkMask{0} << at;  // what it switches
      kanji = mode == Mode::Kanji ? kanji | from : kanji & ~from;
      escapeBytes |= ((ChunkMask{1} << length) - 1) << at;  // bits past the chunk fall off
      next = std::max(next, r + at + length);
    }
    const ChunkMask collect = kanji & ~(belowBang | escapeBytes);
    // Each store writes sixteen bytes from w, which never passes r + 1: all
    // lie before r + kChunkSize + 1, and what comes next overwrites them.
    for (std::size_t i = 0; i < 4; ++i) {
      w += B::StoreKept(jis + w, chunk.block[i], static_cast<Mask>(collect >> (16 * i)) & 0xFFFF);
    }
    r = next;
  }
  return r;
}

// Half-width exclusive mode: in kanji mode copies the 7-bit bytes from
// work[r] to jis[w], leaving out control bytes, the space, half-width
// katakana and the pairs of lead and trail bytes; in roman mode passes over
// every byte. Escape sequences switch the mode as they come. Stops at the
// first byte that the byte-at-a-time loop must see (FindDroppedPairs) and
// that is no escape sequence, or where the blocks end, and returns its read
// position, with w advanced past the copy. 7-bit text goes by chunks
// (SevenBitChunks).
template <typename B>
inline std::size_t HalfWidthRun(const std::uint8_t* work, std::size_t r, std::size_t end,
                                std::uint8_t* jis, std::size_t& w, Mode& mode) {
  std::size_t chunkTried = 0;  // where chunks may be tried again
  while (r + kBlockSize < end) {
    // A chunk with a byte of 0x80 or more goes by blocks, and chunks are
    // tried again past it.
    if (r >= chunkTried) {
      r = SevenBitChunks<B>(work, r, end, jis, w, mode);
      chunkTried = r + kChunkSize;
      if (r + kBlockSize >= end) break;
    }
    FetchAhead(work + r);
    const typename B::Block block = B::Load(work + r);
    const Mask belowBang = B::Below(block, 0x21);  // control bytes, ESC, space
    const Mask high = B::High(block);
    const Mask caret = B::Equal(block, kCaret);
    const bool collecting = mode == Mode::Kanji;
    const Mask esc = B::Equal(block, kEsc);
    if ((high | caret | esc) == 0) {  // no pair, no escape sequence: every stop is past it
      if (collecting) w += B::StoreKept(jis + w, block, ~belowBang & 0xFFFF);
      r += kBlockSize;
      continue;
    }
    const DroppedPairs pairs = FindDroppedPairs<B>(block, high, caret, esc);
    if (collecting) {
      // Bytes stored past the collected ones lie before r + kBlockSize + 1
      // (w never passes r + 1), and whatever comes next overwrites them, at
      // worst the run's NUL.
      const Mask beforeLimit = (Mask{1} << pairs.limit) - 1;
      w += B::StoreKept(jis + w, block, ~(belowBang | high | pairs.bytes) & beforeLimit);
    }
    r += pairs.limit;
    if (pairs.limit < kBlockSize) {
      // All its bytes lie before `end`, which is never past the scan's end.
      const JisEscape* escape = MatchEscape(work, r, end);
      if (!escape) return r;
      mode = escape->mode;
      r += escape->length;
    }
  }
  return r;
}

#if defined(__SSE2__)
// Shift_JIS mode: the pairs, converted to JIS, are all that a pass collects,
// and every other byte is passed over, so a block's pairs are found and
// converted together.

// 0xFF in the lanes whose byte is n or more (unsigned).
inline __m128i AtLeast(__m128i bytes, std::uint8_t n) {
  return _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(n))), bytes);
}

inline __m128i Bytes(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

struct JisBlock {
  __m128i rows;
  __m128i cells;
};

// ConvertCharacter's steps in sixteen lanes at once: lane i converts
// leads[i] with trails[i]. A lane that holds -1 (0xFF) where a test holds is
// added or subtracted in place of a branch.
inline JisBlock ConvertCharacters(__m128i leads, __m128i trails) {
  leads = _mm_sub_epi8(leads, _mm_and_si128(AtLeast(leads, 0xA0), Bytes(0x40)));
  trails = _mm_add_epi8(trails, AtLeast(trails, 0x7F));  // minus 1 from 0x7F on
  // Plus 0x7F from trail 0x40 on, else plus 0x7E.
  leads = _mm_sub_epi8(_mm_add_epi8(leads, Bytes(0x7E)), AtLeast(trails, 0x40));
  trails = _mm_sub_epi8(trails, Bytes(0x40));
  const __m128i evenRow = AtLeast(trails, 0x5E);
  trails = _mm_sub_epi8(trails, _mm_and_si128(evenRow, Bytes(0x5E)));
  const __m128i rowAddend = _mm_sub_epi8(Bytes(0x21), evenRow);  // 0x22 for the even row
  return {_mm_add_epi8(_mm_add_epi8(leads, leads), rowAddend), _mm_add_epi8(trails, Bytes(0x21))};
}

// The pairs of the block at work[r]: their JIS codes in its lanes, the lead
// bytes that begin a pair whose trail byte follows at once (`taken`), the
// first lead byte whose trail byte does not (`split`, 0 if none), and
// whether the block's last byte leads a pair, whose trail is then the first
// byte of the next block (`carry`, 1 or 0). `trailFirst` (1 or 0) says the
// block's own first byte is such a trail. The next block's address never
// waits for this one's pairs: only the one-bit carry passes between blocks,
// so the processor loads and works on several blocks at once.
struct BlockPairs {
  JisBlock codes;
  Mask taken;
  Mask split;
  Mask carry;
};

template <typename B>
inline BlockPairs PairsOfBlock(const std::uint8_t* work, std::size_t r, __m128i block, Mask high,
                               Mask trailFirst) {
  // Byte i of `next` follows byte i of the block: its trail, if it leads.
  const __m128i next = B::Load(work + r + 1);
  const Mask leads = PairLeads(LeadBytes<B>(block, high) & ~trailFirst);
  const Mask split = leads & B::Below(next, kFirstTrail);
  const Mask taken = split ? leads & ((Mask{1} << FirstByte(split)) - 1) : leads;
  return {ConvertCharacters(block, next), taken, split, (leads >> (kBlockSize - 1)) & 1};
}

// Takes the pairs from work[r] on a block at a time, handing each block's
// to `take` (a BlockPairs), until a lead byte whose trail byte does not
// follow it at once (a line break split the character), which the
// byte-at-a-time loop joins, or until the blocks end. r must be where a
// byte is examined on its own, never a trail byte. Returns its read
// position.
//
// Escape sequences pass as the 7-bit and control bytes they are made of:
// in this mode they change nothing that is collected. They matter only when
// one ends the pass by reaching the scan's last byte, so the blocks stay
// well clear of the end.
template <typename B, typename Take>
inline std::size_t TakePairBlocks(const std::uint8_t* work, std::size_t r, std::size_t end,
                                  Take take) {
  Mask carry = 0;
  while (r + 2 * kBlockSize < end) {
    FetchAhead(work + r);
    const __m128i block = B::Load(work + r);
    const Mask high = B::High(block);
    if (high == 0) {  // no lead byte: nothing to collect
      r += kBlockSize;
      carry = 0;
      continue;
    }
    const BlockPairs pairs = PairsOfBlock<B>(work, r, block, high, carry);
    take(pairs);
    if (pairs.split) return r + FirstByte(pairs.split);
    carry = pairs.carry;
    r += kBlockSize;
  }
  return r + carry;  // past a trail byte already taken
}

// Collects the pairs that TakePairBlocks takes as JIS codes at jis[w], and
// returns where it stopped, with w advanced past the codes. The margin it
// keeps from the end covers the two sixteen-byte stores of a block (at most
// 8 + 16 bytes past w, and w <= r + 2).
template <typename B>
inline std::size_t CollectPairs(const std::uint8_t* work, std::size_t r, std::size_t end,
                                std::uint8_t* jis, std::size_t& written) {
  // The write position is kept apart from `written` until the loop returns:
  // the stores into jis could alias it, and reloading it after each would
  // put a store and a load on every block's path.
  std::size_t w = written;
  const auto take = [&](const BlockPairs& pairs) {
    const JisBlock& codes = pairs.codes;
    w += B::StorePairs(jis + w, _mm_unpacklo_epi8(codes.rows, codes.cells), pairs.taken);
    w += B::StorePairs(jis + w, _mm_unpackhi_epi8(codes.rows, codes.cells), pairs.taken >> 8);
  };
  r = TakePairBlocks<B>(work, r, end, take);
  written = w;
  return r;
}

// 0xFF in the lanes that hold "$" or "%", as IsKanaRow tells them.
inline __m128i KanaRowBytes(__m128i bytes) {
  return _mm_cmpeq_epi8(_mm_and_si128(bytes, Bytes(0xFE)), Bytes(kHiraganaRow));
}

// Takes the pairs that CollectPairs would collect and stops where it would,
// but only adds up their votes: in Shift_JIS mode every pair begins at an
// odd position of the run, so a pair votes +1 when its row byte is "$" or
// "%" and -1 when its cell byte is.
template <typename B>
inline std::size_t CountPairVotes(const std::uint8_t* work, std::size_t r, std::size_t end,
                                  long& vote) {
  long counted = vote;  // apart from `vote` while the loop runs
  const auto take = [&](const BlockPairs& pairs) {
    const Mask rows = B::Lanes(KanaRowBytes(pairs.codes.rows)) & pairs.taken;
    const Mask cells = B::Lanes(KanaRowBytes(pairs.codes.cells)) & pairs.taken;
    counted += std::popcount(rows) - std::popcount(cells);
  };
  r = TakePairBlocks<B>(work, r, end, take);
  vote = counted;
  return r;
}
#endif

// Shift_JIS mode in a kernel without the pair loop: collects and counts
// nothing itself and stops at the first ESC, "^" or lead byte at or after r,
// for the byte-at-a-time loop to take, or where the blocks end.
template <typename B>
inline std::size_t SkipToLeadByte(const std::uint8_t* work, std::size_t r, std::size_t end) {
  while (r + kBlockSize < end) {
    const typename B::Block block = B::Load(work + r);
    const Mask stops =
        B::Equal(block, kEsc) | B::Equal(block, kCaret) | LeadBytes<B>(block, B::High(block));
    if (stops) return r + FirstByte(stops);
    r += kBlockSize;
  }
  return r;
}

template <typename B>
inline std::size_t SkipToLeadByte(const std::uint8_t* work, std::size_t r, std::size_t end,
                                  std::uint8_t*, std::size_t&) {
  return SkipToLeadByte<B>(work, r, end);
}

template <typename B>
inline std::size_t SkipToLeadByte(const std::uint8_t* work, std::size_t r, std::size_t end, long&) {
  return SkipToLeadByte<B>(work, r, end);
}

}  // namespace kotonami::kernels::KOTONAMI_KERNEL
