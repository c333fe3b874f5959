/*
 * Converts one stretch of code page 932 per call and keeps nothing between calls, so the caller
 * must carry over the bytes beyond the returned count.
 */
#include "Cp932ToUtf8.h"

#include "Charsets.h"
#include "Converter.h"
#include "TextOutput.h"

namespace kotonami::cli {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::size_t Cp932ToUtf8Part(std::string_view cp932, bool more,
                            const std::function<void(std::string_view)>& sink) {
  const repair::Converter converter = repair::OpenCharset(repair::Charset::Cp932);
  repair::TextOutput out(kChunk, sink);
  const auto unseen = [](std::size_t) {};  // each bad byte shows as U+FFFD
  std::size_t taken = cp932.size();
  if (more) {
    // For 0x41 0x81 this gives 1: the caller keeps 0x81 and offers it again before the next part.
    taken = converter.AppendCharacters(cp932, out, unseen);
  } else {
    converter.Append(cp932, out, unseen);
  }
  out.Finish();
  return taken;
}

}  // namespace kotonami::cli
