#include "JisByteExtraction.h"

#include <array>
#include <cstring>

namespace kotonami {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCaret = 0x5E;   // "^", first half of the caret form "^["
constexpr std::uint8_t kBracket = 0x5B; // "["
constexpr std::uint8_t kFirstTrail = 0x20;  // a trail byte is the next byte >= 0x20

enum class ByteClass : std::uint8_t { Skipped, SevenBit, Lead };

// 0x00-0x1F control, 0x20 space, 0xA0-0xDF half-width katakana: skipped.
// 0x21-0x7F: 7-bit. 0x80-0x9F and 0xE0-0xFF: Shift_JIS lead bytes.
constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x21 && b <= 0x7F) {
      table[b] = ByteClass::SevenBit;
    } else if ((b >= 0x80 && b <= 0x9F) || b >= 0xE0) {
      table[b] = ByteClass::Lead;
    } else {
      table[b] = ByteClass::Skipped;
    }
  }
  return table;
}();

struct JisEscape {
  std::uint8_t bytes[4];
  std::uint8_t length;
  Mode mode;
};

// Tried in this order; the first row that matches wins. "$@" and "(I" are
// deliberately absent.
constexpr JisEscape JisEscapes[] = {
    {{kEsc, '$', 'B'}, 3, Mode::Kanji},
    {{kEsc, '$', 'J'}, 3, Mode::Kanji},
    {{kEsc, '(', 'J'}, 3, Mode::Roman},
    {{kEsc, '(', '@'}, 3, Mode::Roman},
    {{kEsc, '(', 'B'}, 3, Mode::Roman},
    {{kCaret, kBracket, '$', 'B'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '$', 'J'}, 4, Mode::Kanji},
    {{kCaret, kBracket, '(', 'J'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', '@'}, 4, Mode::Roman},
    {{kCaret, kBracket, '(', 'B'}, 4, Mode::Roman},
};

// The row of JisEscapes that matches at work[at], all of whose bytes lie
// before end; nullptr when none does.
const JisEscape* MatchEscape(const std::uint8_t* work, std::size_t at,
                             std::size_t end) {
  if (work[at] != kEsc && work[at] != kCaret) return nullptr;
  for (const JisEscape& escape : JisEscapes) {
    if (end - at >= escape.length &&
        std::memcmp(work + at, escape.bytes, escape.length) == 0) {
      return &escape;
    }
  }
  return nullptr;
}

struct PassEnd {
  std::size_t read;   // where the pass stopped
  std::size_t write;  // next free position of jis
};

// One pass over work[0, end). A byte is examined on its own only while
// read + 1 < end: the last byte is left to the closing step.
PassEnd RunPass(const std::uint8_t* work, std::size_t end,
                bool HalfWidthExclusive, Mode& mode, std::uint8_t* jis) {
  std::size_t r = 0;
  std::size_t w = 1;
  while (r + 1 < end) {
    if (const JisEscape* escape = MatchEscape(work, r, end)) {
      mode = escape->mode;
      r += escape->length;
      continue;
    }
    const std::uint8_t byte = work[r];
    switch (kByteClass[byte]) {
      case ByteClass::Skipped:
        ++r;
        break;
      case ByteClass::SevenBit:
        if (mode == Mode::Kanji && HalfWidthExclusive) jis[w++] = byte;
        ++r;
        break;
      case ByteClass::Lead: {
        // The trail byte is the next byte >= 0x20; line breaks and other
        // control bytes between the two halves are passed over unexamined.
        std::size_t t = r + 1;
        while (t < end && work[t] < kFirstTrail) ++t;
        if (t == end) return {end, w};  // no trail byte: the lead is dropped
        if (!HalfWidthExclusive) {
          const JisCode code = SjisToJis(byte, work[t]);
          jis[w++] = code.row;
          jis[w++] = code.cell;
        }
        r = t + 1;
        break;
      }
    }
  }
  return {r, w};
}

}  // namespace

JisCode SjisToJis(std::uint8_t lead, std::uint8_t trail) {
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

std::size_t ExtractJisBytes(const std::uint8_t* work, std::size_t scanEnd,
                            bool HalfWidthExclusive, ExtractionState& state,
                            std::uint8_t* jis) {
  jis[0] = kSentinel;
  PassEnd end{0, 1};
  // A second pass runs only when the first collected nothing, and starts in
  // kanji mode: a text whose ESC bytes were lost is read as if "ESC $B"
  // stood before it.
  do {
    end = RunPass(work, scanEnd, HalfWidthExclusive, state.mode, jis);
    state.passesLeft = (end.write == 1) ? state.passesLeft - 1 : 0;
    state.mode = Mode::Kanji;
  } while (state.passesLeft != 0);

  // Closing step: the text's last byte, which no pass examined on its own,
  // is kept whatever it is. The text here ends at its first NUL.
  const void* nul = std::memchr(work, 0, scanEnd + 1);
  const std::size_t textLength =
      static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - work);
  if (textLength == end.read + 1) jis[end.write++] = work[end.read];
  jis[end.write] = 0;
  return end.write - 1;
}

}  // namespace kotonami
