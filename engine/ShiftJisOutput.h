// Stage 4: converts the two-byte codes of the JIS run, from the position
// that pair alignment chose, pair by pair to Shift_JIS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "JisByteExtraction.h"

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

// Stage 4 while stage 2 writes the run into a block it reuses (a
// RunReader): converts the whole pairs of each stretch, from the position
// that pair alignment chose, keeps the byte of a pair that the next stretch
// completes, and hands the result to `sink` in blocks of `blockSize` bytes
// rounded down to whole pairs (at least one), the last one shorter.
// Satisfied once the run has reached position `stopAt`: the rest of the run
// comes through Append. Finish hands over the rest.
class PairsToShiftJis final : public RunReader {
 public:
  static constexpr std::size_t kNoStop = SIZE_MAX;

  PairsToShiftJis(std::size_t start, std::size_t blockSize,
                  const std::function<void(std::string_view)>& sink,
                  std::size_t stopAt = kNoStop);
  std::size_t Read(std::uint8_t* jis, std::size_t from, std::size_t to) override;
  // The next `count` bytes of the run, copied into the block `jis` (of
  // kRunBlockSize bytes) a stretch at a time and read from there.
  void Append(std::uint8_t* jis, const std::uint8_t* bytes, std::size_t count);
  void Finish();

 private:
  void HandOver();

  const std::size_t start_;  // the parity of the pairs' row bytes
  std::size_t pair_;         // where the next pair's row byte stands in the block
  std::size_t next_ = 1;     // where the next byte of the run goes in the block
  std::size_t reached_ = 1;  // the position in the run of that byte
  const std::size_t stopAt_;
  const std::size_t capacity_;
  const std::unique_ptr<std::uint8_t[]> out_;
  std::size_t filled_ = 0;
  bool ended_ = false;  // a pair with a trail byte of 0x00 ended the result
  const std::function<void(std::string_view)>& sink_;
};

}  // namespace kotonami
