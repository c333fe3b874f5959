#include "kernels/Kernels.h"

// Every header that the kernels' bodies include, first and outside any
// target region (TargetRegion.h says why).
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "JisText.h"
#include "kernels/Blocks.h"
#include "kernels/TargetRegion.h"
#include "kernels/ByteVectors.h"
#include "kernels/Utf8Blocks.h"

// Each kernel's body is the block loop templates compiled in a namespace of
// its own, inside its target region; the kernel's entries are their
// instantiations for the kernel's block functions.

// The portable kernel: the baseline's code, whatever the processor.
#define KOTONAMI_KERNEL portable
#include "kernels/JisRunBlocks.h"
#include "kernels/PairBlocks.h"
#include "kernels/TextBlocks.h"
#include "kernels/Utf8Check.h"
#include "kernels/CleanTextScans.h"
#undef KOTONAMI_KERNEL

#if defined(__SSE2__)
// SSE2 is part of x86-64 itself: its kernel needs no region.
#define KOTONAMI_KERNEL sse2
#include "kernels/JisRunBlocks.h"
#include "kernels/PairBlocks.h"
#include "kernels/TextBlocks.h"
#include "kernels/Utf8Check.h"
#include "kernels/CleanTextScans.h"
#undef KOTONAMI_KERNEL

KOTONAMI_TARGET_REGION("ssse3,popcnt")
#define KOTONAMI_KERNEL ssse3
#include "kernels/JisRunBlocks.h"
#include "kernels/PairBlocks.h"
#include "kernels/TextBlocks.h"
#include "kernels/Utf8Check.h"
#include "kernels/CleanTextScans.h"
#include "kernels/Base64Blocks.h"
#undef KOTONAMI_KERNEL
KOTONAMI_END_TARGET_REGION

// The AVX2 kernel is the SSSE3 kernel whose pair conversion takes 32-byte
// vectors, and whose Shift_JIS pair loops and loops that only test bytes take
// 32-byte blocks. The repair's UTF-8 check and searches of clean text take
// 32-byte vectors too, and so do encoded words' Base64 digits.
KOTONAMI_TARGET_REGION("avx2,ssse3,popcnt")
#define KOTONAMI_KERNEL avx2
#include "kernels/JisRunBlocks.h"
#include "kernels/PairBlocks.h"
#include "kernels/TextBlocks.h"
#include "kernels/WidePairBlocks.h"
#include "kernels/Utf8Check.h"
#include "kernels/CleanTextScans.h"
#include "kernels/Base64Blocks.h"
#include "kernels/WideBase64Blocks.h"
#undef KOTONAMI_KERNEL
KOTONAMI_END_TARGET_REGION
#endif

namespace kotonami::kernels {
namespace {

// `PairsRun` and `PairVotesRun` are SkipToLeadByte where the kernel has no
// loop that converts Shift_JIS pairs by blocks; `ConvertPairVectors` takes
// vectors of 16 or 32 bytes.
bool Always() { return true; }

// Where a kernel has no vector Base64 decoding (it needs a byte shuffle),
// the plain group loop does it all.
std::size_t NoDigitVectors(const std::uint8_t*, std::size_t r, std::size_t, std::uint8_t*,
                           std::size_t&) {
  return r;
}
constexpr Kernel kPortable = {.name = "portable",
                              .runsHere = Always,
                              .findPrefixOrNul = portable::FindPrefixOrNul<Portable>,
                              .findDamageSign = portable::FindDamageSign<Portable>,
                              .hasKanjiEscape = portable::HasKanjiEscape<Portable>,
                              .halfWidthRun = portable::HalfWidthRun<Portable>,
                              .pairsRun = portable::SkipToLeadByte<Portable>,
                              .pairVotesRun = portable::SkipToLeadByte<Portable>,
                              .voteBlocks = portable::VoteBlocks<Portable>,
                              .convertPairVectors = portable::ConvertPairsByVectors<16>,
                              .validUtf8 = portable::ValidUtf8ByCharacters<Portable>,
                              .findMisreadMark = portable::FindMarkByBlocks<Portable>,
                              .findSignOrMark = portable::FindSignOrMarkByBlocks<Portable>,
                              .decodeDigitVectors = NoDigitVectors};

#if defined(__SSE2__)
// The newer kernels are looked up in the processor with the compiler's own
// query, which works wherever GCC and clang do (Linux, and Windows with
// mingw-w64).
bool HasSsse3() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }
bool HasAvx2() { return HasSsse3() && __builtin_cpu_supports("avx2"); }

constexpr Kernel kSse2 = {.name = "sse2",
                          .runsHere = Always,
                          .findPrefixOrNul = sse2::FindPrefixOrNul<Sse2>,
                          .findDamageSign = sse2::FindDamageSignByVectors<Vectors128>,
                          .hasKanjiEscape = sse2::HasKanjiEscape<Sse2>,
                          .halfWidthRun = sse2::HalfWidthRun<Sse2>,
                          .pairsRun = sse2::CollectPairs<Sse2>,
                          .pairVotesRun = sse2::CountPairVotes<Sse2>,
                          .voteBlocks = sse2::VoteBlocks<Sse2>,
                          .convertPairVectors = sse2::ConvertPairsByVectors<16>,
                          .validUtf8 = sse2::ValidUtf8ByCharacters<Sse2>,
                          .findMisreadMark = sse2::FindMarkByVectors<Vectors128>,
                          .findSignOrMark = sse2::FindSignOrMarkByVectors<Vectors128>,
                          .decodeDigitVectors = NoDigitVectors};
constexpr Kernel kSsse3 = {.name = "ssse3",
                           .runsHere = HasSsse3,
                           .findPrefixOrNul = ssse3::FindPrefixOrNul<Ssse3>,
                           .findDamageSign = ssse3::FindDamageSignByVectors<Vectors128>,
                           .hasKanjiEscape = ssse3::HasKanjiEscape<Ssse3>,
                           .halfWidthRun = ssse3::HalfWidthRun<Ssse3>,
                           .pairsRun = ssse3::CollectPairs<Ssse3>,
                           .pairVotesRun = ssse3::CountPairVotes<Ssse3>,
                           .voteBlocks = ssse3::VoteBlocks<Ssse3>,
                           .convertPairVectors = ssse3::ConvertPairsByVectors<16>,
                           .validUtf8 = ssse3::ValidUtf8ByLookup<Utf8Ssse3>,
                           .findMisreadMark = ssse3::FindMarkByVectors<Vectors128>,
                           .findSignOrMark = ssse3::FindSignOrMarkByVectors<Vectors128>,
                           .decodeDigitVectors = ssse3::DecodeDigitVectors};
constexpr Kernel kAvx2 = {.name = "avx2",
                          .runsHere = HasAvx2,
                          .findPrefixOrNul = avx2::FindPrefixOrNul<Avx2>,
                          .findDamageSign = avx2::FindDamageSignByVectors<Vectors256>,
                          .hasKanjiEscape = avx2::HasKanjiEscape<Avx2>,
                          .halfWidthRun = ssse3::HalfWidthRun<Ssse3>,
                          .pairsRun = avx2::CollectWidePairs,
                          .pairVotesRun = avx2::CountWidePairVotes,
                          .voteBlocks = avx2::VoteBlocks<Avx2>,
                          .convertPairVectors = avx2::ConvertPairsByVectors<32>,
                          .validUtf8 = avx2::ValidUtf8ByLookup<Utf8Avx2>,
                          .findMisreadMark = avx2::FindMarkByVectors<Vectors256>,
                          .findSignOrMark = avx2::FindSignOrMarkByVectors<Vectors256>,
                          .decodeDigitVectors = avx2::DecodeWideDigitVectors};

constexpr const Kernel* kAllKernels[] = {&kAvx2, &kSsse3, &kSse2, &kPortable};
#else
constexpr const Kernel* kAllKernels[] = {&kPortable};
#endif

struct AvailableKernels {
  std::array<const Kernel*, std::size(kAllKernels)> kernels{};
  std::size_t count = 0;
};

const AvailableKernels& Runnable() {
  static const AvailableKernels runnable = [] {
    AvailableKernels found;
    for (const Kernel* kernel : kAllKernels) {
      if (kernel->runsHere()) found.kernels[found.count++] = kernel;
    }
    return found;
  }();
  return runnable;
}

// nullptr until the first use chooses.
std::atomic<const Kernel*> active{nullptr};

}  // namespace

std::span<const Kernel* const> AllKernels() { return kAllKernels; }

std::span<const Kernel* const> Available() {
  const AvailableKernels& runnable = Runnable();
  return {runnable.kernels.data(), runnable.count};
}

const Kernel& Active() {
  const Kernel* kernel = active.load(std::memory_order_acquire);
  if (kernel == nullptr) {
    const Kernel* expected = nullptr;
    active.compare_exchange_strong(expected, Available().front(), std::memory_order_acq_rel);
    kernel = active.load(std::memory_order_acquire);
  }
  return *kernel;
}

const Kernel& Force(const Kernel& kernel) {
  const Kernel& was = Active();
  active.store(&kernel, std::memory_order_release);
  return was;
}

const Kernel* Named(std::string_view name) {
  for (const Kernel* kernel : kAllKernels) {
    if (kernel->name == name) return kernel;
  }
  return nullptr;
}

}  // namespace kotonami::kernels
