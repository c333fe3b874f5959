// The restore engine written the plain way, one byte at a time, for testing
// only: the shipped engine takes blocks of sixteen or sixty-four bytes where
// it can, and the differential tests and the fuzzer check that it agrees with
// this byte for byte, in every processor kernel.
// Nothing here is fast or clever on purpose; keep it that way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::reference {

// --- Stage 1: encoded-word decoding ---------------------------------------

inline bool StartsWithPrefix(const std::uint8_t* at, std::size_t available) {
  return available >= 16 && (std::memcmp(at, "=?ISO-2022-JP?B?", 16) == 0 ||
                             std::memcmp(at, "=?iso-2022-jp?B?", 16) == 0);
}

// The digit's value, 0 for the pad "=", -1 for a byte the word skips.
inline int DigitValue(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return byte - 'A';
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 26;
  if (byte >= '0' && byte <= '9') return byte - '0' + 52;
  if (byte == '+') return 62;
  if (byte == '/') return 63;
  if (byte == '=') return 0;
  return -1;
}

inline std::size_t DecodeEncodedWords(const std::uint8_t* source, std::size_t len,
                                      std::uint8_t* work) {
  std::size_t r = 0, o = 0;
  while (r < len) {
    if (!StartsWithPrefix(source + r, len - r)) {
      work[o++] = source[r++];
      continue;
    }
    r += 16;
    unsigned group = 0;
    while (r < len) {
      if (source[r] == '?' && r + 1 < len && source[r + 1] == '=') {
        r += 2;
        break;
      }
      const int v = DigitValue(source[r++]);
      if (v < 0) continue;
      switch (group) {
        case 0: work[o] = static_cast<std::uint8_t>(v << 2); break;
        case 1: work[o++] |= v >> 4; work[o] = static_cast<std::uint8_t>(v << 4); break;
        case 2: work[o++] |= v >> 2; work[o] = static_cast<std::uint8_t>(v << 6); break;
        default: work[o++] |= v; break;
      }
      group = (group + 1) % 4;
    }
  }
  work[o] = 0;
  return o;
}

// --- Stage 2: JIS byte extraction -----------------------------------------

inline void SjisToJis(std::uint8_t lead, std::uint8_t trail, std::uint8_t& row,
                      std::uint8_t& cell) {
  if (lead >= 0xA0) lead -= 0x40;
  if (trail >= 0x7F) trail -= 1;
  lead += (trail >= 0x40) ? 0x7F : 0x7E;
  trail -= 0x40;
  std::uint8_t addend = 0x21;
  if (trail >= 0x5E) {
    trail -= 0x5E;
    addend = 0x22;
  }
  row = static_cast<std::uint8_t>(lead * 2 + addend);
  cell = static_cast<std::uint8_t>(trail + 0x21);
}

// The length of the escape sequence at work[at] and whether it enters kanji
// mode; 0 when none of the ten matches within end.
inline std::size_t EscapeAt(const std::uint8_t* work, std::size_t at, std::size_t end,
                            bool& kanji) {
  static const char* const kSequences[] = {"\x1B$B",  "\x1B$J",  "\x1B(J",  "\x1B(@",
                                           "\x1B(B",  "^[$B",    "^[$J",    "^[(J",
                                           "^[(@",    "^[(B"};
  for (const char* sequence : kSequences) {
    const std::size_t length = std::strlen(sequence);
    if (end - at >= length && std::memcmp(work + at, sequence, length) == 0) {
      kanji = sequence[length - 2] == '$';
      return length;
    }
  }
  return 0;
}

// Returns the number of collected bytes; jis as ExtractJisBytes leaves it.
inline std::size_t ExtractJisBytes(const std::uint8_t* work, std::size_t end,
                                   bool halfWidthExclusive, std::uint8_t* jis) {
  jis[0] = 0x24;
  bool kanji = false;
  int passesLeft = 2;
  std::size_t r = 0, w = 1;
  do {
    r = 0;
    w = 1;
    while (r + 1 < end) {
      const std::uint8_t b = work[r];
      if (const std::size_t length = EscapeAt(work, r, end, kanji)) {
        r += length;
      } else if (b <= 0x20 || (b >= 0xA0 && b <= 0xDF)) {
        ++r;
      } else if (b <= 0x7F) {
        if (kanji && halfWidthExclusive) jis[w++] = b;
        ++r;
      } else {
        std::size_t t = r + 1;
        while (t < end && work[t] < 0x20) ++t;
        if (t == end) {
          r = end;
          break;
        }
        if (!halfWidthExclusive) {
          SjisToJis(b, work[t], jis[w], jis[w + 1]);
          w += 2;
        }
        r = t + 1;
      }
    }
    passesLeft = (w == 1) ? passesLeft - 1 : 0;
    kanji = true;
  } while (passesLeft != 0);
  std::size_t textLength = 0;
  while (work[textLength] != 0) ++textLength;
  if (textLength == r + 1) jis[w++] = work[r];
  jis[w] = 0;
  return w - 1;
}

// --- Stages 3 and 4: pair alignment and Shift_JIS output ------------------

inline long Votes(const std::uint8_t* jis, std::size_t size) {
  long vote = 0;
  for (std::size_t k = 1; k < size; ++k) {
    if (jis[k] == 0x24 || jis[k] == 0x25) vote += (k % 2 == 1) ? 1 : -1;
  }
  return vote;
}

inline std::size_t AlignPairs(const std::uint8_t* jis, std::size_t size) {
  return Votes(jis, size) >= 0 ? 1 : 0;
}

inline void JisToSjis(std::uint8_t row, std::uint8_t cell, std::uint8_t& lead,
                      std::uint8_t& trail) {
  std::uint8_t a = static_cast<std::uint8_t>((row & 0x7F) - 0x21);
  std::uint8_t b = static_cast<std::uint8_t>(cell - 0x21);
  if (a & 1) b += 0x5E;
  a >>= 1;
  if (b >= 0x3F) b += 1;
  if (a >= 0x1F) a += 0x40;
  lead = static_cast<std::uint8_t>(a + 0x81);
  trail = static_cast<std::uint8_t>(b + 0x40);
}

// Converts in place, taking the run's end again from its NUL before each
// pair, and copies the pairs to out; returns the length before out's NUL.
inline std::size_t WriteShiftJis(std::uint8_t* jis, std::size_t size, std::size_t start,
                                 std::uint8_t* out) {
  std::size_t o = 0;
  for (std::size_t k = start; k + 1 < size; k += 2) {
    JisToSjis(jis[k], jis[k + 1], jis[k], jis[k + 1]);
    out[o++] = jis[k];
    out[o++] = jis[k + 1];
    if (jis[k + 1] == 0) size = k + 1;
  }
  out[o] = 0;
  return std::strlen(reinterpret_cast<const char*>(out));
}

// --- The whole pipeline, over four buffers of the text's size -------------

inline std::string RestoreText(std::string_view text, bool halfWidthExclusive) {
  const std::size_t length = std::find(text.begin(), text.end(), '\0') - text.begin();
  const std::size_t capacity = length + 2;
  std::vector<std::uint8_t> source(text.begin(), text.begin() + length);
  source.push_back(0);
  std::vector<std::uint8_t> work(capacity), jis(capacity), out(capacity);
  const std::size_t d = DecodeEncodedWords(source.data(), length, work.data());
  const std::size_t n = ExtractJisBytes(work.data(), d, halfWidthExclusive, jis.data());
  const std::size_t start = AlignPairs(jis.data(), n + 1);
  const std::size_t size = WriteShiftJis(jis.data(), n + 1, start, out.data());
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

}  // namespace kotonami::reference
