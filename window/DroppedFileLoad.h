// A dropped file read on a thread of its own, so that a read that blocks (a
// stalled network mount, a FIFO whose writer sends nothing) never holds up
// the window. The window is told when the result is there; it can also give
// up on the load at any time, and then never sees its result.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string_view>

#include "DroppedFile.h"

namespace kotonami {

class DroppedFileLoad {
 public:
  using Reader = std::function<DroppedFile(const std::filesystem::path&)>;
  // Called on the load's thread once the result is there, also for a load
  // given up on: it must not touch the window, only tell it (post to it).
  using Finishing = std::function<void()>;

  // Starts reading `path` with `reader` at once.
  DroppedFileLoad(const std::filesystem::path& path, Reader reader,
                  Finishing finished = nullptr);

  // Gives up on a load still running: its thread ends when the read returns,
  // whenever that is, and its result goes with it.
  ~DroppedFileLoad() = default;
  DroppedFileLoad(DroppedFileLoad&&) = default;
  DroppedFileLoad& operator=(DroppedFileLoad&&) = default;

  // Whether the result is there, waiting at most `wait` for it.
  bool Finished(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;

  // The result of a finished load; an exception of the reader is thrown here.
  DroppedFile Take();
  // The result of a finished load, or nothing where the reader failed.
  std::optional<DroppedFile> TakeIfRead() noexcept;

 private:
  std::future<DroppedFile> result_;
};

// Puts a finished load's result where it belongs: `show` gets the text of a
// file read, `refuse` is called for a file past the limit, and a file that
// could not be opened changes nothing. Where the read failed (no result) or
// either call throws, `show` gets an empty text: the box is left empty rather
// than holding part of a file.
void HandOver(const std::optional<DroppedFile>& result,
              const std::function<void(std::string_view text)>& show,
              const std::function<void()>& refuse);

}  // namespace kotonami
