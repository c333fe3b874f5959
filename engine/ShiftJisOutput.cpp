#include "ShiftJisOutput.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernels/Kernels.h"

namespace kotonami {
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

}  // namespace

SjisCode JisToSjis(std::uint8_t row, std::uint8_t cell) { return ConvertPair(row, cell); }

std::size_t ConvertPairs(std::uint8_t* jis, std::size_t size, std::size_t start,
                         std::uint8_t* to) {
  const std::size_t pairs = size > start ? (size - start) / 2 : 0;
  const std::uint8_t* at = jis + start;
  std::size_t i = kernels::Active().convertPairVectors(at, pairs, to);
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

PairsToShiftJis::PairsToShiftJis(std::size_t start, std::size_t blockSize,
                                 const std::function<void(std::string_view)>& sink,
                                 std::size_t stopAt)
    : start_(start),
      pair_(start),
      stopAt_(stopAt),
      capacity_(2 * std::max<std::size_t>(1, blockSize / 2)),
      out_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)),
      sink_(sink) {}

std::size_t PairsToShiftJis::Read(std::uint8_t* jis, std::size_t from, std::size_t to) {
  reached_ += to - from;
  satisfied_ = reached_ >= stopAt_;
  if (ended_) return next_ = to % 2;
  // pair_ has the parity of start_: so has every pair of the run.
  while (pair_ + 2 <= to) {
    const std::size_t pairs = std::min((to - pair_) / 2, (capacity_ - filled_) / 2);
    const std::size_t length = ConvertPairs(jis, pair_ + 2 * pairs, pair_, out_.get() + filled_);
    filled_ += length;
    if (length % 2 != 0) {  // the result ends with this pair's lead byte
      ended_ = true;
      HandOver();
      return next_ = to % 2;
    }
    pair_ += length;
    if (filled_ == capacity_) HandOver();
  }
  // The stretch is taken away; a row byte whose cell byte comes next stays.
  const bool half = pair_ < to;
  if (half) jis[start_] = jis[pair_];
  pair_ = start_;
  return next_ = start_ + half;
}

void PairsToShiftJis::Append(std::uint8_t* jis, const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kStretch = kRunBlockSize - 2;  // room behind a kept byte
  for (std::size_t at = 0; at < count; at += kStretch) {
    const std::size_t stretch = std::min(kStretch, count - at);
    std::memcpy(jis + next_, bytes + at, stretch);
    Read(jis, next_, next_ + stretch);
  }
}

void PairsToShiftJis::Finish() {
  if (!ended_) HandOver();
}

void PairsToShiftJis::HandOver() {
  if (filled_ == 0) return;
  sink_({reinterpret_cast<const char*>(out_.get()), filled_});
  filled_ = 0;
}

}  // namespace kotonami
