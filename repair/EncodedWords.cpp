#include "EncodedWords.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kotonami::repair {
namespace {

constexpr std::uint8_t kNotDigit = 0xFF;
constexpr std::uint8_t kPad = 0xFE;

// Base64 digit values by byte; "=" is the pad, every other byte kNotDigit.
constexpr std::array<std::uint8_t, 256> kBase64 = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotDigit);
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t value = 0; value < 64; ++value) table[std::uint8_t(digits[value])] = value;
  table['='] = kPad;
  return table;
}();

// RFC 2047 token bytes: printable ASCII but the especials and "*", which
// starts a language.
constexpr std::array<bool, 256> kTokenByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x21; c < 0x7F; ++c) table[c] = true;
  for (const char c : std::string_view("()<>@,;:\"/[]?.=*")) table[std::uint8_t(c)] = false;
  return table;
}();

bool IsTokenByte(char c) { return kTokenByte[std::uint8_t(c)]; }

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsQByte(char c) { return c > 0x20 && c < 0x7F && c != '?'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends the bytes of Base64 digits, eight bits as soon as they are in: an
// unfinished last group gives what its digits hold. A pad ends its group;
// digits after it start a new one, as some mailers join whole words.
// Returns whether the padding was bad.
// Written straight into the string, sized for the most the digits give
// and cut to what they gave.
bool DecodeB(std::string_view digits, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + digits.size() / 4 * 3 + 2);
  char* const first = out.data() + start;
  char* to = first;
  bool badPadding = digits.size() % 4 != 0;
  std::uint32_t bits = 0;
  int held = 0;  // how many of the low bits of `bits` are not out yet
  std::size_t padsEnd = 0;  // the end of the last stretch of pads looked at
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(digits.data());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Four digits from a group's start are three bytes, and leave none held.
    while (held == 0 && i + 4 <= digits.size()) {
      const std::uint8_t a = kBase64[bytes[i]], b = kBase64[bytes[i + 1]], c = kBase64[bytes[i + 2]],
                         d = kBase64[bytes[i + 3]];
      if ((a | b | c | d) >= 64) break;  // a pad or no digit: one at a time
      const std::uint32_t group = std::uint32_t{a} << 18 | std::uint32_t{b} << 12 | std::uint32_t{c} << 6 | d;
      to[0] = static_cast<char>(group >> 16);
      to[1] = static_cast<char>(group >> 8);
      to[2] = static_cast<char>(group);
      to += 3;
      bits = group & 0xFFFF;
      i += 4;
    }
    if (i == digits.size()) break;
    const std::uint8_t value = kBase64[bytes[i]];
    if (value == kPad) {
      // Each stretch of pads is looked past once: "====..." stays linear.
      if (i >= padsEnd) {
        padsEnd = std::min(digits.find_first_not_of('=', i), digits.size());
        if (padsEnd < digits.size()) badPadding = true;
      }
      bits = 0;
      held = 0;
      continue;
    }
    bits = (bits << 6 | value) & 0xFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      *to++ = static_cast<char>(bits >> held);
    }
  }
  out.resize(start + static_cast<std::size_t>(to - first));
  return badPadding;
}

// Appends the bytes of Q text: "_" a space, "=XX" a byte in hex, the rest as
// it stands ("=" without two hex digits too, but for a stray "=" at the end,
// what is left of a soft line break).
void DecodeQ(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=' && i + 1 == text.size()) {
      break;
    } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
}

// The length of a line break at `at` with the blanks of a folded line after
// it; 0 when there is none, or when the next line is blank (which ends a
// header, and so any word).
std::size_t BrokenLineLength(std::string_view text, std::size_t at) {
  std::size_t pos = at;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  if (pos == at) return 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) return 0;
  return pos - at;
}

bool InRange(char c, char low, char high) { return c >= low && c <= high; }

// The length of a terminal's control sequence at `at` (ECMA-48 CSI): ESC
// "[", parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and a final
// byte 0x40-0x7E, as "ESC [ K" that erases a line. 0 when there is none.
// Real ones are short: a few parameters at most.
std::size_t ControlSequenceLength(std::string_view text, std::size_t at) {
  constexpr std::size_t kLongest = 16;
  if (!text.substr(at).starts_with("\x1B[")) return 0;
  std::size_t pos = at + 2;
  while (pos < text.size() && pos - at < kLongest && InRange(text[pos], 0x30, 0x3F)) ++pos;
  while (pos < text.size() && pos - at < kLongest && InRange(text[pos], 0x20, 0x2F)) ++pos;
  return pos < text.size() && InRange(text[pos], 0x40, 0x7E) ? pos + 1 - at : 0;
}

// The encoded text of a damaged word without its damage: line breaks and
// control sequences dropped, and in Q text the "=" of a soft line break.
std::string WithoutDamage(std::string_view payload, bool q) {
  std::string kept;
  kept.reserve(payload.size());
  for (std::size_t i = 0; i < payload.size();) {
    if (const std::size_t broken = BrokenLineLength(payload, i)) {
      if (q && kept.ends_with('=')) kept.pop_back();
      i += broken;
    } else if (const std::size_t junk = ControlSequenceLength(payload, i)) {
      i += junk;
    } else {
      kept += payload[i++];
    }
  }
  return kept;
}

// Reads the word at `at`; with `mend`, across the damage a transport does
// (ParseEncodedWord says which), and then only a word that ends in "?=".
std::optional<EncodedWord> ParseWord(std::string_view text, std::size_t at, std::size_t& read, bool mend) {
  if (!text.substr(at).starts_with("=?")) return std::nullopt;
  EncodedWord word;
  std::size_t pos = at + 2;
  // Not past a name's longest: "=?" and megabytes of letters are no word.
  std::size_t nameLength = 0;
  char name[kMaxCharsetName + 1];  // the name in lower case, one past the longest
  bool alphanumeric = pos < text.size() && IsAlphanumeric(text[pos]);
  for (;;) {
    if (pos < text.size() && nameLength <= kMaxCharsetName && IsTokenByte(text[pos])) {
      name[nameLength++] = Lower(text[pos++]);
      continue;
    }
    const std::size_t broken = mend && nameLength > 0 ? BrokenLineLength(text, pos) : 0;
    if (broken == 0) break;
    pos += broken;
    word.lineBreak = true;
  }
  if (nameLength == 0 || nameLength > kMaxCharsetName || !alphanumeric) {
    read += pos - at;
    return std::nullopt;
  }
  word.charset.assign(name, nameLength);
  if (pos < text.size() && text[pos] == '*') {  // RFC 2231 language
    const std::size_t nameEnd = pos;
    for (++pos; pos < text.size() && pos - nameEnd <= kMaxCharsetName && IsTokenByte(text[pos]);) ++pos;
  }
  if (pos + 3 > text.size() || text[pos] != '?' || text[pos + 2] != '?') {
    read += pos - at;
    return std::nullopt;
  }
  const char encoding = Lower(text[pos + 1]);
  if (encoding != 'b' && encoding != 'q') {
    read += pos - at;
    return std::nullopt;
  }
  pos += 3;
  word.q = encoding == 'q';
  word.payload = pos;
  for (;;) {
    const char c = pos < text.size() ? text[pos] : '\0';
    if (pos < text.size() && (word.q ? IsQByte(c) : kBase64[std::uint8_t(c)] != kNotDigit)) {
      ++pos;
    } else if (const std::size_t broken = mend ? BrokenLineLength(text, pos) : 0) {
      pos += broken;
      word.lineBreak = true;
    } else if (const std::size_t junk = mend ? ControlSequenceLength(text, pos) : 0) {
      pos += junk;
      word.controlSequence = true;
    } else {
      break;
    }
  }
  read += pos - at + 2;
  word.payloadLength = pos - word.payload;
  word.complete = text.substr(pos).starts_with("?=");
  word.strayEquals = word.q && word.payloadLength > 0 && text[pos - 1] == '=';
  if (mend && !word.complete) return std::nullopt;
  // A word cut short has something to decode and ends with its line or the
  // text; "=?utf-8?B?" in quotes or code is no word.
  const bool lineEnds = pos == text.size() || text[pos] == '\r' || text[pos] == '\n' ||
                        text[pos] == ' ' || text[pos] == '\t';
  if (!word.complete && (word.payloadLength == 0 || !lineEnds)) return std::nullopt;
  word.length = pos - at + (word.complete ? 2 : 0);
  return word;
}

}  // namespace

std::optional<EncodedWord> ParseEncodedWord(std::string_view text, std::size_t at, std::size_t& read) {
  std::optional<EncodedWord> word = ParseWord(text, at, read, false);
  if (word && word->complete) return word;
  // Only what still ends in "?=" is taken for a damaged word: a word cut
  // short at its line's end stays one, and the next line stays text.
  std::optional<EncodedWord> mended = ParseWord(text, at, read, true);
  if (mended && (mended->lineBreak || mended->controlSequence)) return mended;
  return word;
}

bool DecodePayload(std::string_view text, const EncodedWord& word, std::string& out) {
  std::string_view payload = text.substr(word.payload, word.payloadLength);
  std::string mended;
  if (word.lineBreak || word.controlSequence) {
    mended = WithoutDamage(payload, word.q);
    payload = mended;
  }
  if (word.q) {
    DecodeQ(payload, out);
    return false;
  }
  return DecodeB(payload, out);
}

std::size_t SpaceBetweenWords(std::string_view text, std::size_t at) {
  std::size_t pos = at;
  int lineBreaks = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == '\t') {
      ++pos;
    } else if (c == '\r' || c == '\n') {
      if (++lineBreaks > 1) return 0;
      pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    } else {
      break;
    }
  }
  return pos - at;
}

}  // namespace kotonami::repair
