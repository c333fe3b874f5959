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
  // JisBuffer is the string handed back: stage 4 converts its pairs in
  // place and moves them to the front, so OutputBuffer needs no memory of
  // its own and the result is never copied.
  std::string JisBuffer(capacity, '\0');
  auto* jis = reinterpret_cast<std::uint8_t*>(JisBuffer.data());
  ExtractionState state;  // roman mode, two passes left

  // A text without encoded words decodes to itself: stage 2 then reads the
  // input, which holds no NUL, and WorkBuffer is not needed.
  std::unique_ptr<std::uint8_t[]> WorkBuffer;
  const std::uint8_t* decoded = SourceBuffer;
  std::size_t D = L;
  std::size_t decodedLength = L;  // up to the first NUL
  if (FindEncodedWord(SourceBuffer, L) < L) {
    WorkBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    D = DecodeEncodedWords(SourceBuffer, L, WorkBuffer.get());
    decoded = WorkBuffer.get();
    decodedLength = static_cast<std::size_t>(
        static_cast<const std::uint8_t*>(std::memchr(decoded, 0, D + 1)) - decoded);
  }
  // The scan ends at D: bytes behind the decoded text would repeat the input.
  const std::size_t n =
      ExtractJisBytes(decoded, D, decodedLength, HalfWidthExclusive, state, jis);
  const std::size_t size = n + 1;  // sentinel and collected bytes
  const std::size_t start = AlignPairs(jis, size);

  JisBuffer.resize(ConvertPairs(jis, size, start, jis));
  return JisBuffer;
}

}  // namespace kotonami
