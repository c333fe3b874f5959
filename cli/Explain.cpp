#include "Explain.h"

#include <cstdio>

namespace kotonami::cli {
namespace {

constexpr std::size_t kShownBytes = 40;
constexpr std::size_t kShownCharacters = 40;

// The damaged bytes as a terminal can show them: printable ASCII as it
// stands, ESC as "^[", other bytes as \xHH; cut after kShownBytes.
std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  char hex[8];
  for (std::size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      shown += "^[";
    } else if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return bytes.size() > kShownBytes ? shown + "..." : shown;
}

// What came out, in UTF-8: control characters as \xHH, cut after
// kShownCharacters characters.
std::string ShowResult(std::string_view utf8) {
  std::string shown;
  char hex[8];
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const bool starts = (byte & 0xC0) != 0x80;
    if (starts && characters++ == kShownCharacters) return shown + "...";
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

}  // namespace

void Position::MoveTo(std::size_t offset) {
  for (; at_ < offset && at_ < text_.size(); ++at_) {
    const char c = text_[at_];
    const bool lf = c == '\n';
    const bool loneCr = c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n');
    if (lf || loneCr) {
      ++line_;
      lineStart_ = at_ + 1;
    }
  }
}

std::string Explainer::Line(const repair::Note& note) {
  position_.MoveTo(note.offset);
  std::string line = name_ + ":" + std::to_string(position_.line()) + ":" +
                     std::to_string(position_.column()) + ": byte " + std::to_string(note.offset) + ": ";
  line += note.repaired ? "repaired " : "left alone ";
  line += std::string(repair::DamageName(note.damage)) + " \"" +
          ShowBytes(text_.substr(note.offset, note.length)) + "\"";
  if (note.repaired) {
    line += " -> \"" + ShowResult(note.result) + "\"";
    if (!note.reason.empty()) line += " (" + note.reason + ")";
  } else {
    line += ": " + note.reason;
  }
  line += '\n';
  return line;
}

}  // namespace kotonami::cli
