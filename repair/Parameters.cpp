/*
 * Splits the text after a field's first ";" into attribute and value pairs, then joins those
 * written in the charset'language'bytes form into raw bytes. ReadParameters walks the value once
 * with a single position that the skipping and quoting helpers advance, and ReadAttribute sorts
 * each name's trailing stars and digits into flags. JoinExtendedParameters works on that list in
 * its original order, since it tells sections that belong together by their being neighbours. The
 * bytes it gives are still in the named charset; nothing here converts them.
 */
#include "Parameters.h"

#include <array>

namespace kotonami::repair {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of an RFC 2045 token: printable ASCII but specials and space.
constexpr std::array<bool, 256> MakeTokenTable() {
  std::array<bool, 256> table{};
  for (int byte = 0x21; byte < 0x7F; ++byte) table[static_cast<std::size_t>(byte)] = true;
  for (const char special : std::string_view("()<>@,;:\\\"/[]?=")) table[static_cast<unsigned char>(special)] = false;
  return table;
}
constexpr std::array<bool, 256> kTokenBytes = MakeTokenTable();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool IsTokenByte(char c) { return kTokenBytes[static_cast<unsigned char>(c)]; }

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Skips white space and comments (which nest) from `at`.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
  // Counts open parentheses, so "(a (b) c)" ends at its last ")". A comment that is never closed
  // takes the rest of the text, and the result is then text.size().
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (c == '\\' && depth > 0 && at + 1 < text.size()) {
      // An escaped character inside a comment is passed over, so "\)" does not lower the depth.
      ++at;
    } else if (depth == 0 && !IsSpace(c)) {
      break;
    }
  }
  return at;
}

// Reads a quoted string whose quote is at `at` into `value`; returns where
// it ends, past its closing quote, or npos when it has none.
std::size_t ReadQuoted(std::string_view text, std::size_t at, std::string& value) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '"') return at + 1;
    // Steps onto the escaped character, which is then added as itself: a \" gives a quote and does
    // not end the string.
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    if (text[at] == '\r' || text[at] == '\n') continue;  // a folded line
    value += text[at];
  }
  return std::string_view::npos;
}

// Splits "name*2*" into its name, section and "*".
void ReadAttribute(std::string_view attribute, Parameter& parameter) {
  if (!attribute.empty() && attribute.back() == '*') {
    parameter.extended = true;
    attribute.remove_suffix(1);
  }
  const std::size_t star = attribute.find('*');
  if (star != std::string_view::npos) {
    int section = 0;
    // At most three digits may follow the star, so a section is 999 at most and cannot overflow.
    // In "title*1000" the star and digits stay part of the name and the section stays -1.
    bool digits = star + 1 < attribute.size() && attribute.size() - star <= 4;
    for (std::size_t i = star + 1; digits && i < attribute.size(); ++i) {
      digits = attribute[i] >= '0' && attribute[i] <= '9';
      section = section * 10 + (attribute[i] - '0');
    }
    if (digits) {
      parameter.section = section;
      attribute = attribute.substr(0, star);
    }
  }
  for (const char c : attribute) parameter.name += LowerByte(c);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends the bytes of a percent-encoded value: "%XX" is the byte XX, and
// anything else stands for itself.
void AppendPercentDecoded(std::string_view value, std::string& out) {
  for (std::size_t at = 0; at < value.size(); ++at) {
    // Both digits must lie within the value: a "%" with fewer than two characters after it, or
    // with one that is no hex digit, is copied as it is. "%E3" gives 14 << 4 | 3, the byte 0xE3.
    const int high = value[at] == '%' && at + 2 < value.size() ? HexValue(value[at + 1]) : -1;
    const int low = high >= 0 ? HexValue(value[at + 2]) : -1;
    if (low < 0) {
      out += value[at];
      continue;
    }
    out += static_cast<char>(high << 4 | low);
    at += 2;
  }
}

}  // namespace

std::vector<Parameter> ReadParameters(std::string_view value) {
  std::vector<Parameter> parameters;
  std::size_t at = value.find(';');
  while (at != std::string_view::npos && at < value.size()) {
    at = SkipSpace(value, at + 1);
    // The position stays on this ";", and the next turn starts one past it, so the loop still
    // moves on.
    if (at < value.size() && value[at] == ';') continue;  // an empty parameter
    const std::size_t start = at;
    while (at < value.size() && IsTokenByte(value[at])) ++at;
    // Also the normal end after a trailing ";", where nothing is left to read.
    if (at == start) break;
    Parameter parameter;
    parameter.offset = start;
    ReadAttribute(value.substr(start, at - start), parameter);
    at = SkipSpace(value, at);
    if (at >= value.size() || value[at] != '=') break;
    at = SkipSpace(value, at + 1);
    if (at < value.size() && value[at] == '"') {
      at = ReadQuoted(value, at, parameter.value);
      // The unfinished parameter is dropped; those read before it are kept.
      if (at == std::string_view::npos) break;
    } else {
      const std::size_t token = at;
      while (at < value.size() && IsTokenByte(value[at])) ++at;
      parameter.value = value.substr(token, at - token);
    }
    parameter.length = at - start;
    parameters.push_back(std::move(parameter));
    // Searching from past the value keeps a ";" inside a quoted string from starting a parameter,
    // and skips whatever stands between the value and the next ";".
    at = value.find(';', at);
  }
  return parameters;
}

std::optional<std::string> FindParameter(const std::vector<Parameter>& parameters, std::string_view name) {
  for (const Parameter& parameter : parameters) {
    // Sections and percent-encoded values are passed over, because their value is only a part or
    // is not yet decoded.
    if (parameter.name == name && parameter.section < 0 && !parameter.extended) return parameter.value;
  }
  return std::nullopt;
}

std::vector<ExtendedParameter> JoinExtendedParameters(const std::vector<Parameter>& parameters) {
  std::vector<ExtendedParameter> joined;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& first = parameters[i];
    // Joining starts at a name without a section (-1) or at section 0. Later sections left over
    // from a broken sequence are skipped here.
    if (!first.extended || first.section > 0) continue;
    // The first value names a charset and a language: charset'language'bytes.
    const std::size_t quote = first.value.find('\'');
    const std::size_t second = quote == std::string::npos ? quote : first.value.find('\'', quote + 1);
    if (second == std::string::npos) continue;
    ExtendedParameter parameter;
    parameter.offset = first.offset;
    parameter.name = first.name;
    for (std::size_t c = 0; c < quote; ++c) parameter.charset += LowerByte(first.value[c]);
    AppendPercentDecoded(std::string_view(first.value).substr(second + 1), parameter.bytes);
    std::size_t last = i;
    // Sections 1, 2... follow; one without "*" stands for itself.
    for (int section = 1; first.section == 0 && last + 1 < parameters.size(); ++section) {
      const Parameter& next = parameters[last + 1];
      if (next.name != first.name || next.section != section) break;
      if (next.extended) {
        AppendPercentDecoded(next.value, parameter.bytes);
      } else {
        parameter.bytes += next.value;
      }
      ++last;
    }
    // Spans from the first attribute through the last value: sections at offsets 12 and 40, the
    // second 15 long, give 40 + 15 - 12 = 43.
    parameter.length = parameters[last].offset + parameters[last].length - parameter.offset;
    joined.push_back(std::move(parameter));
    i = last;
  }
  return joined;
}

}  // namespace kotonami::repair
