// Times RestoreText on each kind of damaged text, at the largest size the
// window takes (32,698 bytes) and at 8 MB, beside a plain memcpy of the same
// bytes in the same run: the ratio of the two stays meaningful when the
// machine's speed drifts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "Inputs.h"
#include "RestoreText.h"

namespace {

using kotonami::bench::Kind;
using kotonami::bench::kKinds;

constexpr std::size_t kWindowSize = 32698;  // BufferSize - 2
constexpr std::size_t kLargeSize = 8 << 20;

void BM_RestoreText(benchmark::State& state, const Kind* kind) {
  const std::string text = kind->make(state.range(0), kind->seed);
  std::size_t resultBytes = 0;
  for (auto _ : state) {
    std::string result = kotonami::RestoreText(text, kind->halfWidthExclusive);
    resultBytes = result.size();
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["result_bytes"] = static_cast<double>(resultBytes);
}

// The floor: copying the same bytes once, into a buffer made for the call as
// RestoreText makes its own.
void BM_Memcpy(benchmark::State& state, const Kind* kind) {
  const std::string text = kind->make(state.range(0), kind->seed);
  for (auto _ : state) {
    auto copy = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(copy.get(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

int RegisterAll() {
  for (const Kind& kind : kKinds) {
    const std::string name(kind.name);
    benchmark::RegisterBenchmark(("RestoreText/" + name).c_str(), BM_RestoreText, &kind)
        ->Arg(kWindowSize)->Arg(kLargeSize);
    benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), BM_Memcpy, &kind)
        ->Arg(kWindowSize)->Arg(kLargeSize);
  }
  return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
