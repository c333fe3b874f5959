// Stage 3: decides whether the two-byte codes of the JIS run begin at
// position 1 or at the sentinel (position 0), by the votes of the "$" and
// "%" bytes: the hiragana and katakana row bytes are the commonest bytes of
// a JIS run, so the parity on which they mostly stand tells where pairs
// begin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RunReading.h"

namespace kotonami {

// The votes of jis[from, to): +1 for each "$" or "%" at an odd position, -1
// for each at an even one. The sentinel does not vote, so from >= 1 in a
// run held whole. The votes of a run counted in parts
// add up to the votes of the whole.
long PairVotes(const std::uint8_t* jis, std::size_t from, std::size_t to);

// The start position from the votes of the whole run: 1 when they are 0 or
// more, 0 when the sentinel is a lost row byte.
std::size_t StartOfPairs(long vote);

// Counts the votes while stage 2 writes the run, so that the run is not
// read again; StartOfPairs then gives the position of the first pair's row
// byte, 1 or 0. A counter that
// reuses the block has each stretch of the run written over the one before
// it: the run is then never held, in a block of kRunBlockSize bytes.
class PairVoteCounter final : public RunReader {
 public:
  explicit PairVoteCounter(bool reusesBlock = false) : reusesBlock_(reusesBlock) {}
  std::size_t Read(std::uint8_t* jis, std::size_t from, std::size_t to) override {
    vote_ += PairVotes(jis, from, to);
    return reusesBlock_ ? to % 2 : to;
  }
  long vote() const { return vote_; }
  std::size_t StartOfPairs() const { return kotonami::StartOfPairs(vote_); }

 private:
  long vote_ = 0;
  bool reusesBlock_;
};

}  // namespace kotonami
