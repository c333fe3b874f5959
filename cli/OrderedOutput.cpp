/*
 * Puts results made in parallel into index order. Write adds to the file's entry in held_ or, at
 * its turn, passes bytes to write_; Finish marks the entry and moves turn_ on. An index without
 * its Finish would block all later ones.
 */
#include "OrderedOutput.h"

#include <utility>

namespace kotonami::cli {

OrderedOutput::OrderedOutput(std::function<int(std::string_view)> write, std::size_t workers,
                             std::size_t heldPerWorker)
    : write_(std::move(write)), heldPerWorker_(heldPerWorker), heldBytes_(workers, 0) {}

void OrderedOutput::WriteOut(std::string_view bytes) {
  if (error_ == 0 && !bytes.empty()) error_ = write_(bytes);
}

void OrderedOutput::Write(std::size_t index, std::size_t worker, std::string_view bytes) {
  std::unique_lock lock(mutex_);
  if (turn_ != index) {
    Held& held = held_[index];
    held.worker = worker;
    if (heldBytes_[worker] + bytes.size() <= heldPerWorker_) {
      held.bytes += bytes;
      heldBytes_[worker] += bytes.size();
      return;
    }
    // Ends only because workers take files in increasing order: the turn's file is never queued
    // behind a waiting one.
    turnMoved_.wait(lock, [&] { return turn_ == index; });
  }
  // The turn is this file's until it finishes, so nobody else writes now:
  // what it held goes first, and the rest is written without the lock.
  std::string earlier;
  if (const auto it = held_.find(index); it != held_.end()) {
    earlier = std::move(it->second.bytes);
    heldBytes_[worker] -= earlier.size();
    held_.erase(it);
  }
  lock.unlock();
  WriteOut(earlier);
  WriteOut(bytes);
}

void OrderedOutput::Finish(std::size_t index) {
  std::lock_guard lock(mutex_);
  // Creates the entry if nothing is held, so WriteFinished can find it.
  held_[index].finished = true;
  if (turn_ == index) WriteFinished();
}

void OrderedOutput::WriteFinished() {
  // With turn_ 3 and files 3, 4 and 6 finished, this stops at 5.
  for (auto it = held_.find(turn_); it != held_.end() && it->second.finished;
       it = held_.find(turn_)) {
    WriteOut(it->second.bytes);
    heldBytes_[it->second.worker] -= it->second.bytes.size();
    held_.erase(it);
    ++turn_;
  }
  turnMoved_.notify_all();
}

int OrderedOutput::error() { return error_; }

}  // namespace kotonami::cli
