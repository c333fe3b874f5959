// Standard error of a run over many files: messages from many workers, each
// written whole, and on a terminal a progress line below them, redrawn in
// place with a carriage return and cleared at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace kotonami::cli {

struct ProgressCounts {
  std::size_t filesDone = 0;
  std::size_t files = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytes = 0;  // of the files whose size was known beforehand
};

// "3/120 files, 10.5/64.0 MB, 42.0 MB/s, 0:01 left": MB of 2^20 bytes, as
// every size of the filter is told; the time left from the rate so far
// ("--:--" before the first file is done).
std::string ProgressLine(const ProgressCounts& counts, std::chrono::duration<double> elapsed);

class StandardError {
 public:
  // With `progress`, the line is drawn now and redrawn a few times a second.
  StandardError(bool progress, std::size_t files, std::uint64_t bytes);
  ~StandardError();
  StandardError(const StandardError&) = delete;
  StandardError& operator=(const StandardError&) = delete;

  // Writes whole lines, the progress line cleared before and drawn after.
  void Write(std::string_view lines);
  // "kotonami-cli: " + `message` as one line.
  void Complain(std::string_view message);
  // One more file done, failed or not; `bytes` counts towards the rate.
  void FileDone(std::uint64_t bytes);
  // Clears the progress line for good. Returns 0, or errno of a write to
  // standard error that failed.
  int Finish();

 private:
  void Draw();   // under the lock
  void Clear();  // under the lock
  void Put(std::string_view bytes);  // under the lock

  const bool progress_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable_any wake_;
  ProgressCounts counts_;
  std::size_t drawn_ = 0;  // the width of the line on the terminal now
  bool finished_ = false;
  int error_ = 0;
  std::jthread ticker_;  // last: started once the rest is set up
};

}  // namespace kotonami::cli
