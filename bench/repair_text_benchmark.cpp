// Times RepairText on a mailbox-like text (UTF-8, mostly ASCII, a damaged
// header or body every few kilobytes), on a mailbox of MIME messages (bodies
// in Base64 and quoted-printable, five charsets), on each kind of damaged
// text and on clean Japanese and European prose in UTF-8, at 8 MB, beside a
// plain memcpy of the same bytes in the same run; and RepairTextStreamed, as
// the filter runs it, its blocks and notes dropped, on the same texts; and the streamed repair
// on hostile shapes (openings of runs repeated in each form, long words and
// names) at 1, 4 and 16 MB, whose time must grow with the size and no
// faster.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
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

// Clean UTF-8, as most mail is: lines of Japanese (kana and kanji, three
// bytes each) between lines of ASCII and of accented Latin. No damage: the
// repair must prove each stretch clean at block speed and copy it whole.
std::string CleanUtf8(std::size_t size) {
  static constexpr std::string_view kLines[] = {
      "Subject: Re: meeting notes for the next release\n",
      "来週の打ち合わせの資料を送ります。ご確認ください。\n",
      "Grüße aus Köln, à bientôt, São Paulo, café.\n",
      "> 了解しました。日程は後ほど調整させていただきます。\n",
      "The build passes on every machine we have; see the attached log.\n",
  };
  std::string text;
  text.reserve(size + 128);
  for (std::size_t i = 0; text.size() < size; ++i) text += kLines[i % std::size(kLines)];
  text.resize(size);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

// RepairText, or RepairTextStreamed as the filter runs it without notes,
// on `text` for each iteration.
void RepairEachTime(benchmark::State& state, const std::string& text, bool streamed) {
  std::size_t written = 0;
  for (auto _ : state) {
    if (streamed) {
      kotonami::repair::RepairTextStreamed(
          text, [&written](std::string_view block) { written += block.size(); }, {});
    } else {
      kotonami::repair::Repaired repaired = kotonami::repair::RepairText(text);
      written += repaired.text.size();
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RepairCleanUtf8(benchmark::State& state, bool streamed) {
  RepairEachTime(state, CleanUtf8(kSize), streamed);
}

// Clean prose in UTF-8, 8 MB, with the signs a misreading's marks share
// (…, “”, ——, full-width forms): Japanese, where the repair's test of each
// block finds kana and kanji, and European, where it finds accents.
std::string CleanProse(const char* const* sentences, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; text.size() < kSize; ++i) text += sentences[i % count];
  return text;
}

constexpr const char* kJapanese[] = {
    "このプログラムは、カーネル時刻の不連続な変化を待つ。\n",
    "「目覚まし時刻」を設定してから、サスペンドモードに入る…… ",
    "ファイル名（テスト）を指定する場合は、オプション -f を使う。\n",
    "“引用” ※注意 ―― 一分以内に時刻の leap がなかったら、終了する。\n",
};
constexpr const char* kEuropean[] = {
    "Grüß Gott, „Zitat“ — die Größe der Datei wird in Bytes angegeben.\n",
    "Le café « crème » coûte 3 € ; l’été dernier, c’était différent…\n",
    "¿Qué opción usa? São Paulo, Ærø, naïve œuvre™.\n",
};

void BM_RepairClean(benchmark::State& state, const char* const* sentences, std::size_t count, bool streamed) {
  RepairEachTime(state, CleanProse(sentences, count), streamed);
}

// Text that looks damaged all through: a head once, then a unit repeated.
struct Hostile {
  const char* name;
  const char* head;
  const char* unit;
};
constexpr Hostile kHostile[] = {
    {"caret-katakana", "", "^[(I"},     {"caret-katakana-1", "", "^[(I1"},
    {"caret-kanji-then-katakana", "^[$B", "^[(I"},
    {"question-kanji", "", "?$B"},      {"question-kanji-x", "", "?$Bx"},
    {"lost-kanji", "", "$B"},           {"caret-kanji", "", "^[$B"},
    {"esc-kanji", "", "\x1B$B"},        {"esc-katakana", "", "\x1B(I"},
    {"one-word", "=?utf-8?B?", "44GC"}, {"charset-name", "=?", "abcd"},
    {"small-words", "", "=?utf-8?B?44GC?= "}, {"unknown-charsets", "", "=?x-none?B?YQ==?= "},
};

void BM_RepairHostile(benchmark::State& state, const Hostile* shape) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  std::string text = shape->head;
  while (text.size() < size) text += shape->unit;
  std::size_t written = 0;
  for (auto _ : state) {
    kotonami::repair::RepairTextStreamed(
        text, [&written](std::string_view block) { written += block.size(); }, {});
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

int RegisterAll() {
  for (const Kind& kind : kKinds) {
    const std::string name(kind.name);
    benchmark::RegisterBenchmark(("BM_RepairText/" + name).c_str(), BM_RepairText, &kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_RepairTextStreamed/" + name).c_str(), BM_RepairTextStreamed, &kind)
        ->Unit(benchmark::kMillisecond);
    if (name == "mailbox" || name == "mime-mailbox") {
      benchmark::RegisterBenchmark(("BM_Memcpy/" + name).c_str(), BM_Memcpy, &kind)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("BM_RepairText/clean-utf8", BM_RepairCleanUtf8, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RepairTextStreamed/clean-utf8", BM_RepairCleanUtf8, true)
      ->Unit(benchmark::kMillisecond);
  for (const bool streamed : {false, true}) {
    const std::string name = streamed ? "BM_RepairTextStreamed/" : "BM_RepairText/";
    benchmark::RegisterBenchmark((name + "clean-japanese-utf8").c_str(), BM_RepairClean, kJapanese,
                                 std::size(kJapanese), streamed)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "clean-european-utf8").c_str(), BM_RepairClean, kEuropean,
                                 std::size(kEuropean), streamed)
        ->Unit(benchmark::kMillisecond);
  }
  for (const Hostile& shape : kHostile) {
    benchmark::RegisterBenchmark((std::string("BM_RepairHostile/") + shape.name).c_str(), BM_RepairHostile,
                                 &shape)
        ->Arg(1)
        ->Arg(4)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
