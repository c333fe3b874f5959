#include "TransferEncodings.h"

#include <array>

namespace kotonami::repair {
namespace {

constexpr std::uint8_t kBlank = 64;    // a line break or blank, skipped
constexpr std::uint8_t kPadding = 65;  // "=", which ends a quantum
constexpr std::uint8_t kInvalid = 255;

// The value of each byte as a Base64 digit (0-63), or what else it is.
constexpr std::array<std::uint8_t, 256> MakeBase64Table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < digits.size(); ++i) table[static_cast<std::uint8_t>(digits[i])] = static_cast<std::uint8_t>(i);
  for (const char blank : {' ', '\t', '\r', '\n'}) table[static_cast<std::uint8_t>(blank)] = kBlank;
  table['='] = kPadding;
  return table;
}
constexpr std::array<std::uint8_t, 256> kBase64 = MakeBase64Table();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of each byte as a hexadecimal digit (0-15), or kInvalid. Lower
// case is wrong in quoted-printable, but written.
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(10 + i);
    table['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kHex = MakeHexTable();

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

TransferEncoding TransferEncodingNamed(std::string_view value) {
  while (!value.empty() && (IsBlank(value.front()) || value.front() == '\r' || value.front() == '\n')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (IsBlank(value.back()) || value.back() == '\r' || value.back() == '\n')) {
    value.remove_suffix(1);
  }
  if (value.size() > 16) return TransferEncoding::Identity;
  const std::string name = Lower(value);
  if (name == "base64") return TransferEncoding::Base64;
  if (name == "quoted-printable") return TransferEncoding::QuotedPrintable;
  return TransferEncoding::Identity;
}

bool IsBase64Line(std::string_view line) {
  for (const char c : line) {
    if (kBase64[static_cast<std::uint8_t>(c)] == kInvalid) return false;
  }
  return true;
}

void Base64Decoder::Decode(std::string_view encoded, std::string& out) {
  // Written in place: at most three bytes for each four digits, and the
  // digits carried in from the last piece.
  const std::size_t start = out.size();
  out.resize(start + (encoded.size() + 3) / 4 * 3 + 3);
  char* to = out.data() + start;
  for (const char c : encoded) {
    const std::uint8_t value = kBase64[static_cast<std::uint8_t>(c)];
    if (value < 64) {
      bits_ = bits_ << 6 | value;
      if (++digits_ < 4) continue;
      // Four digits of 6 bits are three bytes: 24 bits, high byte first.
      *to++ = static_cast<char>(bits_ >> 16);
      *to++ = static_cast<char>(bits_ >> 8 & 0xFF);
      *to++ = static_cast<char>(bits_ & 0xFF);
      bits_ = 0;
      digits_ = 0;
    } else if (value == kPadding) {
      out.resize(static_cast<std::size_t>(to - out.data()));
      Finish(out);
      const std::size_t at = out.size();
      out.resize(at + (encoded.size() + 3) / 4 * 3 + 3);
      to = out.data() + at;
    } else if (value == kInvalid) {
      ++bad_;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

void Base64Decoder::Finish(std::string& out) {
  // Two digits are 12 bits, one byte and 4 bits of padding; three are 18
  // bits, two bytes and 2 bits. A lone digit is 6 bits, no byte.
  if (digits_ == 2) out += static_cast<char>(bits_ >> 4);
  if (digits_ == 3) {
    out += static_cast<char>(bits_ >> 10);
    out += static_cast<char>(bits_ >> 2 & 0xFF);
  }
  bits_ = 0;
  digits_ = 0;
}

void DecodeQuotedPrintableLine(std::string_view line, std::string& out) {
  std::size_t content = line.size();
  if (content > 0 && line[content - 1] == '\n') --content;
  if (content > 0 && line[content - 1] == '\r') --content;
  const std::string_view lineBreak = line.substr(content);
  std::size_t end = content;
  while (end > 0 && IsBlank(line[end - 1])) --end;
  const bool soft = end > 0 && line[end - 1] == '=';
  if (soft) --end;
  // Written in place: the decoded line is never longer than the line.
  const std::size_t start = out.size();
  out.resize(start + end);
  char* to = out.data() + start;
  for (std::size_t at = 0; at < end; ++at) {
    const char c = line[at];
    if (c != '=' || at + 2 >= end) {
      *to++ = c;
      continue;
    }
    const std::uint8_t high = kHex[static_cast<std::uint8_t>(line[at + 1])];
    const std::uint8_t low = kHex[static_cast<std::uint8_t>(line[at + 2])];
    if ((high | low) == kInvalid) {  // either is not a digit: 0xFF has every bit
      *to++ = c;
      continue;
    }
    *to++ = static_cast<char>(high << 4 | low);
    at += 2;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  if (!soft) out += lineBreak;
}

}  // namespace kotonami::repair
