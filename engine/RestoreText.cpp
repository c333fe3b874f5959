#include "RestoreText.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "EncodedWordDecoding.h"
#include "JisByteExtraction.h"
#include "ShiftJisOutput.h"

namespace kotonami {
namespace {

// Text never holds a NUL; one that does ends at it.
std::size_t TextLength(std::string_view text) {
  const void* nul = std::memchr(text.data(), 0, text.size());
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())
             : text.size();
}

}  // namespace

std::string RestoreText(std::string_view text, bool HalfWidthExclusive) {
  const std::size_t L = TextLength(text);
  // Each stage writes at most L + 2 bytes (text, sentinel, closing byte, NUL).
  const std::size_t capacity = std::max(BufferSize, L + 2);

  // The input itself serves as SourceBuffer: stage 1 only reads it.
  const auto* SourceBuffer = reinterpret_cast<const std::uint8_t*>(text.data());
  auto WorkBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  auto JisBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  ExtractionState state;  // roman mode, two passes left

  const std::size_t D = DecodeEncodedWords(SourceBuffer, L, WorkBuffer.get());
  // The scan ends at D: bytes behind the decoded text would repeat the input.
  const std::size_t n = ExtractJisBytes(WorkBuffer.get(), D, HalfWidthExclusive,
                                        state, JisBuffer.get());
  const std::size_t size = n + 1;  // sentinel and collected bytes
  const std::size_t start = AlignPairs(JisBuffer.get(), size);

  std::string OutputBuffer(size + 1, '\0');
  const std::size_t length =
      WriteShiftJis(JisBuffer.get(), size, start,
                    reinterpret_cast<std::uint8_t*>(OutputBuffer.data()));
  OutputBuffer.resize(length);
  return OutputBuffer;
}

}  // namespace kotonami
