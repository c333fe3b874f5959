// Loading the text of a file dropped on the window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kotonami {

// Reads the text of a dropped file as the window loads it: every CR dropped,
// a 0x1A byte ends the file, at most BufferSize bytes (counted after the CRs
// are dropped), up to the first NUL. Returns std::nullopt when the file cannot
// be opened as a regular file (missing, a folder, no permission, a FIFO, a
// socket or a device); opening never waits, so a drop cannot hang the window.
// An error while reading keeps the bytes read before it. The whole path is
// opened, however long.
std::optional<std::string> ReadDroppedFile(const std::filesystem::path& path);

}  // namespace kotonami
