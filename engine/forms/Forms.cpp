#include "forms/Forms.h"

#include <array>
#include <atomic>

#include "forms/Blocks.h"
#include "forms/JisRunBlocks.h"
#include "forms/PairBlocks.h"
#include "forms/TextBlocks.h"

namespace kotonami::forms {
namespace {

// One form's loops: the templates of the block loop headers instantiated
// for a set of block functions. `PairsLoop` converts Shift_JIS pairs by
// blocks where the form has a loop for it, and `CountLoop` counts their
// votes without writing them; `VectorBytes` is the size of the vectors that
// stage 4 converts pairs in. Each function is compiled for the instruction
// sets of its form, with every helper inlined into it.
#define KOTONAMI_FORM_LOOPS(Loops, B, Target, PairsLoop, CountLoop, VectorBytes)                 \
  struct Loops {                                                                                  \
    Target static std::size_t FindPrefixOrNul(const std::uint8_t* text, std::size_t at,          \
                                              std::size_t size) {                                 \
      return forms::FindPrefixOrNul<B>(text, at, size);                                           \
    }                                                                                             \
    Target static bool HasKanjiEscape(const std::uint8_t* work, std::size_t end) {               \
      return forms::HasKanjiEscape<B>(work, end);                                                 \
    }                                                                                             \
    Target static std::size_t HalfWidthRun(const std::uint8_t* work, std::size_t r,              \
                                           std::size_t end, std::uint8_t* jis, std::size_t& w,    \
                                           Mode& mode) {                                          \
      return forms::HalfWidthRun<B>(work, r, end, jis, w, mode);                                  \
    }                                                                                             \
    Target static std::size_t PairsRun(const std::uint8_t* work, std::size_t r, std::size_t end, \
                                       std::uint8_t* jis, std::size_t& w) {                       \
      return forms::PairsLoop<B>(work, r, end, jis, w);                                           \
    }                                                                                             \
    Target static std::size_t PairVotesRun(const std::uint8_t* work, std::size_t r,              \
                                           std::size_t end, long& vote) {                         \
      return forms::CountLoop<B>(work, r, end, vote);                                             \
    }                                                                                             \
    Target static std::size_t VoteBlocks(const std::uint8_t* jis, std::size_t from,              \
                                         std::size_t to, long& vote) {                            \
      return forms::VoteBlocks<B>(jis, from, to, vote);                                           \
    }                                                                                             \
    Target static std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs,      \
                                                 std::uint8_t* to) {                              \
      return forms::ConvertPairsByVectors<VectorBytes>(at, pairs, to);                            \
    }                                                                                             \
  }

template <typename Loops>
constexpr Form MakeForm(std::string_view name, bool (*runsHere)()) {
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

KOTONAMI_FORM_LOOPS(PortableLoops, Portable, KOTONAMI_BASELINE, SkipToLeadByte, SkipToLeadByte,
                    16);
bool Always() { return true; }
constexpr Form kPortable = MakeForm<PortableLoops>("portable", Always);

#if defined(__SSE2__)
// SSE2 is part of x86-64 itself. The newer forms are looked up in the
// processor with the compiler's own query, which works wherever GCC and
// clang do (Linux, and Windows with mingw-w64).
#define KOTONAMI_SSSE3 [[gnu::target("ssse3,popcnt")]]
#define KOTONAMI_AVX2 [[gnu::target("avx2,ssse3,popcnt")]]

KOTONAMI_FORM_LOOPS(Sse2Loops, Sse2, KOTONAMI_BASELINE, CollectPairs, CountPairVotes, 16);
KOTONAMI_FORM_LOOPS(Ssse3Loops, Ssse3, KOTONAMI_SSSE3, CollectPairs, CountPairVotes, 16);

// The AVX2 form is the SSSE3 form whose pair conversion takes 32-byte
// vectors: the other loops gained nothing from the wider instructions.
struct Avx2Loops : Ssse3Loops {
  KOTONAMI_AVX2 static std::size_t ConvertPairVectors(const std::uint8_t* at, std::size_t pairs,
                                                      std::uint8_t* to) {
    return forms::ConvertPairsByVectors<32>(at, pairs, to);
  }
};

bool HasSsse3() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }
bool HasAvx2() { return HasSsse3() && __builtin_cpu_supports("avx2"); }

constexpr Form kSse2 = MakeForm<Sse2Loops>("sse2", Always);
constexpr Form kSsse3 = MakeForm<Ssse3Loops>("ssse3", HasSsse3);
constexpr Form kAvx2 = MakeForm<Avx2Loops>("avx2", HasAvx2);

constexpr const Form* kAllForms[] = {&kAvx2, &kSsse3, &kSse2, &kPortable};
#else
constexpr const Form* kAllForms[] = {&kPortable};
#endif

struct AvailableForms {
  std::array<const Form*, std::size(kAllForms)> forms{};
  std::size_t count = 0;
};

const AvailableForms& Runnable() {
  static const AvailableForms runnable = [] {
    AvailableForms found;
    for (const Form* form : kAllForms) {
      if (form->runsHere()) found.forms[found.count++] = form;
    }
    return found;
  }();
  return runnable;
}

// nullptr until the first use chooses.
std::atomic<const Form*> active{nullptr};

}  // namespace

std::span<const Form* const> AllForms() { return kAllForms; }

std::span<const Form* const> Available() {
  const AvailableForms& runnable = Runnable();
  return {runnable.forms.data(), runnable.count};
}

const Form& Active() {
  const Form* form = active.load(std::memory_order_acquire);
  if (form == nullptr) {
    const Form* expected = nullptr;
    active.compare_exchange_strong(expected, Available().front(), std::memory_order_acq_rel);
    form = active.load(std::memory_order_acquire);
  }
  return *form;
}

const Form& Force(const Form& form) {
  const Form& was = Active();
  active.store(&form, std::memory_order_release);
  return was;
}

const Form* Named(std::string_view name) {
  for (const Form* form : kAllForms) {
    if (form->name == name) return form;
  }
  return nullptr;
}

}  // namespace kotonami::forms
