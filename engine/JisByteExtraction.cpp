#include "JisByteExtraction.h"

#include <algorithm>
#include <cstring>

#include "JisText.h"
#include "kernels/Kernels.h"

namespace kotonami {
namespace {

constexpr JisCode ConvertCharacter(std::uint8_t lead, std::uint8_t trail) {
  // Folds lead bytes 0xE0-0xFF down behind 0x81-0x9F, then splits each lead
  // byte into an odd row (trail 0x40-0x9E) and the even row after it (trail
  // 0x9F-0xFC). Trail 0x7F is a hole in Shift_JIS, so the bytes above it
  // move down by one. All arithmetic wraps modulo 256.
  if (lead >= 0xA0) lead -= 0x40;
  if (trail >= 0x7F) trail -= 1;
  lead += (trail >= 0x40) ? 0x7F : 0x7E;
  trail -= 0x40;
  std::uint8_t rowAddend = 0x21;
  if (trail >= 0x5E) {
    trail -= 0x5E;
    rowAddend = 0x22;
  }
  return {static_cast<std::uint8_t>(lead * 2 + rowAddend),
          static_cast<std::uint8_t>(trail + 0x21)};
}

// Every pair of bytes converted ahead, indexed by lead * 256 + trail: one
// load per character in place of the seven steps. Shift_JIS text uses few
// lead bytes, so the part of the 128 KB that a text touches stays in cache.
struct CharacterTable {
  JisCode of[65536];
};

constexpr CharacterTable kCharacterTable = [] {
  // The row byte is a part that the lead byte gives plus a part that the
  // trail byte gives (modulo 256), and the cell byte comes from the trail
  // byte alone; so one row and one column of conversions give every pair's,
  // and building the table stays within what compilers evaluate at compile
  // time.
  constexpr std::uint8_t kLead = 0x81, kTrail = 0x40;
  const std::uint8_t baseRow = ConvertCharacter(kLead, kTrail).row;
  std::uint8_t rowOfLead[256]{};
  JisCode ofTrail[256]{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    rowOfLead[byte] = ConvertCharacter(static_cast<std::uint8_t>(byte), kTrail).row;
    ofTrail[byte] = ConvertCharacter(kLead, static_cast<std::uint8_t>(byte));
  }
  CharacterTable table{};
  for (unsigned lead = 0; lead < 256; ++lead) {
    const std::uint8_t leadPart = static_cast<std::uint8_t>(rowOfLead[lead] - baseRow);
    JisCode* line = table.of + (lead << 8);
    for (unsigned trail = 0; trail < 256; ++trail) {
      line[trail] = {static_cast<std::uint8_t>(leadPart + ofTrail[trail].row), ofTrail[trail].cell};
    }
  }
  return table;
}();

struct PassEnd {
  std::size_t read;       // where the pass stopped
  std::size_t write;      // next free position of jis
  std::size_t collected;  // how many bytes the pass collected
};

// One pass over work[0, end), writing from jis[write] on. In the text's last
// window (`last`) a byte is examined on its own only while read + 1 < end:
// the last byte is left to the closing step. In a window that more text
// follows, a byte is examined only while the longest escape sequence it may
// begin lies in the window, and a lead byte whose trail byte may lie past
// the window waits: the pass stops there, and goes on in the next window.
//
// Each turn of the loop first lets the kernel's block loop take what it can
// a block at a time (kernels/Kernels.h), then applies the rules to the byte
// where it stopped: an escape sequence, a skipped byte, a 7-bit byte, or a
// lead byte with its trail byte.
//
// Given `votes` (Shift_JIS mode only), the pass writes nothing and adds up
// there the votes of the pairs it would collect instead.
PassEnd RunPass(const std::uint8_t* work, std::size_t end, bool last, bool HalfWidthExclusive,
                Mode& mode, std::uint8_t* jis, std::size_t write, RunReader& reader,
                long* votes = nullptr) {
  const kernels::Kernel& kernel = kernels::Active();
  const std::size_t ahead = last ? 1 : kLongestEscape - 1;  // bytes after r that it needs
  std::size_t r = 0;
  std::size_t w = write;
  std::size_t read = write;  // jis[write, read) went to the reader
  std::size_t collected = 0;
  auto handOver = [&] {
    collected += w - read;
    w = reader.Read(jis, read, w);
    read = w;
  };
  auto passEnd = [&](std::size_t at) {
    handOver();
    return PassEnd{at, w, collected};
  };
  while (r + ahead < end) {
    if (w - read >= kReadChunk) {
      handOver();
      if (reader.Satisfied()) return PassEnd{r, w, collected};
    }
    // The block loops return now and then, so that the reader sees the
    // bytes while they are still in cache.
    const std::size_t chunkEnd = std::min(end, r + kReadChunk);
    r = HalfWidthExclusive ? kernel.halfWidthRun(work, r, chunkEnd, jis, w, mode)
        : votes            ? kernel.pairVotesRun(work, r, chunkEnd, *votes)
                           : kernel.pairsRun(work, r, chunkEnd, jis, w);
    if (r + ahead >= end) break;
    if (const JisEscape* escape = MatchEscape(work, r, end)) {
      mode = escape->mode;
      r += escape->length;
      continue;
    }
    switch (kByteClass[work[r]]) {
      case ByteClass::Skipped:
        ++r;
        break;
      case ByteClass::SevenBit:
        if (mode == Mode::Kanji && HalfWidthExclusive) jis[w++] = work[r];
        ++r;
        break;
      case ByteClass::Lead: {
        // The trail byte is the next byte >= 0x20; line breaks and other
        // control bytes between the two halves are passed over unexamined.
        std::size_t t = r + 1;
        while (t < end && work[t] < kFirstTrail) ++t;
        // No trail byte: the lead is dropped, or waits for the next window.
        if (t == end) return passEnd(last ? end : r);
        if (!HalfWidthExclusive) {
          const JisCode code = kCharacterTable.of[work[r] << 8 | work[t]];
          if (votes) {
            *votes += int{IsKanaRow(code.row)} - int{IsKanaRow(code.cell)};
          } else {
            jis[w] = code.row;
            jis[w + 1] = code.cell;
            w += 2;
          }
        }
        r = t + 1;
        break;
      }
    }
  }
  return passEnd(r);
}

// What a pass leaves of a window that more text follows: the bytes from
// where it stopped, at most kLongestEscape - 1 of them; more only where a
// lead byte waits for its trail byte past control bytes, which are passed
// over unexamined. The lead and the last of them then stand for them all:
// the last, so that where the text ends there the lead is still dropped
// rather than kept as the text's last byte.
struct Leftover {
  std::uint8_t bytes[kLongestEscape];
  std::size_t count;
};

Leftover LeftOf(const TextWindows::Window& window, std::size_t read) {
  Leftover left{};
  const std::size_t rest = window.size - read;
  if (rest <= kLongestEscape) {
    std::memcpy(left.bytes, window.bytes + read, rest);
    left.count = rest;
  } else {
    left.bytes[0] = window.bytes[read];
    left.bytes[1] = window.bytes[window.size - 1];
    left.count = 2;
  }
  return left;
}

// One pass over every window of the text, from the first; `window` ends as
// the last one.
PassEnd RunPassOverWindows(TextWindows& text, TextWindows::Window& window,
                           bool HalfWidthExclusive, Mode& mode, std::uint8_t* jis,
                           RunReader& reader) {
  PassEnd end{0, 1, 0};
  std::size_t collected = 0;
  while (true) {
    end = RunPass(window.bytes, window.size, window.last, HalfWidthExclusive, mode, jis, end.write,
                  reader);
    collected += end.collected;
    if (window.last || reader.Satisfied()) break;
    const Leftover left = LeftOf(window, end.read);
    window = text.Next(left.bytes, left.count);
  }
  end.collected = collected;
  return end;
}

// Reads nothing: for callers that need the run alone.
class NoReader final : public RunReader {
 public:
  std::size_t Read(std::uint8_t*, std::size_t, std::size_t to) override { return to; }
};

}  // namespace

JisCode SjisToJis(std::uint8_t lead, std::uint8_t trail) { return ConvertCharacter(lead, trail); }

long ShiftJisRunVotes(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength) {
  // Escape sequences change nothing that this mode collects, so a second
  // pass, which runs only when the first collected nothing, would collect
  // nothing either, and stop where the first did: one pass tells all.
  Mode mode = Mode::Roman;
  NoReader none;
  long vote = 0;
  std::uint8_t unused = 0;
  const PassEnd end = RunPass(work, scanEnd, true, false, mode, &unused, 0, none, &vote);
  // The closing byte follows the pairs: at position 2 * pairs + 1, odd.
  if (end.read + 1 == scanEnd && textLength == scanEnd && IsKanaRow(work[end.read])) ++vote;
  return vote;
}

std::size_t ExtractJisRun(const std::uint8_t* work, std::size_t scanEnd, std::size_t textLength,
                          bool HalfWidthExclusive, ExtractionState& state, std::uint8_t* jis,
                          RunReader& reader) {
  WholeText text(work, scanEnd, textLength);
  return ExtractJisRun(text, HalfWidthExclusive, state, jis, reader);
}

std::size_t ExtractJisRun(TextWindows& text, bool HalfWidthExclusive, ExtractionState& state,
                          std::uint8_t* jis, RunReader& reader) {
  jis[0] = kSentinel;
  PassEnd end{0, 1, 0};
  TextWindows::Window window{};
  // A second pass runs only when the first collected nothing, and starts in
  // kanji mode: a text whose ESC bytes were lost is read as if "ESC $B"
  // stood before it.
  do {
    state.countedFrom = state.mode;
    window = text.First();
    // In half-width exclusive mode only kanji mode collects, so a pass that
    // starts in roman mode and can meet no kanji escape sequence collects
    // nothing: it need not run, and the next pass reads the text in its
    // stead. (Known ahead only for a text in one window.)
    const bool collectsNothing = HalfWidthExclusive && state.mode == Mode::Roman && window.last &&
                                 !kernels::Active().hasKanjiEscape(window.bytes, window.size);
    end = collectsNothing
              ? PassEnd{0, 1, 0}
              : RunPassOverWindows(text, window, HalfWidthExclusive, state.mode, jis, reader);
    state.passesLeft = (end.collected == 0) ? state.passesLeft - 1 : 0;
    state.mode = Mode::Kanji;
  } while (state.passesLeft != 0);

  // Closing step: the text's last byte, which no pass examined on its own,
  // is kept whatever it is; a text that ends at a NUL has none.
  std::size_t w = end.write;
  std::size_t n = end.collected;
  if (!reader.Satisfied() && end.read + 1 == window.size && !text.HoldsNul()) {
    jis[w] = window.bytes[end.read];
    w = reader.Read(jis, w, w + 1);
    ++n;
  }
  jis[w] = 0;
  return n;
}

}  // namespace kotonami
