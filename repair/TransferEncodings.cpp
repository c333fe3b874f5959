#include "TransferEncodings.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::size_t FindNonBase64(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  // The alphabet as ranges, compared as signed bytes: those of 0x80 and up
  // are negative, below every range. A letter with bit 5 set is lower case.
  auto inRange = [](__m128i x, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
  };
  auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  for (; at + 16 <= size; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i letter = inRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digit = inRange(x, '0', '9');
    // '+' 2B, '/' 2F, '=' 3D; blanks: TAB 09, LF 0A, CR 0D, space 20.
    const __m128i signs = _mm_or_si128(_mm_or_si128(is(x, '+'), is(x, '/')), is(x, '='));
    const __m128i blanks = _mm_or_si128(_mm_or_si128(is(x, ' '), is(x, '\t')),
                                        _mm_or_si128(is(x, '\r'), is(x, '\n')));
    const __m128i valid = _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(signs, blanks));
    const unsigned invalid = ~static_cast<unsigned>(_mm_movemask_epi8(valid)) & 0xFFFF;
    if (invalid != 0) return at + static_cast<std::size_t>(__builtin_ctz(invalid));
  }
#endif
  while (at < size && kBase64[static_cast<std::uint8_t>(bytes[at])] != kInvalid) ++at;
  return at;
}

void Base64Decoder::Decode(std::string_view encoded, std::string& out) {
  // Written in place: at most three bytes for each four digits, and the
  // digits carried in from the last piece.
  const std::size_t start = out.size();
  out.resize(start + (encoded.size() + 3) / 4 * 3 + 3);
  char* to = out.data() + start;
  const auto* in = reinterpret_cast<const std::uint8_t*>(encoded.data());
  const std::size_t size = encoded.size();
  for (std::size_t at = 0; at < size;) {
    // Between quanta, four digits in a row are three bytes at once: the
    // values OR'd stay below 64 only when all four are digits (blanks,
    // padding and bytes outside the alphabet are 64 and above).
    while (digits_ == 0 && at + 4 <= size) {
      const std::uint32_t a = kBase64[in[at]], b = kBase64[in[at + 1]];
      const std::uint32_t c = kBase64[in[at + 2]], d = kBase64[in[at + 3]];
      if ((a | b | c | d) >= 64) break;
      const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
      to[0] = static_cast<char>(bits >> 16);
      to[1] = static_cast<char>(bits >> 8 & 0xFF);
      to[2] = static_cast<char>(bits & 0xFF);
      to += 3;
      at += 4;
    }
    if (at == size) break;
    const std::uint8_t value = kBase64[in[at++]];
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
      const std::size_t written = out.size();
      out.resize(written + (encoded.size() + 3) / 4 * 3 + 3);
      to = out.data() + written;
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

namespace {

// DecodeQuotedPrintableLine's decoding of one line into `to`, which has
// room for the line; returns past what it wrote.
char* DecodeLine(std::string_view line, char* to) {
  std::size_t content = line.size();
  if (content > 0 && line[content - 1] == '\n') --content;
  if (content > 0 && line[content - 1] == '\r') --content;
  std::size_t end = content;
  while (end > 0 && IsBlank(line[end - 1])) --end;
  const bool soft = end > 0 && line[end - 1] == '=';
  if (soft) --end;
  const char* in = line.data();
  for (std::size_t at = 0; at < end;) {
    if (in[at] != '=') {
      // A run without "=": searched for and copied whole.
      const void* found = std::memchr(in + at, '=', end - at);
      const std::size_t equals = found == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(found) - in);
      std::memcpy(to, in + at, equals - at);
      to += equals - at;
      at = equals;
      continue;
    }
    // "=XX" after "=XX", as text past ASCII is written, in a loop of its own.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
    while (at + 2 < end && bytes[at] == '=') {
      const std::uint8_t high = kHex[bytes[at + 1]], low = kHex[bytes[at + 2]];
      if ((high | low) == kInvalid) break;  // either is not a digit: 0xFF has every bit
      *to++ = static_cast<char>(high << 4 | low);
      at += 3;
    }
    if (at < end && in[at] == '=' && (at + 2 >= end || (kHex[bytes[at + 1]] | kHex[bytes[at + 2]]) == kInvalid)) {
      *to++ = '=';  // an "=" that starts no octet stays
      ++at;
    }
  }
  if (soft) return to;
  // The line break, after the blanks before it were dropped.
  std::memcpy(to, in + content, line.size() - content);
  return to + (line.size() - content);
}

}  // namespace

void DecodeQuotedPrintableLine(std::string_view line, std::string& out) {
  // Written in place: the decoded line is never longer than the line.
  const std::size_t start = out.size();
  out.resize(start + line.size());
  const char* end = DecodeLine(line, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void DecodeQuotedPrintable(std::string_view lines, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + lines.size());
  char* to = out.data() + start;
  while (!lines.empty()) {
    const std::size_t lf = lines.find('\n');
    const std::size_t length = lf == std::string_view::npos ? lines.size() : lf + 1;
    to = DecodeLine(lines.substr(0, length), to);
    lines.remove_prefix(length);
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace kotonami::repair
