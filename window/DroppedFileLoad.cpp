#include "DroppedFileLoad.h"

#include <stdexcept>
#include <thread>
#include <utility>

namespace kotonami {

DroppedFileLoad::DroppedFileLoad(const std::filesystem::path& path, Reader reader,
                                 Finishing finished) {
  std::packaged_task<DroppedFile()> task(
      [path, reader = std::move(reader)] { return reader(path); });
  result_ = task.get_future();
  // Detached: nothing may wait for a read that never returns, not even the
  // end of the program. The thread owns the task and the state it fills in.
  std::thread([task = std::move(task), finished = std::move(finished)]() mutable {
    task();
    if (finished) finished();
  }).detach();
}

bool DroppedFileLoad::Finished(std::chrono::milliseconds wait) const {
  return result_.wait_for(wait) == std::future_status::ready;
}

DroppedFile DroppedFileLoad::Take() { return result_.get(); }

std::optional<DroppedFile> DroppedFileLoad::TakeIfRead() noexcept {
  try {
    return Take();
  } catch (...) {
    return std::nullopt;
  }
}

void HandOver(const std::optional<DroppedFile>& result,
              const std::function<void(std::string_view text)>& show,
              const std::function<void()>& refuse) {
  try {
    if (!result) throw std::runtime_error("reading failed");
    switch (result->status) {
      case DroppedFile::Status::Loaded:
        show(result->text);
        break;
      case DroppedFile::Status::CannotOpen:
        break;
      case DroppedFile::Status::TooLarge:
        refuse();
        break;
    }
  } catch (...) {
    show({});
  }
}

}  // namespace kotonami
