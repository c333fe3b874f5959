// The results of many files written to one output (standard output) one
// after another in the order of the files, while workers make them at the
// same time. The file whose turn it is writes straight through; a later
// file's result waits in memory, up to a bound for each worker, and past
// that its worker waits for its turn. So the output is the same whatever
// the number of workers, and each worker holds at most the bound.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::cli {

class OrderedOutput {
 public:
  // `write` writes bytes to the output and returns 0 or errno; after the
  // first failure nothing more is written.
  OrderedOutput(std::function<int(std::string_view)> write, std::size_t workers,
                std::size_t heldPerWorker);

  // Part of the result of file `index` (files count from 0, and each worker
  // takes them in increasing order), made by worker `worker`.
  void Write(std::size_t index, std::size_t worker, std::string_view bytes);
  // The end of file `index`'s result; every file is finished, failed or not.
  void Finish(std::size_t index);

  // 0, or errno of the write that failed.
  int error();

 private:
  struct Held {
    std::string bytes;
    std::size_t worker = 0;
    bool finished = false;
  };

  // Under the lock: writes the held bytes of every finished file from the
  // turn on, and moves the turn to the first file not yet finished.
  void WriteFinished();
  void WriteOut(std::string_view bytes);  // by the file whose turn it is, alone

  std::function<int(std::string_view)> write_;
  std::size_t heldPerWorker_;
  std::mutex mutex_;
  std::condition_variable turnMoved_;
  std::size_t turn_ = 0;                  // the file whose result is being written
  std::map<std::size_t, Held> held_;      // files past the turn that wrote or finished
  std::vector<std::size_t> heldBytes_;    // by worker
  std::atomic<int> error_ = 0;  // also read by the turn's writer without the lock
};

}  // namespace kotonami::cli
