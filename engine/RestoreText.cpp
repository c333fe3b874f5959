#include "RestoreText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "EncodedWordDecoding.h"
#include "JisByteExtraction.h"
#include "PairAlignment.h"
#include "ShiftJisOutput.h"
#include "StreamedRestore.h"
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

// Stage 1 over the whole text, into WorkBuffer of `capacity` bytes (at
// least L + 2). A text without encoded words decodes to itself: stage 2
// then reads the input, which holds no NUL, and WorkBuffer is not needed.
struct DecodedText {
  std::unique_ptr<std::uint8_t[]> WorkBuffer;
  const std::uint8_t* bytes;
  std::size_t D;
  std::size_t textLength;  // up to the first NUL
};

DecodedText DecodeWhole(const std::uint8_t* SourceBuffer, std::size_t L, bool hasEncodedWord,
                        std::size_t capacity) {
  if (!hasEncodedWord) return {nullptr, SourceBuffer, L, L};
  auto WorkBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  const std::uint8_t* decoded = WorkBuffer.get();
  const std::size_t D = DecodeEncodedWords(SourceBuffer, L, WorkBuffer.get());
  const auto textLength = static_cast<std::size_t>(
      static_cast<const std::uint8_t*>(std::memchr(decoded, 0, D + 1)) - decoded);
  return {std::move(WorkBuffer), decoded, D, textLength};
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
  const DecodedText decoded = DecodeWhole(SourceBuffer, L, shape.hasEncodedWord, capacity);

  // Stage 2 writes at most D + 2 bytes, and decoded words are shorter than
  // their text.
  std::uint8_t* jis = jisFor(std::max(BufferSize, decoded.D + 2));

  // The scan ends at D: bytes behind the decoded text would repeat the input.
  // Pair alignment counts its votes as stage 2 writes the run.
  PairVoteCounter votes;
  const std::size_t n = ExtractJisRun(decoded.bytes, decoded.D, decoded.textLength,
                                      HalfWidthExclusive, state, jis, votes);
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
  return RestoreTextStreamedWithin(text, HalfWidthExclusive, sink, blockSize, kStreamLimits);
}

std::size_t RestoreTextStreamedWithin(std::string_view text, bool HalfWidthExclusive,
                                      const std::function<void(std::string_view)>& sink,
                                      std::size_t blockSize, StreamLimits limits) {
  const TextShape shape = ScanText(text, forms::Active());
  const std::size_t L = shape.length;
  const auto* SourceBuffer = reinterpret_cast<const std::uint8_t*>(text.data());

  // Stage 1 whole into WorkBuffer when it may be held, else a window at a
  // time.
  const bool decodedWhole = !shape.hasEncodedWord || L + 2 <= limits.heldWhole;
  const DecodedText decoded = DecodeWhole(SourceBuffer, L, shape.hasEncodedWord && decodedWhole,
                                          L + 2);
  std::optional<DecodedWindows> windows;
  std::optional<WholeText> whole;
  TextWindows& decodedText =
      decodedWhole ? static_cast<TextWindows&>(whole.emplace(decoded.bytes, decoded.D,
                                                              decoded.textLength))
                   : windows.emplace(SourceBuffer, L, limits.window);

  // The run held whole: stage 2 once, counting the votes as it writes the
  // run, then stage 4 over the run.
  const std::size_t D = decoded.D;
  const std::size_t held = (decoded.WorkBuffer ? D : 0) + D + 2;
  if (decodedWhole && held <= limits.heldWhole) {
    const auto jis = std::make_unique_for_overwrite<std::uint8_t[]>(D + 2);
    ExtractionState state;
    PairVoteCounter votes;
    const std::size_t n = ExtractJisRun(decodedText, HalfWidthExclusive, state, jis.get(), votes);
    PairsToShiftJis pairs(votes.StartOfPairs(), blockSize, sink);
    pairs.Read(jis.get(), 1, n + 1);
    pairs.Finish();
    return L;
  }

  // Stage 2 twice, into one small block that each stretch of the run is
  // written over: first for the votes of the whole run, which stage 3 needs
  // before the first pair, then once more, only the pass that counts, for
  // stage 4 to convert each stretch and hand it on.
  const auto jis = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBlockSize);
  ExtractionState voting;
  PairVoteCounter votes(/*reusesBlock=*/true);
  ExtractJisRun(decodedText, HalfWidthExclusive, voting, jis.get(), votes);

  ExtractionState converting{.mode = voting.countedFrom, .passesLeft = 1};
  PairsToShiftJis pairs(votes.StartOfPairs(), blockSize, sink);
  ExtractJisRun(decodedText, HalfWidthExclusive, converting, jis.get(), pairs);
  pairs.Finish();
  return L;
}

}  // namespace kotonami
