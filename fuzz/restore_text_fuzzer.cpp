// Feeds any bytes to RestoreText, in both modes, checks what holds of every
// result, and compares it with the plain byte-at-a-time reference engine in
// every processor kernel this machine runs, and with the result handed over in
// blocks, its run held whole or written over itself a stretch at a time.
// In Shift_JIS mode, the votes counted without writing the run are checked
// against the reference's too. The first byte chooses the mode (its low
// bit) and the block size (the rest of it); the rest is the text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "JisByteExtraction.h"
#include "ForcedKernel.h"
#include "RestoreText.h"
#include "StreamedRestore.h"
#include "kernels/Kernels.h"
#include "reference/ReferenceEngine.h"

namespace {

// The reference's votes of the text's run in Shift_JIS mode, and the
// decoded text that the votes counted without the run read.
struct ReferenceVotes {
  std::vector<std::uint8_t> work;
  std::size_t decoded;
  std::size_t textLength;
  long vote;
};

ReferenceVotes VotesOfShiftJisRun(std::string_view text) {
  namespace reference = kotonami::reference;
  // The text ends at its first NUL, as RestoreText reads it.
  std::vector<std::uint8_t> source(text.begin(), std::find(text.begin(), text.end(), '\0'));
  const std::size_t length = source.size();
  source.push_back(0);
  ReferenceVotes votes{std::vector<std::uint8_t>(length + 2), 0, 0, 0};
  votes.decoded = reference::DecodeEncodedWords(source.data(), length, votes.work.data());
  votes.textLength = static_cast<std::size_t>(
      std::find(votes.work.begin(), votes.work.begin() + static_cast<long>(votes.decoded), 0) -
      votes.work.begin());
  std::vector<std::uint8_t> jis(votes.decoded + 2);
  const std::size_t n =
      reference::ExtractJisBytes(votes.work.data(), votes.decoded, false, jis.data());
  votes.vote = reference::Votes(jis.data(), n + 1);
  return votes;
}

[[noreturn]] void Fail(const char* what, std::string_view text, bool halfWidthExclusive) {
  std::fprintf(stderr, "%s (half-width exclusive: %d) for the %zu-byte text:\n%s\n", what,
               halfWidthExclusive, text.size(), kotonami::testing::Hex(text).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool halfWidthExclusive = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string result = kotonami::RestoreText(text, halfWidthExclusive);

  // The text ends at its first NUL; the result holds at most one byte for
  // each byte of it and the sentinel, and never a NUL.
  const std::size_t length = std::min(text.find('\0'), text.size());
  if (result.size() > length + 1) {
    Fail("result longer than the text allows", text, halfWidthExclusive);
  }
  if (result.find('\0') != std::string::npos) Fail("NUL in the result", text, halfWidthExclusive);
  if (kotonami::RestoreText(text, halfWidthExclusive) != result) {
    Fail("second call differs", text, halfWidthExclusive);
  }
  if (kotonami::reference::RestoreText(text, halfWidthExclusive) != result) {
    Fail("differs from the reference engine", text, halfWidthExclusive);
  }
  // In blocks of 1 to 128 bytes, the result ends on every kind of boundary;
  // with nothing held whole, the text runs through stage 2 twice and its
  // encoded words are decoded in windows of that many bytes, which end
  // inside every prefix, word, escape sequence and pair.
  const std::size_t blockSize = (data[0] >> 1) + 1;
  for (const kotonami::StreamLimits limits :
       {kotonami::kStreamLimits, kotonami::StreamLimits{blockSize, 0}}) {
    std::string streamed;
    const std::size_t textLength = kotonami::RestoreTextStreamedWithin(
        text, halfWidthExclusive, [&streamed](std::string_view block) { streamed += block; },
        blockSize, limits);
    if (streamed != result) Fail("differs when handed over in blocks", text, halfWidthExclusive);
    if (textLength != length) Fail("streamed text length differs", text, halfWidthExclusive);
  }
  const ReferenceVotes votes = halfWidthExclusive ? ReferenceVotes{} : VotesOfShiftJisRun(text);
  for (const kotonami::kernels::Kernel* kernel : kotonami::kernels::Available()) {
    const kotonami::testing::ForcedKernel use(*kernel);
    if (kotonami::RestoreText(text, halfWidthExclusive) != result) {
      Fail((std::string("the kernel ") + std::string(kernel->name) + " differs").c_str(), text,
           halfWidthExclusive);
    }
    if (!halfWidthExclusive &&
        kotonami::ShiftJisRunVotes(votes.work.data(), votes.decoded, votes.textLength) !=
            votes.vote) {
      Fail((std::string("votes without the run differ in the kernel ") + std::string(kernel->name))
               .c_str(),
           text, halfWidthExclusive);
    }
  }
  return 0;
}
