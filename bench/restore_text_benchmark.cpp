// Times RestoreText on each kind of damaged text, at the largest size the
// window takes (32,698 bytes) and at 8 MB, beside a plain memcpy of the same
// bytes in the same run: the ratio of the two stays meaningful when the
// machine's speed drifts.
//
// Each call gets a text it has not seen: the 32,698-byte texts are the
// consecutive slices of 8 MB of the kind, taken in turn. Given the same text
// call after call, the processor's branch predictor learns it, and the
// figures come out up to twice what a user restoring a new text gets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Texts.h"
#include "RestoreText.h"
#include "kernels/Kernels.h"

namespace {

using kotonami::texts::Kind;
using kotonami::texts::kKinds;

constexpr std::size_t kWindowSize = 32698;  // BufferSize - 2
constexpr std::size_t kLargeSize = 8 << 20;

// The texts one benchmark cycles through: `size` bytes at a time, from one
// generated text of at least 8 MB.
class Texts {
 public:
  Texts(const Kind& kind, std::size_t size)
      : all_(kind.make(std::max(size, kLargeSize), kind.seed)), size_(size) {}

  std::string_view Next() {
    if (at_ + size_ > all_.size()) at_ = 0;
    const std::string_view text(all_.data() + at_, size_);
    at_ += size_;
    return text;
  }

 private:
  std::string all_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void BM_RestoreText(benchmark::State& state, const Kind* kind) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  Texts texts(*kind, size);
  std::size_t resultBytes = 0;
  for (auto _ : state) {
    std::string result = kotonami::RestoreText(texts.Next(), kind->halfWidthExclusive);
    resultBytes = result.size();
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
  state.counters["result_bytes"] = static_cast<double>(resultBytes);
}

// The floor: copying the same bytes once, into a buffer made for the call as
// RestoreText makes its own.
void BM_Memcpy(benchmark::State& state, const Kind* kind) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  Texts texts(*kind, size);
  for (auto _ : state) {
    const std::string_view text = texts.Next();
    auto copy = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(copy.get(), text.data(), size);
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

void RegisterAll() {
  for (const Kind& kind : kKinds) {
    const std::string name(kind.name);
    benchmark::RegisterBenchmark(("RestoreText/" + name).c_str(), BM_RestoreText, &kind)
        ->Arg(kWindowSize)->Arg(kLargeSize);
    benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), BM_Memcpy, &kind)
        ->Arg(kWindowSize)->Arg(kLargeSize);
  }
}

// --kernel=NAME runs the engine in that processor kernel instead of the best
// one this machine has ("portable", "sse2", "ssse3", "avx2").
bool UseKernelOfCommandLine(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--kernel=")) continue;
    const kotonami::kernels::Kernel* kernel = kotonami::kernels::Named(arg.substr(9));
    if (kernel == nullptr || !kernel->runsHere()) {
      std::fprintf(stderr, "no kernel %s on this machine\n", argv[i] + 9);
      return false;
    }
    kotonami::kernels::Force(*kernel);
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    --i;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!UseKernelOfCommandLine(argc, argv)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::AddCustomContext("kernel", std::string(kotonami::kernels::Active().name));
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
