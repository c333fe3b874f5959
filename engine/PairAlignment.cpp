#include "PairAlignment.h"

#include "kernels/Kernels.h"

namespace kotonami {

long PairVotes(const std::uint8_t* jis, std::size_t from, std::size_t to) {
  // Cell bytes that happen to be "$" or "%" vote too; the sentinel does not.
  long vote = 0;
  for (std::size_t k = kernels::Active().voteBlocks(jis, from, to, vote); k < to; ++k) {
    if (IsKanaRow(jis[k])) vote += (k & 1) ? 1 : -1;
  }
  return vote;
}

std::size_t StartOfPairs(long vote) { return vote >= 0 ? 1 : 0; }

}  // namespace kotonami
