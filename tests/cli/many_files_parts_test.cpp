// The parts of a run over many files called directly: the progress line's
// text, and standard output kept in the files' order while workers race.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrderedOutput.h"
#include "Progress.h"

namespace kotonami::cli {
namespace {

using std::chrono::duration;

constexpr std::uint64_t kMB = 1 << 20;

TEST(ProgressLine, FilesBytesRateAndTimeLeft) {
  struct {
    const char* name;
    ProgressCounts counts;
    double seconds;
    std::string want;
  } cases[] = {
      {"nothing done yet", {0, 3, 0, 0}, 0, "0/3 files, 0.0/0.0 MB, 0.0 MB/s, --:-- left"},
      {"a quarter in 2 s", {1, 4, 10 * kMB, 40 * kMB}, 2,
       "1/4 files, 10.0/40.0 MB, 5.0 MB/s, 0:06 left"},
      // 61.2 s are shown as 1:02: the time left is never promised short.
      {"seconds round up", {1, 2, kMB, kMB * 622 / 10}, 1,
       "1/2 files, 1.0/62.2 MB, 1.0 MB/s, 1:02 left"},
      {"an hour and more", {1, 2, kMB, 3602 * kMB}, 1,
       "1/2 files, 1.0/3602.0 MB, 1.0 MB/s, 1:00:01 left"},
      // Standard input has no size beforehand: more done than was known.
      {"past the known total", {2, 2, 5 * kMB, 0}, 1,
       "2/2 files, 5.0/0.0 MB, 5.0 MB/s, 0:00 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLine(c.counts, duration<double>(c.seconds)), c.want) << c.name;
  }
}

// Workers take the files in increasing order, as the filter's do, and write
// each file's result in several parts after random pauses; the output is
// the results in the files' order, whatever bound each worker has to hold.
TEST(OrderedOutput, KeepsTheFilesOrderWhateverTheWorkers) {
  constexpr std::size_t kFiles = 60, kWorkers = 4;
  auto part = [](std::size_t file, int i) {
    return std::to_string(file) + "." + std::to_string(i) + std::string(file % 7 * 10, '-') + ";";
  };
  std::string want;
  for (std::size_t file = 0; file < kFiles; ++file) {
    for (int i = 0; i < static_cast<int>(file % 5); ++i) want += part(file, i);
  }
  for (const std::size_t held : {std::size_t{0}, std::size_t{50}, std::size_t{1} << 20}) {
    SCOPED_TRACE("held " + std::to_string(held));
    std::string out;
    OrderedOutput output([&out](std::string_view bytes) { out += bytes; return 0; }, kWorkers, held);
    std::atomic<std::size_t> next = 0;
    {
      std::vector<std::jthread> workers;
      for (std::size_t worker = 0; worker < kWorkers; ++worker) {
        workers.emplace_back([&, worker] {
          std::mt19937 random(static_cast<unsigned>(worker));
          for (std::size_t file; (file = next++) < kFiles;) {
            for (int i = 0; i < static_cast<int>(file % 5); ++i) {
              std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
              output.Write(file, worker, part(file, i));
            }
            output.Finish(file);
          }
        });
      }
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(output.error(), 0);
  }
}

// After a write fails nothing more is written, and the error stays.
TEST(OrderedOutput, StopsWritingAtTheFirstFailure) {
  int writes = 0;
  OrderedOutput output([&writes](std::string_view) { ++writes; return EPIPE; }, 1, 1 << 20);
  output.Write(0, 0, "a");
  output.Write(1, 0, "b");  // held: file 0 is not finished
  output.Finish(0);
  output.Finish(1);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(output.error(), EPIPE);
}

}  // namespace
}  // namespace kotonami::cli
