// Where the repair writes its UTF-8: onto the end of one string, or into a
// block of a fixed size that is handed on each time it fills, so that a long
// text passes through a buffer that stays in cache.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace kotonami::repair {

class TextOutput {
 public:
  using Sink = std::function<void(std::string_view)>;

  // Everything appended to `whole`.
  explicit TextOutput(std::string& whole)
      : buffer_(&whole), limit_(std::numeric_limits<std::size_t>::max()) {}

  // Blocks of exactly `blockSize` bytes (at least 1) to `sink`, which may cut
  // a character; Finish hands on the rest. `sink` must outlive the output.
  TextOutput(std::size_t blockSize, const Sink& sink)
      : buffer_(&block_), limit_(blockSize > 0 ? blockSize : 1), sink_(&sink) {
    block_.reserve(limit_);
  }

  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.size() <= limit_ - buffer_->size()) {
      buffer_->append(bytes);
    } else {
      Spill(bytes);
    }
  }
  void Append(char byte) { Append(std::string_view(&byte, 1)); }

  // Room for `size` bytes in all, where everything goes into one string.
  void Reserve(std::size_t size) {
    if (sink_ == nullptr) buffer_->reserve(size);
  }

  // Hands on the last block, if any is left.
  void Finish() {
    if (sink_ == nullptr || block_.empty()) return;
    (*sink_)(block_);
    block_.clear();
  }

 private:
  void Spill(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t room = limit_ - block_.size();
      const std::size_t taken = bytes.size() < room ? bytes.size() : room;
      block_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (block_.size() == limit_) {
        (*sink_)(block_);
        block_.clear();
      }
    }
  }

  std::string block_;
  std::string* buffer_;  // block_, or the caller's whole string
  std::size_t limit_;    // the block size; no limit for a whole string
  const Sink* sink_ = nullptr;
};

}  // namespace kotonami::repair
