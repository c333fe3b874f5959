#include "DroppedFile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ReadableFile.h"

namespace kotonami {
namespace {

constexpr char kCr = '\x0D';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z: nothing after it is text
constexpr char kNul = '\0';
constexpr std::size_t kBlockSize = 64 * 1024;

bool EndsText(char byte) { return byte == kEndOfFile || byte == kNul; }

// Appends the text of one block to `text`: CR bytes dropped, every other byte
// kept as it is, a stretch at a time. Returns true once the text has ended at
// a 0x1A or NUL byte (the loaded text ends before its first NUL, so nothing
// after it could reach the text box).
bool AppendTextOfBlock(const char* block, std::size_t count, std::string& text) {
  const char* const end = block + count;
  const char* stretch = block;
  while (stretch != end) {
    const char* stop =
        std::find_if(stretch, end, [](char byte) { return byte == kCr || EndsText(byte); });
    text.append(stretch, stop);
    if (stop == end) break;
    if (EndsText(*stop)) return true;
    stretch = stop + 1;  // past the CR
  }
  return false;
}

}  // namespace

DroppedFile ReadDroppedFile(const std::filesystem::path& path, std::size_t limit) {
  std::optional<ReadableFile> file = ReadableFile::Open(path);
  if (!file) return {};

  DroppedFile loaded{DroppedFile::Status::Loaded, {}};
  loaded.text.reserve(std::min(file->SizeHint(), limit));
  std::vector<char> block(kBlockSize);
  // One byte past the limit tells a text that ends right there (at a 0x1A or
  // NUL) from one that goes on.
  std::size_t left = limit + 1;
  while (left > 0) {
    const std::size_t count = file->Read(block.data(), std::min(kBlockSize, left));
    if (count == 0) return loaded;
    left -= count;
    if (AppendTextOfBlock(block.data(), count, loaded.text)) return loaded;
  }
  return {DroppedFile::Status::TooLarge, {}};
}

}  // namespace kotonami
