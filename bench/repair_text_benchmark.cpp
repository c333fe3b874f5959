// Times RepairText on a mailbox-like text (UTF-8, mostly ASCII, a damaged
// header or body every few kilobytes) and on each kind of damaged text, at
// 8 MB, beside a plain memcpy of the same bytes in the same run; and
// RepairTextStreamed, as the filter runs it, its blocks and notes dropped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "Repair.h"
#include "Texts.h"

namespace {

using kotonami::texts::Kind;
using kotonami::texts::kKinds;

constexpr std::size_t kSize = 8 << 20;

void BM_RepairText(benchmark::State& state, const Kind* kind) {
  const std::string text = kind->make(kSize, kind->seed);
  std::size_t notes = 0;
  for (auto _ : state) {
    kotonami::repair::Repaired repaired = kotonami::repair::RepairText(text);
    notes = repaired.notes.size();
    benchmark::DoNotOptimize(repaired.text.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["notes"] = static_cast<double>(notes);
}

void BM_RepairTextStreamed(benchmark::State& state, const Kind* kind) {
  const std::string text = kind->make(kSize, kind->seed);
  std::size_t written = 0;
  for (auto _ : state) {
    kotonami::repair::RepairTextStreamed(
        text, [&written](std::string_view block) { written += block.size(); }, {});
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// The floor: the same bytes copied once into a buffer made for the call.
void BM_Memcpy(benchmark::State& state, const Kind* kind) {
  const std::string text = kind->make(kSize, kind->seed);
  for (auto _ : state) {
    auto copy = std::make_unique_for_overwrite<char[]>(kSize);
    std::memcpy(copy.get(), text.data(), kSize);
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

int RegisterAll() {
  for (const Kind& kind : kKinds) {
    const std::string name(kind.name);
    benchmark::RegisterBenchmark(("BM_RepairText/" + name).c_str(), BM_RepairText, &kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_RepairTextStreamed/" + name).c_str(), BM_RepairTextStreamed, &kind)
        ->Unit(benchmark::kMillisecond);
    if (name == "mailbox") {
      benchmark::RegisterBenchmark(("BM_Memcpy/" + name).c_str(), BM_Memcpy, &kind)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}
const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
