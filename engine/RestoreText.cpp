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
#include "kernels/Kernels.h"

namespace kotonami {
namespace {

struct TextShape {
  std::size_t length;   // up to the first NUL: Text never holds one, and one ends it
  bool hasEncodedWord;  // whether stage 1 has a word to decode
};

// Both in one scan of the text: every prefix starts with "=?", so the scan
// stops only at NUL and at an "=" followed by "?".
TextShape ScanText(std::string_view text, const kernels::Kernel& kernel) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (true) {
    at = kernel.findPrefixOrNul(bytes, at, size);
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
  std::size_t size;
  std::size_t start;
};

// Stages 1 to 3 over the whole text. `jisFor(capacity)` gives JisBuffer, at
// least `capacity` bytes that need not be cleared.
template <typename JisFor>
CollectedRun CollectRun(std::string_view text, bool HalfWidthExclusive, JisFor jisFor) {
  const TextShape shape = ScanText(text, kernels::Active());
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
  return {n + 1, votes.StartOfPairs()};  // size: sentinel and collected bytes
}

// Stage 2's first run in the streamed restore, read as it is written:
// counts the votes, and keeps the last of the run in a buffer of two halves
// that stage 2 writes in turn, whole stretches in each, so that the second
// run can stop where what is kept begins. With less than a block to a half
// nothing is kept, and the run is written over itself in one block.
class KeptTail final : public RunReader {
 public:
  // A half holds at least what stage 2 writes between two reads.
  explicit KeptTail(std::size_t bytes)
      : half_(bytes / 4 * 2 > kRunBlockSize ? bytes / 4 * 2 : 0),
        buffer_(
            std::make_unique_for_overwrite<std::uint8_t[]>(std::max(kRunBlockSize, 2 * half_))) {}

  std::uint8_t* jis() const { return buffer_.get(); }
  std::size_t StartOfPairs() const { return votes_.StartOfPairs(); }

  std::size_t Read(std::uint8_t* jis, std::size_t from, std::size_t to) override {
    votes_.Read(jis, from, to);
    reached_ += to - from;
    if (half_ == 0) return to % 2;
    current_.to = to;
    if (to + kRunBlockSize <= halfBegin_ + half_) return to;
    // On into the other half: the one written so far is kept whole.
    previous_ = current_;
    halfBegin_ = half_ - halfBegin_;
    const std::size_t next = halfBegin_ + to % 2;  // the parity it has in the run
    current_ = {next, next, reached_};
    return next;
  }

  // The position in the run of the first byte kept: kNoStop when nothing is.
  std::size_t KeptFrom() const {
    if (half_ == 0) return PairsToShiftJis::kNoStop;
    return previous_.reached != 0 ? previous_.reached : current_.reached;
  }

  // Calls take(bytes, count) with what is kept of the run, in order.
  template <typename Take>
  void ForEachKept(Take take) const {
    if (half_ == 0) return;
    for (const Part& part : {previous_, current_}) {
      if (part.to > part.from) take(buffer_.get() + part.from, part.to - part.from);
    }
  }

 private:
  struct Part {
    std::size_t from = 0, to = 0;  // where it stands in the buffer
    std::size_t reached = 0;       // the position in the run of its first byte
  };

  const std::size_t half_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  PairVoteCounter votes_;
  std::size_t reached_ = 1;  // the position in the run of the next byte
  std::size_t halfBegin_ = 0;
  Part previous_;
  Part current_{1, 1, 1};
};

}  // namespace

std::string RestoreText(std::string_view text, bool HalfWidthExclusive) {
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
  return JisBuffer;
}

std::size_t RestoreTextStreamed(std::string_view text, bool HalfWidthExclusive,
                                const std::function<void(std::string_view)>& sink,
                                std::size_t blockSize) {
  return RestoreTextStreamedWithin(text, HalfWidthExclusive, sink, blockSize, kStreamLimits);
}

std::size_t RestoreTextStreamedWithin(std::string_view text, bool HalfWidthExclusive,
                                      const std::function<void(std::string_view)>& sink,
                                      std::size_t blockSize, StreamLimits limits) {
  const TextShape shape = ScanText(text, kernels::Active());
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

  // Half-width exclusive mode, the run held whole: stage 2 once, counting
  // the votes as it writes the run, then stage 4 over the run. In Shift_JIS
  // mode the run is never held: it is fresh memory the size of the text,
  // whose first touch a fresh process pays page by page (measured: twice
  // the filter's time on 8 MB where the system gives no huge pages), while
  // the pass that only counts the votes costs about what those faults cost
  // in huge pages.
  const std::size_t D = decoded.D;
  const std::size_t held = (decoded.WorkBuffer ? D : 0) + D + 2;
  if (HalfWidthExclusive && decodedWhole && held <= limits.heldWhole) {
    const auto jis = std::make_unique_for_overwrite<std::uint8_t[]>(D + 2);
    ExtractionState state;
    PairVoteCounter votes;
    const std::size_t n = ExtractJisRun(decodedText, HalfWidthExclusive, state, jis.get(), votes);
    PairsToShiftJis pairs(votes.StartOfPairs(), blockSize, sink);
    pairs.Read(jis.get(), 1, n + 1);
    pairs.Finish();
    return L;
  }

  // Shift_JIS mode, the text held whole: the votes counted without writing
  // the run, then stage 2 once, converting each stretch as it comes.
  if (!HalfWidthExclusive && decodedWhole) {
    const long vote = ShiftJisRunVotes(decoded.bytes, D, decoded.textLength);
    const auto jis = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBlockSize);
    PairsToShiftJis pairs(StartOfPairs(vote), blockSize, sink);
    ExtractionState state;
    ExtractJisRun(decodedText, HalfWidthExclusive, state, jis.get(), pairs);
    pairs.Finish();
    return L;
  }

  // Stage 2 twice: first for the votes of the whole run, which stage 3
  // needs before the first pair, keeping the run's last stretches; then
  // once more, only the pass that counts, as far as what was kept, for
  // stage 4 to convert each stretch and hand it on, written over itself in
  // one small block. What was kept follows.
  KeptTail tail(limits.heldWhole);
  ExtractionState voting;
  ExtractJisRun(decodedText, HalfWidthExclusive, voting, tail.jis(), tail);

  const auto jis = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBlockSize);
  jis[0] = kSentinel;
  PairsToShiftJis pairs(tail.StartOfPairs(), blockSize, sink, tail.KeptFrom());
  if (tail.KeptFrom() > 1) {
    ExtractionState converting{.mode = voting.countedFrom, .passesLeft = 1};
    ExtractJisRun(decodedText, HalfWidthExclusive, converting, jis.get(), pairs);
  }
  tail.ForEachKept([&](const std::uint8_t* bytes, std::size_t count) {
    pairs.Append(jis.get(), bytes, count);
  });
  pairs.Finish();
  return L;
}

}  // namespace kotonami
