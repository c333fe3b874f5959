#include "DroppedFileLoad.h"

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

}  // namespace kotonami
