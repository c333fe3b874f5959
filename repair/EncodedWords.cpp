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
bool DecodeB(std::string_view digits, std::string& out) {
  out.reserve(out.size() + digits.size() / 4 * 3 + 2);
  bool badPadding = digits.size() % 4 != 0;
  std::uint32_t bits = 0;
  int held = 0;  // how many of the low bits of `bits` are not out yet
  std::size_t padsEnd = 0;  // the end of the last stretch of pads looked at
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::uint8_t value = kBase64[std::uint8_t(digits[i])];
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
      out += static_cast<char>(bits >> held);
    }
  }
  return badPadding;
}

// Appends the bytes of Q text: "_" a space, "=XX" a byte in hex, the rest as
// it stands ("=" without two hex digits too).
void DecodeQ(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
}

}  // namespace

std::optional<EncodedWord> ParseEncodedWord(std::string_view text, std::size_t at, std::size_t& read) {
  if (!text.substr(at).starts_with("=?")) return std::nullopt;
  std::size_t pos = at + 2;
  const std::size_t nameStart = pos;
  // Not past a name's longest: "=?" and megabytes of letters are no word.
  while (pos < text.size() && pos - nameStart <= kMaxCharsetName && IsTokenByte(text[pos])) ++pos;
  const std::size_t nameEnd = pos;
  read += pos - at;
  const bool named = nameEnd > nameStart && nameEnd - nameStart <= kMaxCharsetName &&
                     IsAlphanumeric(text[nameStart]);
  if (!named) return std::nullopt;
  if (pos < text.size() && text[pos] == '*') {  // RFC 2231 language
    for (++pos; pos < text.size() && pos - nameEnd <= kMaxCharsetName && IsTokenByte(text[pos]);) ++pos;
    read += pos - nameEnd;
  }
  if (pos + 3 > text.size() || text[pos] != '?' || text[pos + 2] != '?') return std::nullopt;
  const char encoding = Lower(text[pos + 1]);
  if (encoding != 'b' && encoding != 'q') return std::nullopt;
  pos += 3;

  EncodedWord word;
  for (std::size_t i = nameStart; i < nameEnd; ++i) word.charset += Lower(text[i]);
  word.q = encoding == 'q';
  word.payload = pos;
  if (encoding == 'b') {
    while (pos < text.size() && kBase64[std::uint8_t(text[pos])] != kNotDigit) ++pos;
  } else {
    while (pos < text.size() && IsQByte(text[pos])) ++pos;
  }
  read += pos - word.payload + 3;
  word.payloadLength = pos - word.payload;
  word.complete = text.substr(pos).starts_with("?=");
  // A word cut short has something to decode and ends with its line or the
  // text; "=?utf-8?B?" in quotes or code is no word.
  const bool lineEnds = pos == text.size() || text[pos] == '\r' || text[pos] == '\n' ||
                        text[pos] == ' ' || text[pos] == '\t';
  if (!word.complete && (word.payloadLength == 0 || !lineEnds)) return std::nullopt;
  word.length = pos - at + (word.complete ? 2 : 0);
  return word;
}

bool DecodePayload(std::string_view text, const EncodedWord& word, std::string& out) {
  const std::string_view payload = text.substr(word.payload, word.payloadLength);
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
