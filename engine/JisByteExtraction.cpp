#include "JisByteExtraction.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ByteBlocks.h"
#include "ShiftJisOutput.h"

namespace kotonami {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCaret = 0x5E;   // "^", first half of the caret form "^["
constexpr std::uint8_t kBracket = 0x5B; // "["
constexpr std::uint8_t kFirstTrail = 0x20;  // a trail byte is the next byte >= 0x20

enum class ByteClass : std::uint8_t { Skipped, SevenBit, Lead };

// 0x00-0x1F control, 0x20 space, 0xA0-0xDF half-width katakana: skipped.
// 0x21-0x7F: 7-bit. 0x80-0x9F and 0xE0-0xFF: Shift_JIS lead bytes.
constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x21 && b <= 0x7F) {
      table[b] = ByteClass::SevenBit;
    } else if ((b >= 0x80 && b <= 0x9F) || b >= 0xE0) {
      table[b] = ByteClass::Lead;
    } else {
      table[b] = ByteClass::Skipped;
    }
  }
  return table;
}();

struct JisEscape {
  std::uint8_t bytes[4];
  std::uint8_t length;
  Mode mode;
};

// Tried in this order; the first row that matches wins. "$@" and "(I" are
// deliberately absent.
constexpr JisEscape JisEscapes[] = {
    {{kEsc, '$', 'B'}, 3, Mode::Kanji},
    {{kEsc, '$', 'J'}, 3, Mode::Kanji},
    {{kEsc, '(', 'J'}, 3, Mode::Roman},
    {{kEsc, '(', '@'}, 3, Mode::Roman},
    {{kEsc, '(', 'B'}, 3, Mode::Roman},
    {{kCaret, kBracket, '$', 'B'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '$', 'J'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '(', 'J'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', '@'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', 'B'}, 4, Mode::Roman},
};

// The first of the five rows from `first` on, all `length` bytes long, that
// matches at `at`. The length is a constant, so no call compares.
template <std::size_t first, std::size_t length>
[[gnu::always_inline]] inline const JisEscape* FirstMatchingRow(const std::uint8_t* at) {
  for (std::size_t row = first; row < first + 5; ++row) {
    static_assert(length <= sizeof JisEscapes[row].bytes);
    if (std::memcmp(at, JisEscapes[row].bytes, length) == 0) return &JisEscapes[row];
  }
  return nullptr;
}

// The row of JisEscapes that matches at work[at], all of whose bytes lie
// before end; nullptr when none does.
//
// Always inlined, like the other helpers of the block loops: those compiled
// for SSSE3 would otherwise call them.
[[gnu::always_inline]] inline const JisEscape* MatchEscape(const std::uint8_t* work,
                                                           std::size_t at, std::size_t end) {
  // Rows 1-5 begin with ESC and go on with "$" or "("; rows 6-10 begin
  // with "^[". Only the rows of the form at hand are compared, and most ESC
  // and "^" bytes of a text that is not JIS fail before any row.
  if (work[at] == kEsc) {
    if (end - at < 3 || (work[at + 1] != '$' && work[at + 1] != '(')) return nullptr;
    return FirstMatchingRow<0, 3>(work + at);
  }
  if (work[at] == kCaret) {
    if (end - at < 4 || work[at + 1] != kBracket) return nullptr;
    return FirstMatchingRow<5, 4>(work + at);
  }
  return nullptr;
}

// MatchEscape where all four bytes from work[at] may be read, without a
// branch on which row matched: the form, the set byte and the final byte are
// tested together. Returns the sequence's length and sets `mode` to the mode
// it selects, or returns 0 and leaves `mode` as it is. The same rows as
// JisEscapes, spelled out: a lookup in the table measured 5-8 % slower on
// caret-form JIS, so a check below holds the two together.
[[gnu::always_inline]] constexpr std::size_t TakeEscape(const std::uint8_t* at, Mode& mode) {
  const bool caretForm = at[0] == kCaret;
  // ESC form: ESC, set, final. Caret form: "^", "[", set, final.
  const std::uint8_t set = at[1 + caretForm];
  const std::uint8_t final = at[2 + caretForm];
  const bool isForm = (at[0] == kEsc) | (caretForm & (at[1] == kBracket));
  const bool kanji = isForm & (set == '$') & ((final == 'B') | (final == 'J'));
  const bool roman = isForm & (set == '(') & ((final == 'J') | (final == '@') | (final == 'B'));
  mode = kanji ? Mode::Kanji : roman ? Mode::Roman : mode;
  return (kanji | roman) ? 3 + std::size_t{caretForm} : 0;
}

// TakeEscape agrees with JisEscapes, read row by row as MatchEscape reads
// them: for each row's form, with the row's set byte and every final byte,
// and with every set byte and the row's final byte.
constexpr bool TakeEscapeAgreesWithRows(std::uint8_t first, std::uint8_t set,
                                        std::uint8_t final) {
  const bool caretForm = first == kCaret;
  std::uint8_t at[4] = {first, kBracket, 0, 0};
  at[1 + caretForm] = set;
  at[2 + caretForm] = final;
  const JisEscape* want = nullptr;
  for (const JisEscape& row : JisEscapes) {
    bool same = true;
    for (std::size_t i = 0; i < row.length; ++i) same = same && row.bytes[i] == at[i];
    if (same) {
      want = &row;
      break;
    }
  }
  Mode mode = Mode::Roman;
  const std::size_t length = TakeEscape(at, mode);
  return want ? length == want->length && mode == want->mode : length == 0;
}

static_assert([] {
  for (const JisEscape& row : JisEscapes) {
    const std::size_t setAt = row.length - 2;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<std::uint8_t>(byte);
      if (!TakeEscapeAgreesWithRows(row.bytes[0], row.bytes[setAt], b) ||
          !TakeEscapeAgreesWithRows(row.bytes[0], b, row.bytes[setAt + 1])) {
        return false;
      }
    }
  }
  return true;
}());

constexpr JisCode ConvertCharacter(std::uint8_t lead, std::uint8_t trail) {
  // Folds lead bytes 0xE0-0xFF down behind 0x81-0x9F, then splits each lead
  // byte into an odd row (trail 0x40-0x9E) and the even row after it (trail
  // 0x9F-0xFC). Trail 0x7F is a hole in Shift_JIS, so the bytes above it
  // move down by one. All arithmetic wraps modulo 256.
  if (lead >= 0xA0) lead -= 0x40;
  if (trail >= 0x7F) trail -= 1;
  lead += (trail >= 0x40) ? 0x7F : 0x7E;
  trail -= 0x40;
  std::uint8_t rowAddend = 0x21;
  if (trail >= 0x5E) {
    trail -= 0x5E;
    rowAddend = 0x22;
  }
  return {static_cast<std::uint8_t>(lead * 2 + rowAddend),
          static_cast<std::uint8_t>(trail + 0x21)};
}

// Every pair of bytes converted ahead, indexed by lead * 256 + trail: one
// load per character in place of the seven steps. Shift_JIS text uses few
// lead bytes, so the part of the 128 KB that a text touches stays in cache.
struct CharacterTable {
  JisCode of[65536];
};

constexpr CharacterTable kCharacterTable = [] {
  // The row byte is a part that the lead byte gives plus a part that the
  // trail byte gives (modulo 256), and the cell byte comes from the trail
  // byte alone; so one row and one column of conversions give every pair's,
  // and building the table stays within what compilers evaluate at compile
  // time.
  constexpr std::uint8_t kLead = 0x81, kTrail = 0x40;
  const std::uint8_t baseRow = ConvertCharacter(kLead, kTrail).row;
  std::uint8_t rowOfLead[256]{};
  JisCode ofTrail[256]{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    rowOfLead[byte] = ConvertCharacter(static_cast<std::uint8_t>(byte), kTrail).row;
    ofTrail[byte] = ConvertCharacter(kLead, static_cast<std::uint8_t>(byte));
  }
  CharacterTable table{};
  for (unsigned lead = 0; lead < 256; ++lead) {
    const std::uint8_t leadPart = static_cast<std::uint8_t>(rowOfLead[lead] - baseRow);
    JisCode* line = table.of + (lead << 8);
    for (unsigned trail = 0; trail < 256; ++trail) {
      line[trail] = {static_cast<std::uint8_t>(leadPart + ofTrail[trail].row), ofTrail[trail].cell};
    }
  }
  return table;
}();

// Runs that no rule stops at are taken a block at a time. A block is taken
// only while all its bytes lie before the last byte of the scan, which is
// left to the closing step; the byte-at-a-time loop finishes what is left.
using blocks::kBlockSize;
using blocks::Mask;
namespace simd = blocks::native;

constexpr std::uint8_t kFirstKatakana = 0xA0;  // 0xA0-0xDF
constexpr std::uint8_t kKatakanaCount = 0x40;

// The lead bytes of a block that begin a pair, when no pair reaches into the
// block from before it: in a run of lead bytes, the first, third, fifth...
// each take the next byte as trail, and the last of an odd run takes the byte
// after the run.
[[gnu::always_inline]] inline Mask PairLeads(Mask leads) {
  constexpr Mask kEvenPlaces = 0x5555;
  const Mask starts = leads & ~(leads << 1);
  // Adding a run's first bit carries through the whole run and clears it,
  // so the runs still set are those that start at odd places.
  const Mask fromOddPlace = (leads + (starts & kEvenPlaces)) & leads;
  const Mask fromEvenPlace = leads & ~fromOddPlace;
  return (fromEvenPlace & kEvenPlaces) | (fromOddPlace & ~kEvenPlaces);
}

[[gnu::always_inline]] inline Mask LeadBytes(simd::Block block, Mask high) {
  return high ? high & ~simd::InRange(block, kFirstKatakana, kKatakanaCount) : 0;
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

[[gnu::always_inline]] inline DroppedPairs FindDroppedPairs(simd::Block block, Mask high,
                                                            Mask caret, Mask esc) {
  const Mask escapes = esc | caret;
  if (high == 0) return {0, escapes ? blocks::FirstByte(escapes) : kBlockSize};  // no pairs
  const Mask pairLeads = PairLeads(LeadBytes(block, high));
  const Mask trails = pairLeads << 1;
  const Mask controlNext = simd::Below(block, kFirstTrail) >> 1 | Mask{1} << (kBlockSize - 1);
  const Mask stops = (pairLeads & controlNext) | (escapes & ~trails);
  return {pairLeads | trails, stops ? blocks::FirstByte(stops) : kBlockSize};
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
constexpr std::size_t kLongestEscape = 4;  // the caret form
using ChunkMask = std::uint64_t;

struct Chunk {
  simd::Block block[4];
};

template <typename Test>
[[gnu::always_inline]] inline ChunkMask ChunkLanes(const Chunk& chunk, Test test) {
  return ChunkMask{test(chunk.block[0])} | ChunkMask{test(chunk.block[1])} << 16 |
         ChunkMask{test(chunk.block[2])} << 32 | ChunkMask{test(chunk.block[3])} << 48;
}

// Takes 7-bit chunks from work[r] on while they come, and returns where it
// stopped. Collects as HalfWidthRunWith does. A chunk is taken only while an
// escape sequence that starts in it ends before the scan's last byte, which
// is left to the closing step.
template <auto StoreKept>
[[gnu::always_inline]] inline std::size_t SevenBitChunksWith(
    const std::uint8_t* work, std::size_t r, std::size_t end, std::uint8_t* jis,
    std::size_t& w, Mode& mode) {
  while (r + kChunkSize + kLongestEscape < end) {
    blocks::FetchAhead(work + r);
    blocks::FetchAhead(work + r + kBlockSize * 2);
    Chunk chunk;
    // Text that is not JIS mostly fails on its first block: the other three
    // are then not loaded.
    chunk.block[0] = simd::Load(work + r);
    if (simd::High(chunk.block[0]) != 0) break;
    for (std::size_t i = 1; i < 4; ++i) chunk.block[i] = simd::Load(work + r + i * kBlockSize);
    if (ChunkLanes(chunk, simd::High) != 0) break;
    const ChunkMask belowBang =
        ChunkLanes(chunk, [](simd::Block b) { return simd::Below(b, 0x21); });
    const ChunkMask candidates = ChunkLanes(chunk, [](simd::Block b) {
      return simd::Equal(b, kEsc) | simd::Equal(b, kCaret);
    });
    // Bit i set: byte i is read in kanji mode. An escape sequence switches
    // the mode from its first byte on; its own bytes are never collected.
    ChunkMask kanji = mode == Mode::Kanji ? ~ChunkMask{0} : 0;
    ChunkMask escapeBytes = 0;
    std::size_t next = r + kChunkSize;
    // No escape sequence holds an ESC or "^" past its first byte, so every
    // candidate is examined, in text order, and none lies inside another's
    // sequence. One that begins none is an ordinary byte.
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
      w += StoreKept(jis + w, chunk.block[i], static_cast<Mask>(collect >> (16 * i)) & 0xFFFF);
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
// (SevenBitChunksWith). StoreKept packs a block's collected bytes; each form
// of it gets a copy of this loop.
template <auto StoreKept>
[[gnu::always_inline]] inline std::size_t HalfWidthRunWith(
    const std::uint8_t* work, std::size_t r, std::size_t end, std::uint8_t* jis,
    std::size_t& w, Mode& mode) {
  std::size_t chunkTried = 0;  // where chunks may be tried again
  while (r + kBlockSize < end) {
    // A chunk with a byte of 0x80 or more goes by blocks, and chunks are
    // tried again past it.
    if (r >= chunkTried) {
      r = SevenBitChunksWith<StoreKept>(work, r, end, jis, w, mode);
      chunkTried = r + kChunkSize;
      if (r + kBlockSize >= end) break;
    }
    blocks::FetchAhead(work + r);
    const simd::Block block = simd::Load(work + r);
    const Mask belowBang = simd::Below(block, 0x21);  // control bytes, ESC, space
    const Mask high = simd::High(block);
    const Mask caret = simd::Equal(block, kCaret);
    const bool collecting = mode == Mode::Kanji;
    const Mask esc = simd::Equal(block, kEsc);
    if ((high | caret | esc) == 0) {  // no pair, no escape sequence: every stop is past it
      if (collecting) w += StoreKept(jis + w, block, ~belowBang & 0xFFFF);
      r += kBlockSize;
      continue;
    }
    const DroppedPairs pairs = FindDroppedPairs(block, high, caret, esc);
    if (collecting) {
      // Bytes stored past the collected ones lie before r + kBlockSize + 1
      // (w never passes r + 1), and whatever comes next overwrites them, at
      // worst the run's NUL.
      const Mask beforeLimit = (Mask{1} << pairs.limit) - 1;
      w += StoreKept(jis + w, block, ~(belowBang | high | pairs.bytes) & beforeLimit);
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
[[gnu::always_inline]] inline __m128i AtLeast(__m128i bytes, std::uint8_t n) {
  return _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(n))), bytes);
}

[[gnu::always_inline]] inline __m128i Bytes(std::uint8_t byte) {
  return _mm_set1_epi8(static_cast<char>(byte));
}

struct JisBlock {
  __m128i rows;
  __m128i cells;
};

// ConvertCharacter's steps in sixteen lanes at once: lane i converts
// leads[i] with trails[i]. A lane that holds -1 (0xFF) where a test holds is
// added or subtracted in place of a branch.
[[gnu::always_inline]] inline JisBlock ConvertCharacters(__m128i leads,
                                                          __m128i trails) {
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

// Each bit of a mask of eight pairs doubled: the mask of their sixteen bytes.
constexpr std::array<std::uint16_t, 256> kBothBytes = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned pairs = 0; pairs < 256; ++pairs) {
    for (unsigned place = 0; place < 8; ++place) {
      if (pairs >> place & 1) table[pairs] |= static_cast<std::uint16_t>(3u << (2 * place));
    }
  }
  return table;
}();

// Collects the pairs from work[r] on as JIS codes at jis[w], until a lead
// byte whose trail byte does not follow it at once (a line break split the
// character), which the byte-at-a-time loop joins, or until the blocks end.
// r must be where a byte is examined on its own, never a trail byte.
// Returns its read position, with w advanced past the codes.
//
// Escape sequences pass as the 7-bit and control bytes they are made of:
// in this mode they change nothing that is collected. They matter only when
// one ends the pass by reaching the scan's last byte, so the blocks stay
// well clear of the end; the same margin covers the two sixteen-byte stores
// of a block (at most 8 + 16 bytes past w, and w <= r + 1).
template <auto StoreKept>
[[gnu::always_inline]] inline std::size_t CollectPairsRunWith(
    const std::uint8_t* work, std::size_t r, std::size_t end, std::uint8_t* jis,
    std::size_t& w) {
  while (r + 2 * kBlockSize < end) {
    blocks::FetchAhead(work + r);
    const simd::Block block = simd::Load(work + r);
    const Mask high = simd::High(block);
    if (high == 0) {  // no lead byte: nothing to collect
      r += kBlockSize;
      continue;
    }
    // Byte i of `next` follows byte i of the block: its trail, if it leads.
    const simd::Block next = simd::Load(work + r + 1);
    const Mask leads = PairLeads(LeadBytes(block, high));
    const Mask split = leads & simd::Below(next, kFirstTrail);
    const Mask taken = split ? leads & ((Mask{1} << blocks::FirstByte(split)) - 1) : leads;
    const JisBlock codes = ConvertCharacters(block, next);
    w += StoreKept(jis + w, _mm_unpacklo_epi8(codes.rows, codes.cells), kBothBytes[taken & 0xFF]);
    w += StoreKept(jis + w, _mm_unpackhi_epi8(codes.rows, codes.cells), kBothBytes[taken >> 8]);
    if (split) return r + blocks::FirstByte(split);
    // A pair led by the block's last byte took the byte after the block.
    r += kBlockSize + ((leads >> (kBlockSize - 1)) & 1);
  }
  return r;
}
#endif

// The block loops, as this processor runs them best. Each takes the text
// from the read position r and returns where the byte-at-a-time loop goes on.
using HalfWidthRun = std::size_t (*)(const std::uint8_t* work, std::size_t r, std::size_t end,
                                     std::uint8_t* jis, std::size_t& w, Mode& mode);
using PairsRun = std::size_t (*)(const std::uint8_t* work, std::size_t r, std::size_t end,
                                 std::uint8_t* jis, std::size_t& w);

std::size_t HalfWidthRunOneByOne(const std::uint8_t* work, std::size_t r, std::size_t end,
                                 std::uint8_t* jis, std::size_t& w, Mode& mode) {
  return HalfWidthRunWith<simd::StoreKept>(work, r, end, jis, w, mode);
}

#if defined(__SSE2__)
std::size_t CollectPairsRunOneByOne(const std::uint8_t* work, std::size_t r, std::size_t end,
                                    std::uint8_t* jis, std::size_t& w) {
  return CollectPairsRunWith<simd::StoreKept>(work, r, end, jis, w);
}

[[gnu::target("ssse3,popcnt")]] std::size_t HalfWidthRunShuffled(
    const std::uint8_t* work, std::size_t r, std::size_t end, std::uint8_t* jis,
    std::size_t& w, Mode& mode) {
  return HalfWidthRunWith<blocks::ssse3::StoreKept>(work, r, end, jis, w, mode);
}

[[gnu::target("ssse3,popcnt")]] std::size_t CollectPairsRunShuffled(
    const std::uint8_t* work, std::size_t r, std::size_t end, std::uint8_t* jis,
    std::size_t& w) {
  return CollectPairsRunWith<blocks::ssse3::StoreKept>(work, r, end, jis, w);
}
#endif

#if !defined(__SSE2__)
// Shift_JIS mode without the SSE2 pair loop: collects nothing itself and
// stops at the first ESC, "^" or lead byte at or after r, for the
// byte-at-a-time loop to take, or where the blocks end.
std::size_t SkipToLeadByte(const std::uint8_t* work, std::size_t r, std::size_t end,
                           std::uint8_t*, std::size_t&) {
  while (r + kBlockSize < end) {
    const simd::Block block = simd::Load(work + r);
    const Mask stops = simd::Equal(block, kEsc) | simd::Equal(block, kCaret) |
                       LeadBytes(block, simd::High(block));
    if (stops) return r + blocks::FirstByte(stops);
    r += kBlockSize;
  }
  return r;
}
#endif

struct BlockRuns {
  HalfWidthRun halfWidth;  // half-width exclusive mode
  PairsRun collectPairs;   // Shift_JIS mode
};

BlockRuns BlockRunsForThisProcessor() {
#if defined(__SSE2__)
  if (blocks::ssse3::HasShuffle()) return {HalfWidthRunShuffled, CollectPairsRunShuffled};
  return {HalfWidthRunOneByOne, CollectPairsRunOneByOne};
#else
  return {HalfWidthRunOneByOne, SkipToLeadByte};
#endif
}

// Whether a kanji escape sequence (rows 1, 2, 6 and 7 of JisEscapes) stands
// anywhere in work[0, end), examined by a pass or not.
bool HasKanjiEscape(const std::uint8_t* work, std::size_t end) {
  auto kanjiAt = [&](std::size_t at) {
    if (work[at] == kEsc) ++at;  // ESC "$B", ESC "$J"
    else if (at + 1 < end && work[at + 1] == kBracket) at += 2;  // "^[$B", "^[$J"
    else return false;
    return at + 1 < end && work[at] == '$' && (work[at + 1] == 'B' || work[at + 1] == 'J');
  };
  std::size_t r = 0;
  for (; r + kBlockSize <= end; r += kBlockSize) {
    blocks::FetchAhead(work + r);
    const simd::Block block = simd::Load(work + r);
    for (Mask m = simd::Equal(block, kEsc) | simd::Equal(block, kCaret); m; m &= m - 1) {
      if (kanjiAt(r + blocks::FirstByte(m))) return true;
    }
  }
  for (; r < end; ++r) {
    if ((work[r] == kEsc || work[r] == kCaret) && kanjiAt(r)) return true;
  }
  return false;
}

struct PassEnd {
  std::size_t read;   // where the pass stopped
  std::size_t write;  // next free position of jis
  long votes;         // of jis[1, write)
};

// The votes are counted every so many written bytes, while they are still
// in the nearest cache.
constexpr std::size_t kVoteChunk = 4096;

// One pass over work[0, end). A byte is examined on its own only while
// read + 1 < end: the last byte is left to the closing step.
PassEnd RunPass(const std::uint8_t* work, std::size_t end,
                bool HalfWidthExclusive, Mode& mode, std::uint8_t* jis) {
  std::size_t r = 0;
  std::size_t w = 1;
  std::size_t voted = 1;  // jis[1, voted) is counted in votes
  long votes = 0;
  const BlockRuns blockRuns = BlockRunsForThisProcessor();
  auto passEnd = [&](std::size_t read) {
    return PassEnd{read, w, votes + PairVotes(jis, voted, w)};
  };
  while (r + 1 < end) {
    if (w - voted >= kVoteChunk) {
      votes += PairVotes(jis, voted, w);
      voted = w;
    }
    // The block loops return now and then, so that the votes are counted
    // while the bytes are still in the nearest cache.
    const std::size_t chunkEnd = std::min(end, r + kVoteChunk);
    r = HalfWidthExclusive ? blockRuns.halfWidth(work, r, chunkEnd, jis, w, mode)
                           : blockRuns.collectPairs(work, r, chunkEnd, jis, w);
    if (r + 1 >= end) break;
    const bool collecting = mode == Mode::Kanji && HalfWidthExclusive;
    if (const JisEscape* escape = MatchEscape(work, r, end)) {
      mode = escape->mode;
      r += escape->length;
      continue;
    }
    switch (kByteClass[work[r]]) {
      case ByteClass::Skipped:
        ++r;
        break;
      case ByteClass::SevenBit:
        if (collecting) jis[w++] = work[r];
        ++r;
        break;
      case ByteClass::Lead: {
        // The trail byte is the next byte >= 0x20; line breaks and other
        // control bytes between the two halves are passed over unexamined.
        std::size_t t = r + 1;
        while (t < end && work[t] < kFirstTrail) ++t;
        if (t == end) return passEnd(end);  // no trail byte: the lead is dropped
        if (!HalfWidthExclusive) {
          const JisCode code = kCharacterTable.of[work[r] << 8 | work[t]];
          jis[w] = code.row;
          jis[w + 1] = code.cell;
          w += 2;
        }
        r = t + 1;
        break;
      }
    }
  }
  return passEnd(r);
}

}  // namespace

JisCode SjisToJis(std::uint8_t lead, std::uint8_t trail) { return ConvertCharacter(lead, trail); }

std::size_t ExtractJisBytes(const std::uint8_t* work, std::size_t scanEnd,
                            bool HalfWidthExclusive, ExtractionState& state,
                            std::uint8_t* jis) {
  // The text here ends at its first NUL: decoded words may hold one.
  const void* nul = std::memchr(work, 0, scanEnd);
  const std::size_t textLength =
      nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - work) : scanEnd;
  return ExtractJisRun(work, scanEnd, textLength, HalfWidthExclusive, state, jis).length;
}

JisRun ExtractJisRun(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength,
                     bool HalfWidthExclusive, ExtractionState& state, std::uint8_t* jis) {
  jis[0] = kSentinel;
  PassEnd end{0, 1, 0};
  // A second pass runs only when the first collected nothing, and starts in
  // kanji mode: a text whose ESC bytes were lost is read as if "ESC $B"
  // stood before it.
  do {
    // In half-width exclusive mode only kanji mode collects, so a pass that
    // starts in roman mode and can meet no kanji escape sequence collects
    // nothing: it need not run, and the next pass reads the text in its stead.
    const bool collectsNothing = HalfWidthExclusive && state.mode == Mode::Roman &&
                                 !HasKanjiEscape(work, scanEnd);
    end = collectsNothing ? PassEnd{0, 1, 0}
                          : RunPass(work, scanEnd, HalfWidthExclusive, state.mode, jis);
    state.passesLeft = (end.write == 1) ? state.passesLeft - 1 : 0;
    state.mode = Mode::Kanji;
  } while (state.passesLeft != 0);

  // Closing step: the text's last byte, which no pass examined on its own,
  // is kept whatever it is.
  if (textLength == end.read + 1) {
    jis[end.write] = work[end.read];
    end.votes += PairVotes(jis, end.write, end.write + 1);
    ++end.write;
  }
  jis[end.write] = 0;
  return {end.write - 1, end.votes};
}

}  // namespace kotonami
