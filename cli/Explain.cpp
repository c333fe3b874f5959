#include "Explain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kotonami::cli {
namespace {

constexpr std::size_t kShownBytes = 40;
constexpr std::size_t kShownCharacters = 40;
constexpr std::size_t kShownReason = 160;

void AppendHex(unsigned byte, std::string& shown) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  shown += hex;
}

// The damaged bytes as a terminal can show them: printable ASCII as it
// stands, ESC as "^[", other bytes as \xHH; cut after kShownBytes.
std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      shown += "^[";
    } else if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      AppendHex(byte, shown);
    }
  }
  return bytes.size() > kShownBytes ? shown + "..." : shown;
}

// The UTF-8 character at the start of `utf8`: its code point and length, or
// a length of 0 when the bytes there start none.
struct Character {
  char32_t code = 0;
  std::size_t length = 0;
};

Character DecodeCharacter(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead < 0xE0) length = 2, code = lead & 0x1F;
  if (lead >= 0xE0 && lead < 0xF0) length = 3, code = lead & 0x0F;
  if (lead >= 0xF0 && lead < 0xF5) length = 4, code = lead & 0x07;
  if (length == 0 || length > utf8.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) != 0x80) return {};
    code = code << 6 | (byte & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

// Characters that change what a terminal shows beyond themselves: C1
// controls (CSI among them), and the invisible format characters that
// reorder or hide text (bidirectional marks, embeddings, overrides and
// isolates, line and paragraph separators, zero-width ones).
bool IsHidden(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
         code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

// What came out, in UTF-8 as a terminal can show it: C0 controls, DEL and
// the backslash as \xHH, hidden characters as \uHHHH, bytes that are no
// UTF-8 as \xHH; cut after kShownCharacters characters.
std::string ShowResult(std::string_view utf8) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    if (characters++ == kShownCharacters) return shown + "...";
    const Character c = DecodeCharacter(utf8.substr(i));
    if (c.length == 0) {
      AppendHex(static_cast<unsigned char>(utf8[i++]), shown);
      continue;
    }
    if (c.code < 0x20 || c.code == 0x7F || c.code == '\\') {
      AppendHex(static_cast<unsigned>(c.code), shown);
    } else if (IsHidden(c.code)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c.code));
      shown += hex;
    } else {
      shown.append(utf8, i, c.length);
    }
    i += c.length;
  }
  return shown;
}

// The repair's reason, printable ASCII as it stands and cut after
// kShownReason bytes: it names a word's charset, which may be as long as
// the text.
std::string ShowReason(std::string_view reason) {
  std::string shown;
  for (std::size_t i = 0; i < reason.size() && i < kShownReason; ++i) {
    const auto byte = static_cast<unsigned char>(reason[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else {
      AppendHex(byte, shown);
    }
  }
  return reason.size() > kShownReason ? shown + "..." : shown;
}

}  // namespace

std::size_t ReportLimit(std::size_t textSize) { return std::max(textSize, kSmallestReportLimit); }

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

// "NAME:LINE:COLUMN: byte OFFSET: " for the note's stretch.
std::string Explainer::Prefix(const repair::Note& note) {
  position_.MoveTo(note.offset);
  return name_ + ":" + std::to_string(position_.line()) + ":" + std::to_string(position_.column()) +
         ": byte " + std::to_string(note.offset) + ": ";
}

std::string Explainer::Line(const repair::Note& note) {
  if (stopped_) return "";
  std::string line = Prefix(note);
  line += note.repaired ? "repaired " : "left alone ";
  line += std::string(repair::DamageName(note.damage)) + " \"" +
          ShowBytes(text_.substr(note.offset, note.length)) + "\"";
  if (note.repaired) {
    line += " -> \"" + ShowResult(note.result) + "\"";
    if (!note.reason.empty()) line += " (" + ShowReason(note.reason) + ")";
  } else {
    line += ": " + ShowReason(note.reason);
  }
  line += '\n';
  if (line.size() > limit_ - size_) {
    stopped_ = true;
    return Prefix(note) + "the report stops here, at " + std::to_string(limit_) +
           " bytes (as long as the input, at least 1 MiB); the repair goes on\n";
  }
  size_ += line.size();
  return line;
}

}  // namespace kotonami::cli
