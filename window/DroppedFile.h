// Loading the text of a file dropped on the window.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kotonami {

// The most bytes of a dropped file that are read: a file whose text has not
// ended within them is refused whole rather than cut.
inline constexpr std::size_t MaxDroppedFileBytes = 16 * 1024 * 1024;

struct DroppedFile {
  enum class Status {
    Loaded,      // `text` holds the file's text
    CannotOpen,  // missing, a folder, no permission, a socket or a device
    TooLarge,    // the text goes on past the first `limit` bytes of the file
  };
  Status status = Status::CannotOpen;
  std::string text;

  friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};

// Reads the text of a dropped file as the window loads it: every CR dropped,
// a 0x1A byte ends the file, and so does the first NUL. At most `limit` bytes
// of the file are read, CRs included, so that a file of nothing but CRs costs
// no more than any other; a text that has not ended by then is TooLarge.
// Regular files and FIFOs are read; opening never waits for a FIFO's writer,
// but a read may block as long as the file gives nothing, so the window reads
// on a thread of its own. An error while reading keeps the bytes read before
// it. The whole path is opened, however long.
DroppedFile ReadDroppedFile(const std::filesystem::path& path,
                            std::size_t limit = MaxDroppedFileBytes);

}  // namespace kotonami
