#include "Explain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "MessageFormat.h"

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

// Text of the repair's, printable ASCII as it stands, other bytes as \xHH.
std::string ShowAscii(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      AppendHex(byte, shown);
    }
  }
  return shown;
}

// The kinds of damage the repair names, and the reasons it gives, by their
// English; "%s" stands for a value (a count, a charset's name). The repair
// may give others: they are shown in English.
constexpr const char* kDamageNames[] = {
    Phrase("encoded word"),  Phrase("JIS run"),   Phrase("split character"),
    Phrase("invalid bytes"), Phrase("text in another charset"), Phrase("mail body"),
    Phrase("encoded parameter"), Phrase("misread text"),
};
constexpr const char* kReasons[] = {
    Phrase("encoded word without its end"),
    Phrase("encoded word with bad padding"),
    Phrase("encoded words that hold no character"),
    Phrase("encoded words longer than any header (%s bytes)"),
    Phrase("unknown charset %s"),
    Phrase("bytes in %s, not %s"),
    Phrase("%s bytes that are no character of %s, written as U+FFFD"),
    Phrase("%s characters outside Unicode, written as U+FFFD"),
    Phrase("%s control characters, written as U+FFFD"),
    Phrase("no character of %s: written as U+FFFD"),
    Phrase("JIS run without its end"),
    Phrase("JIS run holds codes that are no characters"),
    Phrase("unknown escape sequence in ISO-2022-JP"),
    Phrase("a JIS code cut in half"),
    Phrase("8-bit byte in ISO-2022-JP"),
};

constexpr std::string_view kHole = "%s";

// The values that `text` gives the holes ("%s") of `pattern`, when it reads
// as the pattern. A value is never empty and runs to where the pattern's
// next words first follow, the last one to where the pattern's last words
// end the text.
std::optional<std::vector<std::string_view>> Match(std::string_view pattern,
                                                   std::string_view text) {
  std::vector<std::string_view> values;
  std::size_t from = 0;  // in the pattern
  std::size_t at = 0;    // in the text
  for (;;) {
    const std::size_t hole = pattern.find(kHole, from);
    const std::string_view words = pattern.substr(from, hole - from);
    if (hole == std::string_view::npos) {
      if (text.substr(at) != words) return std::nullopt;
      return values;
    }
    if (!text.substr(at).starts_with(words)) return std::nullopt;
    at += words.size();
    from = hole + kHole.size();
    const std::size_t nextHole = pattern.find(kHole, from);
    const std::string_view next = pattern.substr(from, nextHole - from);
    std::size_t end = std::string_view::npos;
    if (nextHole == std::string_view::npos) {
      if (text.size() >= at + next.size() && text.ends_with(next)) end = text.size() - next.size();
    } else if (!next.empty()) {
      end = text.find(next, at);
    }
    if (end == std::string_view::npos || end <= at) return std::nullopt;
    values.push_back(text.substr(at, end - at));
    at = end;
  }
}

// One of the repair's reasons in the user's words, its values shown as
// ShowAscii shows them; one it does not know, in English.
std::string ShowOneReason(std::string_view reason, Translator translate) {
  for (const char* pattern : kReasons) {
    const std::optional<std::vector<std::string_view>> values = Match(pattern, reason);
    if (!values) continue;
    std::vector<std::string> shown;
    for (const std::string_view value : *values) shown.push_back(ShowAscii(value));
    switch (shown.size()) {
      case 0: return translate(pattern);
      case 1: return Format(translate(pattern), {shown[0]});
      case 2: return Format(translate(pattern), {shown[0], shown[1]});
      default: break;  // no reason above has more than two values
    }
  }
  return ShowAscii(reason);
}

// The repair's reasons ("; " between two), in the user's words and cut
// after kShownReason bytes of the English: a reason may name a word's
// charset, which may be as long as the text. A reason that the cut reaches
// is shown in English as far as it goes.
std::string ShowReason(std::string_view reasons, Translator translate) {
  constexpr std::string_view kBetween = "; ";
  const bool cut = reasons.size() > kShownReason;
  const std::string_view kept = reasons.substr(0, kShownReason);
  std::string shown;
  for (std::size_t from = 0;;) {
    const std::size_t end = kept.find(kBetween, from);
    const std::string_view reason = kept.substr(from, end - from);
    const bool whole = end != std::string_view::npos || !cut;
    shown += whole ? ShowOneReason(reason, translate) : ShowAscii(reason);
    if (end == std::string_view::npos) break;
    shown += kBetween;
    from = end + kBetween.size();
  }
  return cut ? shown + "..." : shown;
}

// The kind of damage in the user's words, one the report does not know in
// English.
std::string ShowDamage(std::string_view name, Translator translate) {
  for (const char* known : kDamageNames) {
    if (name == known) return translate(known);
  }
  return ShowAscii(name);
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

// "NAME:LINE:COLUMN: byte OFFSET: " for the note's stretch: the position
// as editors read it, whatever the language.
std::string Explainer::Prefix(const repair::Note& note) {
  position_.MoveTo(note.offset);
  return name_ + ":" + std::to_string(position_.line()) + ":" + std::to_string(position_.column()) +
         ": " + Format(translate_("byte %s: "), {std::to_string(note.offset)});
}

std::string Explainer::Line(const repair::Note& note) {
  if (stopped_) return "";
  const std::string damage = ShowDamage(repair::DamageName(note.damage), translate_);
  const std::string bytes = ShowBytes(text_.substr(note.offset, note.length));
  std::string line = Prefix(note);
  if (note.repaired) {
    line += Format(translate_("repaired %s \"%s\" -> \"%s\""),
                   {damage, bytes, ShowResult(note.result)});
    if (!note.reason.empty()) {
      line += Format(translate_(" (%s)"), {ShowReason(note.reason, translate_)});
    }
  } else {
    line += Format(translate_("left alone %s \"%s\": %s"),
                   {damage, bytes, ShowReason(note.reason, translate_)});
  }
  line += '\n';
  if (line.size() > limit_ - size_) {
    stopped_ = true;
    return Prefix(note) +
           Format(translate_("the report stops here, at %s bytes (as long as the input, at least "
                             "1 MiB); the repair goes on\n"),
                  {std::to_string(limit_)});
  }
  size_ += line.size();
  return line;
}

}  // namespace kotonami::cli
