#include "RestoreText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "EncodedWordDecoding.h"
#include "JisByteExtraction.h"
#include "PairAlignment.h"
#include "ShiftJisOutput.h"
#include "forms/Forms.h"

namespace kotonami {
namespace {

struct TextShape {
  std::size_t length;   // up to the first NUL: Text never holds one, and one ends it
  bool hasEncodedWord;  // whether stage 1 has a word to decode
};

// Both in one scan of the text: every prefix starts with "=?", so the scan
// stops only at NUL and at an "=" followed by "?".
TextShape ScanText(std::string_view text, const forms::Form& form) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (true) {
    at = form.findPrefixOrNul(bytes, at, size);
    while (at < size && bytes[at] != 0 &&
           !(bytes[at] == '=' && at + 1 < size && bytes[at + 1] == '?')) {
      ++at;
    }
    if (at == size) return {size, false};
    if (bytes[at] == 0) return {at, false};
    // A prefix: the text must not end inside it.
    if (StartsWithEncodedWord(bytes + at, size - at)) {
      const void* nul = std::memchr(bytes + at, 0, size - at);
      const std::size_t length =
          nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes) : size;
      return {length, StartsWithEncodedWord(bytes + at, length - at)};
    }
    ++at;
  }
}

// What stages 1 to 3 leave: the run in JisBuffer (sentinel and collected
// bytes, jis[0, size)) and where its first pair begins.
struct CollectedRun {
  std::size_t textLength;
  std::size_t size;
  std::size_t start;
};

// Stages 1 to 3 over the whole text. `jisFor(capacity)` gives JisBuffer, at
// least `capacity` bytes that need not be cleared.
template <typename JisFor>
CollectedRun CollectRun(std::string_view text, bool HalfWidthExclusive, JisFor jisFor) {
  const TextShape shape = ScanText(text, forms::Active());
  const std::size_t L = shape.length;
  // Each stage writes at most L + 2 bytes (text, sentinel, closing byte, NUL).
  const std::size_t capacity = std::max(BufferSize, L + 2);

  // The input itself serves as SourceBuffer: stage 1 only reads it.
  const auto* SourceBuffer = reinterpret_cast<const std::uint8_t*>(text.data());
  ExtractionState state;  // roman mode, two passes left

  // A text without encoded words decodes to itself: stage 2 then reads the
  // input, which holds no NUL, and WorkBuffer is not needed.
  std::unique_ptr<std::uint8_t[]> WorkBuffer;
  const std::uint8_t* decoded = SourceBuffer;
  std::size_t D = L;
  std::size_t decodedLength = L;  // up to the first NUL
  if (shape.hasEncodedWord) {
    WorkBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    D = DecodeEncodedWords(SourceBuffer, L, WorkBuffer.get());
    decoded = WorkBuffer.get();
    decodedLength = static_cast<std::size_t>(
        static_cast<const std::uint8_t*>(std::memchr(decoded, 0, D + 1)) - decoded);
  }

  // Stage 2 writes at most D + 2 bytes, and decoded words are shorter than
  // their text.
  std::uint8_t* jis = jisFor(std::max(BufferSize, D + 2));

  // The scan ends at D: bytes behind the decoded text would repeat the input.
  // Pair alignment counts its votes as stage 2 writes the run.
  PairVoteCounter votes;
  const std::size_t n = ExtractJisRun(decoded, D, decodedLength, HalfWidthExclusive, state, jis,
                                      votes);
  return {L, n + 1, votes.StartOfPairs()};  // size: sentinel and collected bytes
}

}  // namespace

std::string RestoreText(std::string_view text, bool HalfWidthExclusive) {
  return RestoreTextMeasured(text, HalfWidthExclusive).result;
}

MeasuredRestore RestoreTextMeasured(std::string_view text, bool HalfWidthExclusive) {
  // JisBuffer is the string handed back: stage 4 converts its pairs in
  // place and moves them to the front, so OutputBuffer needs no memory of
  // its own and the result is never copied.
  std::string JisBuffer;
  const CollectedRun run = CollectRun(text, HalfWidthExclusive, [&JisBuffer](std::size_t capacity) {
    JisBuffer.resize(capacity);
    return reinterpret_cast<std::uint8_t*>(JisBuffer.data());
  });
  auto* jis = reinterpret_cast<std::uint8_t*>(JisBuffer.data());
  JisBuffer.resize(ConvertPairs(jis, run.size, run.start, jis));
  return {std::move(JisBuffer), run.textLength};
}

std::size_t RestoreTextStreamed(std::string_view text, bool HalfWidthExclusive,
                                const std::function<void(std::string_view)>& sink,
                                std::size_t blockSize) {
  std::unique_ptr<std::uint8_t[]> JisBuffer;
  const CollectedRun run = CollectRun(text, HalfWidthExclusive, [&JisBuffer](std::size_t capacity) {
    JisBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    return JisBuffer.get();
  });

  // Stage 4 a block of pairs at a time into OutputBuffer, which stays in
  // cache however long the result: only the run is as long as the text.
  const std::size_t blockPairs = std::max<std::size_t>(1, blockSize / 2);
  const auto OutputBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(2 * blockPairs);
  for (std::size_t at = run.start; at + 1 < run.size;) {
    const std::size_t end = std::min(run.size, at + 2 * blockPairs);
    const std::size_t length = ConvertPairs(JisBuffer.get(), end, at, OutputBuffer.get());
    sink({reinterpret_cast<const char*>(OutputBuffer.get()), length});
    // A pair with a trail byte of 0x00 ends the result (an odd length).
    if (length % 2 != 0) break;
    at += length;
  }
  return run.textLength;
}

}  // namespace kotonami
