#include "kernels/Kernels.h"

#include <array>
#include <atomic>

#include "kernels/Blocks.h"
#include "kernels/JisRunBlocks.h"
#include "kernels/PairBlocks.h"
#include "kernels/TextBlocks.h"

namespace kotonami::kernels {
namespace {

// One kernel's loops: the templates of the block loop headers instantiated
// for a set of block functions. `PairsLoop` converts Shift_JIS pairs by
// blocks where the kernel has a loop for it, and `CountLoop` counts their
// votes without writing them; `VectorBytes` is the size of the vectors that
// stage 4 converts pairs in. Each function is compiled for the instruction
// sets of its kernel, with every helper inlined into it.
#define KOTONAMI_KERNEL_LOOPS(Loops, B, Target, PairsLoop, CountLoop, VectorBytes)                 \
  struct Loops {                                                                                   \
    Target static std::size_t FindPrefixOrNul(const std::uint8_t* text, std::size_t at,            \
                                              std::size_t size) {                                  \
      return kernels::FindPrefixOrNul<B>(text, at, size);                                          \
    }                                                                                              \
    Target static bool HasKanjiEscape(const std::uint8_t* work, std::size_t end) {                 \
      return kernels::HasKanjiEscape<B>(work, end);                                                \
    }                                                                                              \
    Target static std::size_t HalfWidthRun(const std::uint8_t* work, std::size_t r,                \
                                           std::size_t end, std::uint8_t* jis, std::size_t& w,     \
                                           Mode& mode) {                                           \
      return kernels::HalfWidthRun<B>(work, r, end, jis, w, mode);                                 \
    }                                                                                              \
    Target static std::size_t PairsRun(const std::uint8_t* work, std::size_t r, std::size_t end,   \
                                       std::uint8_t* jis, std::size_t& w) {                        \
      return kernels::PairsLoop<B>(work, r, end, jis, w);                                          \
    }                                                                                              \
    Target static std::size_t PairVotesRun(const std::uint8_t* work, std::size_t r,                \
                                           std::size_t end, long& vote) {                          \
      return kernels::CountLoop<B>(work, r, end, vote);                                            \
    }                                                                                              \
    Target static std::size_t VoteBlocks(const std::uint8_t* jis, std::size_t from,                \
                                         std::size_t to, long& vote) {                             \
      return kernels::VoteBlocks<B>(jis, from, to, vote);                                          \
    }                                                                                              \
    Target static std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs,        \
                                                 std::uint8_t* to) {                               \
      return kernels::ConvertPairsByVectors<VectorBytes>(at, pairs, to);                           \
    }                                                                                              \
  }

template <typename Loops>
constexpr Kernel MakeKernel(std::string_view name, bool (*runsHere)()) {
  return {name,
          runsHere,
          Loops::FindPrefixOrNul,
          Loops::HasKanjiEscape,
          Loops::HalfWidthRun,
          Loops::PairsRun,
          Loops::PairVotesRun,
          Loops::VoteBlocks,
          Loops::ConvertPairVectors};
}

#define KOTONAMI_BASELINE

KOTONAMI_KERNEL_LOOPS(PortableLoops, Portable, KOTONAMI_BASELINE, SkipToLeadByte, SkipToLeadByte,
                    16);
bool Always() { return true; }
constexpr Kernel kPortable = MakeKernel<PortableLoops>("portable", Always);

#if defined(__SSE2__)
// SSE2 is part of x86-64 itself. The newer kernels are looked up in the
// processor with the compiler's own query, which works wherever GCC and
// clang do (Linux, and Windows with mingw-w64).
#define KOTONAMI_SSSE3 [[gnu::target("ssse3,popcnt")]]
#define KOTONAMI_AVX2 [[gnu::target("avx2,ssse3,popcnt")]]

KOTONAMI_KERNEL_LOOPS(Sse2Loops, Sse2, KOTONAMI_BASELINE, CollectPairs, CountPairVotes, 16);
KOTONAMI_KERNEL_LOOPS(Ssse3Loops, Ssse3, KOTONAMI_SSSE3, CollectPairs, CountPairVotes, 16);

// The AVX2 kernel is the SSSE3 kernel whose pair conversion takes 32-byte
// vectors: the other loops gained nothing from the wider instructions.
struct Avx2Loops : Ssse3Loops {
  KOTONAMI_AVX2 static std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs,
                                                      std::uint8_t* to) {
    return kernels::ConvertPairsByVectors<32>(at, pairs, to);
  }
};

bool HasSsse3() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }
bool HasAvx2() { return HasSsse3() && __builtin_cpu_supports("avx2"); }

constexpr Kernel kSse2 = MakeKernel<Sse2Loops>("sse2", Always);
constexpr Kernel kSsse3 = MakeKernel<Ssse3Loops>("ssse3", HasSsse3);
constexpr Kernel kAvx2 = MakeKernel<Avx2Loops>("avx2", HasAvx2);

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
