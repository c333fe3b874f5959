/*
 * Writes bytes as hex and scans text for the first offset that breaks a rule, each function on its
 * own and without shared state; both scans answer npos once the whole text passes.
 */
#include "Bytes.h"

namespace kotonami::testing {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const unsigned char byte : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      length = 4, code = lead & 0x07;
    } else {
      // A trail byte with no lead before it (80-BF), or F8-FF.
      return at;
    }
    // A character cut off by the end of the text is reported at its lead, before its missing bytes
    // are read: "E3 81" gives 0.
    if (at + length > text.size()) return at;
    for (std::size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if ((byte & 0xC0) != 0x80) return at;
      code = code << 6 | (byte & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. C0 80 gets past the lead
    // check but decodes to 0, below 0x80, and is refused as overlong; ED A0 80 decodes to D800, a
    // surrogate.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at;
    at += length;
  }
  return std::string_view::npos;
}

std::size_t FirstControl(std::string_view text, std::string_view allowed) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool c0 = byte < 0x20 || byte == 0x7F;
    if (c0 && allowed.find(static_cast<char>(byte)) == std::string_view::npos) return at;
    // U+0080-U+009F; a C2 byte is always a lead, so this is no trail byte.
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace kotonami::testing
