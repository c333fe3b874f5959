#include "MailStructure.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Parameters.h"

namespace kotonami::repair {
namespace {

// Multipart bodies and messages nested deeper than this are read as text:
// mail nests a few levels, and the reading recurses once per level.
constexpr int kMaxDepth = 16;

// RFC 2046 allows boundaries of 70 characters; a longer one is no boundary.
constexpr std::size_t kMaxBoundary = 200;

// The value of a field the reading needs is kept up to this length: a
// Content-Type of a few kilobytes is already absurd.
constexpr std::size_t kMaxKeptValue = 16 * 1024;

// Field names that make a block of header fields a message where no mbox
// "From " line says so: one of them, among at least two fields.
bool IsMessageField(std::string_view lower) {
  static constexpr std::array<std::string_view, 16> names = {
      "from",      "to",          "cc",      "subject",     "date",         "message-id",
      "reply-to",  "sender",      "received", "return-path", "mime-version", "content-type",
      "references", "in-reply-to", "x-mailer", "content-transfer-encoding"};
  for (const std::string_view name : names) {
    if (lower == name) return true;
  }
  return false;
}

// Where the next LF stands from `from` on, or `size`: sixteen bytes at a
// time, inline, since mail lines are short and a call per line of a few
// dozen bytes costs as much as its search.
std::size_t FindLineFeed(const char* text, std::size_t from, std::size_t size) {
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)))) {
      return at + static_cast<std::size_t>(__builtin_ctz(found));
    }
  }
#endif
  while (at < size && text[at] != '\n') ++at;
  return at;
}

bool StartsLineOfInterest(char c, bool dash) { return c == '\n' || c == '\r' || (dash && c == '-'); }

// The start of the next line after `from` that may end a body or start a
// message: a blank line (its first byte LF or CR), or with `dash` one that
// starts with "-" (a boundary); `size` if none. Sixteen bytes at a time:
// the LFs of a block, each beside the byte after it.
std::size_t NextLineOfInterest(const char* text, std::size_t from, std::size_t size, bool dash) {
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i minus = _mm_set1_epi8(dash ? '-' : '\n');
  for (; at + 17 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i lfs = _mm_cmpeq_epi8(block, lf);
    // Most blocks hold no LF: the bytes after them are looked at only then.
    if (_mm_movemask_epi8(lfs) == 0) continue;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
    const __m128i interesting = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(next, cr)),
                                             _mm_cmpeq_epi8(next, minus));
    const __m128i found = _mm_and_si128(lfs, interesting);
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found))) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask)) + 1;
    }
  }
#endif
  for (; at < size; ++at) {
    if (text[at] == '\n' && (at + 1 == size || StartsLineOfInterest(text[at + 1], dash))) return at + 1;
  }
  return size;
}

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (const char c : text) lower += LowerByte(c);
  return lower;
}

// Whether a body in 8 bits with this label is read as the message's text
// is: no label, or UTF-8, which the message's text is read in whenever its
// bytes are UTF-8. (A US-ASCII label is kept, as 8-bit bytes under it are
// a wrong label worth a note.)
bool IsPlainLabel(std::string_view charset) { return charset.empty() || charset == "utf-8"; }

// A byte of a field name: printable ASCII but the colon (RFC 5322).
bool IsFieldNameByte(char c) { return c > 0x20 && c < 0x7F && c != ':'; }

// What the header fields of a message or a part say.
struct Header {
  std::size_t end = 0;     // past the blank line that ends the fields
  std::size_t fields = 0;
  bool messageField = false;
  std::string type = "text";  // of Content-Type, lower case: "text" of "text/plain"
  std::string subtype = "plain";
  std::string boundary;
  std::string charset;
  TransferEncoding encoding = TransferEncoding::Identity;
  std::vector<ExtendedParameter> parameters;  // their offsets in the text
};

// Where a line ends: past its line break, or at the text's end.
struct Line {
  std::size_t start = 0;
  std::size_t contentEnd = 0;  // before its line break
  std::size_t end = 0;         // past it
  bool blank() const { return contentEnd == start; }
};

// A line that ends a body: a boundary delimiter, or the start of another
// message.
struct Delimiter {
  std::size_t start = 0;
  int level = -1;  // the boundary's index in the stack; -1 for a message's start
  bool closing = false;
};

class MailReader {
 public:
  MailReader(std::string_view text, const MailRegionSink& sink) : text_(text), sink_(sink) {}
  std::size_t Run();

 private:
  Line LineAt(std::size_t at);
  bool IsMboxFrom(const Line& line) const;
  std::optional<Header> ReadHeader(std::size_t at);
  void ReadField(std::string_view name, std::size_t valueStart, std::size_t valueEnd, Header& header);
  bool StartsMessage(std::size_t at);
  std::size_t ReadMessage(const Header& header, int depth);
  std::size_t ReadBody(const Header& header, int depth);
  std::size_t ReadMultipart(const Header& header, int depth);
  Delimiter FindDelimiter(std::size_t at, bool* allBase64);
  bool BlankAt(std::size_t at) const {
    return text_[at] == '\n' || (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n');
  }
  std::size_t PastLine(std::size_t at, bool blank, bool dash);
  std::size_t LineStartBefore(std::size_t at, std::size_t from) const;
  bool IsBlankLineBefore(std::size_t lineStart, std::size_t from) const;
  int BoundaryLevel(const Line& line, bool& closing) const;
  void Emit(MailRegion&& region);
  void Cut(std::size_t at);

  std::string_view text_;
  const MailRegionSink& sink_;
  std::size_t textStart_ = 0;  // where the Text region not yet handed on starts
  std::vector<std::string> boundaries_;  // of the multipart bodies being read, outermost first
  std::pair<std::size_t, Header> started_{std::string_view::npos, {}};  // the last message found to start
  std::size_t work_ = 0;
};

Line MailReader::LineAt(std::size_t at) {
  Line line;
  line.start = at;
  const std::size_t lf = FindLineFeed(text_.data(), at, text_.size());
  line.end = lf == text_.size() ? lf : lf + 1;
  line.contentEnd = lf;
  if (line.contentEnd > at && text_[line.contentEnd - 1] == '\r') --line.contentEnd;
  work_ += line.end - at + 1;
  return line;
}

// "From sender date" as an mbox writes it before each message: a sender
// and a date with a time in it.
bool MailReader::IsMboxFrom(const Line& line) const {
  const std::string_view content = text_.substr(line.start, line.contentEnd - line.start);
  if (!content.starts_with("From ") || content.size() < 7 || content[5] == ' ') return false;
  const std::size_t space = content.find(' ', 5);
  if (space == std::string_view::npos) return false;
  const std::string_view date = content.substr(space);
  return date.find(':') != std::string_view::npos &&
         date.find_first_of("0123456789") != std::string_view::npos;
}

// The header fields that start at `at`, through the blank line after them;
// nullopt when the lines there are not all fields or continuations.
std::optional<Header> MailReader::ReadHeader(std::size_t at) {
  Header header;
  std::string name;
  std::size_t valueStart = 0;
  for (std::size_t pos = at; pos < text_.size();) {
    const char first = text_[pos];
    const bool continued = first == ' ' || first == '\t';
    // A field name and a colon, looked for before the line's end is: most
    // lines of a text are no fields, and are read no further.
    std::size_t colon = pos;
    while (colon < text_.size() && colon - pos < 77 && IsFieldNameByte(text_[colon])) ++colon;
    work_ += colon - pos;
    const bool field = colon > pos && colon < text_.size() && text_[colon] == ':';
    const bool blank = first == '\n' || (first == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n');
    if (!field && !blank && !(continued && header.fields > 0)) return std::nullopt;
    const Line line = LineAt(pos);
    if (blank || !continued) {
      // The field before this line is whole.
      if (!name.empty()) ReadField(name, valueStart, pos, header);
      name.clear();
    }
    if (blank) {
      header.end = line.end;
      return header;
    }
    if (field && !continued) {
      ++header.fields;
      name.clear();  // its room kept from field to field
      for (std::size_t at = pos; at < colon; ++at) name += LowerByte(text_[at]);
      header.messageField = header.messageField || IsMessageField(name);
      valueStart = colon + 1;
    }
    pos = line.end;
  }
  return std::nullopt;  // no blank line: a block of fields at the end is no message
}

// Keeps what the field `name`, whose value is text_[valueStart, valueEnd),
// says of the body.
void MailReader::ReadField(std::string_view name, std::size_t valueStart, std::size_t valueEnd,
                           Header& header) {
  const bool type = name == "content-type";
  if (!type && name != "content-disposition" && name != "content-transfer-encoding") return;
  const std::string_view value = text_.substr(valueStart, std::min(valueEnd - valueStart, kMaxKeptValue));
  work_ += value.size();
  if (name == "content-transfer-encoding") {
    header.encoding = TransferEncodingNamed(value);
    return;
  }
  const std::vector<Parameter> parameters = ReadParameters(value);
  for (ExtendedParameter& parameter : JoinExtendedParameters(parameters)) {
    parameter.offset += valueStart;
    header.parameters.push_back(std::move(parameter));
  }
  if (!type) return;
  // "type/subtype" before the first ";".
  std::size_t at = 0;
  while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '\r' || value[at] == '\n')) ++at;
  const std::size_t end = std::min(value.find(';'), value.size());
  std::string_view mediaType = value.substr(at, end - at);
  while (!mediaType.empty() && (mediaType.back() == ' ' || mediaType.back() == '\t' ||
                                mediaType.back() == '\r' || mediaType.back() == '\n')) {
    mediaType.remove_suffix(1);
  }
  const std::size_t slash = mediaType.find('/');
  if (slash == std::string_view::npos) return;  // no type: the default stands
  header.type = Lower(mediaType.substr(0, slash));
  header.subtype = Lower(mediaType.substr(slash + 1));
  header.boundary = FindParameter(parameters, "boundary").value_or("");
  header.charset = Lower(FindParameter(parameters, "charset").value_or(""));
}

// Whether a message starts at `at`, a line start after a blank line or the
// text's start: an mbox "From " line, or header fields that a message has.
// Its fields are kept for Run, which reads the message next.
bool MailReader::StartsMessage(std::size_t at) {
  std::optional<Header> header;
  if (text_.substr(at, 5) == "From ") {
    const Line line = LineAt(at);
    if (IsMboxFrom(line) && (header = ReadHeader(line.end))) {
      started_ = {at, std::move(*header)};
      return true;
    }
  }
  header = ReadHeader(at);
  if (!header || header->fields < 2 || !header->messageField) return false;
  started_ = {at, std::move(*header)};
  return true;
}

std::size_t MailReader::Run() {
  bool afterBlank = true;
  for (std::size_t pos = 0; pos < text_.size();) {
    // A body that ends where a message starts has read its fields already.
    if (afterBlank && (started_.first == pos || StartsMessage(pos))) {
      Cut(pos);
      started_.first = std::string_view::npos;
      const Header header = std::move(started_.second);  // reading on finds the next
      pos = ReadMessage(header, 0);
      Cut(pos);
      afterBlank = true;  // where a message ends, another starts, or the text ends
      continue;
    }
    afterBlank = BlankAt(pos);
    pos = PastLine(pos, afterBlank, false);
  }
  Cut(text_.size());
  return work_;
}

// Reads the message or part whose header fields were read as `header`;
// returns where it ends.
std::size_t MailReader::ReadMessage(const Header& header, int depth) {
  for (const ExtendedParameter& parameter : header.parameters) {
    MailRegion region;
    region.kind = MailRegion::Kind::Parameter;
    region.offset = parameter.offset;
    region.length = parameter.length;
    region.charset = parameter.charset;
    region.name = parameter.name;
    region.bytes = parameter.bytes;
    Emit(std::move(region));
  }
  return ReadBody(header, depth);
}

std::size_t MailReader::ReadBody(const Header& header, int depth) {
  const bool nests = depth < kMaxDepth;
  if (nests && header.type == "multipart" && !header.boundary.empty() &&
      header.boundary.size() <= kMaxBoundary) {
    return ReadMultipart(header, depth);
  }
  if (nests && header.type == "message" && header.subtype == "rfc822" &&
      header.encoding == TransferEncoding::Identity) {
    if (const std::optional<Header> inner = ReadHeader(header.end)) {
      return ReadMessage(*inner, depth + 1);
    }
  }
  const bool text = header.type == "text" || header.type == "message";
  bool allBase64 = true;
  const Delimiter end = FindDelimiter(header.end, &allBase64);
  // The line break before a delimiter is the delimiter's (RFC 2046), and
  // the blank lines before another message the mailbox's: they stay as
  // they are, after the body's text, however it was encoded.
  std::size_t bodyEnd = end.start;
  while (bodyEnd > header.end && (text_[bodyEnd - 1] == '\n' || text_[bodyEnd - 1] == '\r')) --bodyEnd;
  MailRegion region;
  region.offset = header.end;
  region.length = bodyEnd - header.end;
  region.encoding = header.encoding;
  // A body said to be Base64 that holds other bytes is not: read as it stands.
  if (region.encoding == TransferEncoding::Base64 && !allBase64) region.encoding = TransferEncoding::Identity;
  region.charset = header.charset;
  if (!text) {
    region.kind = MailRegion::Kind::Verbatim;
    Emit(std::move(region));
  } else if (region.encoding != TransferEncoding::Identity || !IsPlainLabel(region.charset)) {
    region.kind = MailRegion::Kind::Body;
    Emit(std::move(region));
  }
  return end.start;
}

// Reads a multipart body: preamble, parts, epilogue. Returns where it ends:
// at a delimiter of an outer multipart body, another message, or the end.
std::size_t MailReader::ReadMultipart(const Header& header, int depth) {
  boundaries_.push_back(header.boundary);
  const int level = static_cast<int>(boundaries_.size()) - 1;
  Delimiter delimiter = FindDelimiter(header.end, nullptr);
  while (delimiter.level == level && !delimiter.closing) {
    const std::size_t partStart = LineAt(delimiter.start).end;
    std::size_t partEnd = partStart;
    if (const std::optional<Header> part = ReadHeader(partStart)) {
      partEnd = ReadMessage(*part, depth + 1);
    } else {
      // No blank line after the boundary: a part without fields, all body.
      Header bare;
      bare.end = partStart;
      partEnd = ReadBody(bare, depth + 1);
    }
    delimiter = FindDelimiter(partEnd, nullptr);
  }
  boundaries_.pop_back();
  // After the closing delimiter, the epilogue: text up to an outer delimiter.
  if (delimiter.level == level) delimiter = FindDelimiter(LineAt(delimiter.start).end, nullptr);
  return delimiter.start;
}

// Which boundary of the stack `line` is a delimiter of, innermost first,
// and whether it closes its body ("--boundary--"); -1 for none.
int MailReader::BoundaryLevel(const Line& line, bool& closing) const {
  const std::string_view content = text_.substr(line.start, line.contentEnd - line.start);
  if (!content.starts_with("--")) return -1;
  for (int level = static_cast<int>(boundaries_.size()) - 1; level >= 0; --level) {
    const std::string& boundary = boundaries_[static_cast<std::size_t>(level)];
    if (content.substr(2, boundary.size()) != boundary) continue;
    std::string_view rest = content.substr(2 + boundary.size());
    closing = rest.starts_with("--");
    if (closing) rest.remove_prefix(2);
    // Blanks may follow a delimiter; nothing else may.
    if (rest.find_first_not_of(" \t") == std::string_view::npos) return level;
  }
  return -1;
}

// The first line from `at` on that ends a body: a delimiter of a multipart
// body being read, or, after a blank line, another message (inside a
// multipart body only an mbox "From " line starts one). `allBase64` learns
// whether every line before it may be Base64.
Delimiter MailReader::FindDelimiter(std::size_t at, bool* allBase64) {
  bool afterBlank = false;
  const bool dash = !boundaries_.empty();
  for (std::size_t pos = at; pos < text_.size();) {
    Delimiter delimiter;
    delimiter.start = pos;
    if (dash && text_[pos] == '-') {
      delimiter.level = BoundaryLevel(LineAt(pos), delimiter.closing);
      if (delimiter.level >= 0) return delimiter;
    }
    if (afterBlank) {
      const bool starts = !dash ? StartsMessage(pos)
                                : text_.substr(pos, 5) == "From " && IsMboxFrom(LineAt(pos)) &&
                                      ReadHeader(LineAt(pos).end).has_value();
      if (starts) return delimiter;
    }
    afterBlank = BlankAt(pos);
    if (allBase64 != nullptr && *allBase64) {
      // A body said to be Base64 is checked as far as its first byte
      // outside the alphabet. No line before that one ends the body: a
      // delimiter holds "-", and a message's first line ":".
      const std::size_t bad = pos + FindNonBase64(text_.substr(pos));
      work_ += bad - pos;
      if (bad == text_.size()) break;
      const std::size_t badLine = LineStartBefore(bad, pos);
      if (badLine > pos) {
        afterBlank = IsBlankLineBefore(badLine, pos);
        pos = badLine;
        continue;
      }
      // The line at `pos` holds it.
      *allBase64 = false;
      pos = LineAt(pos).end;
      continue;
    }
    pos = PastLine(pos, afterBlank, dash);
  }
  Delimiter end;
  end.start = text_.size();
  return end;
}

// The start of the line that holds `at`, no earlier than `from` (a line
// start).
std::size_t MailReader::LineStartBefore(std::size_t at, std::size_t from) const {
  const std::size_t lf = text_.substr(from, at - from).rfind('\n');
  return lf == std::string_view::npos ? from : from + lf + 1;
}

// Whether the line that ends just before `lineStart` (a line start after
// `from`, which starts a line too) is blank: its content empty.
bool MailReader::IsBlankLineBefore(std::size_t lineStart, std::size_t from) const {
  const std::size_t lf = lineStart - 1;  // its line feed
  if (lf == from) return true;
  if (text_[lf - 1] == '\n') return true;
  return text_[lf - 1] == '\r' && (lf - 1 == from || text_[lf - 2] == '\n');
}

// Where the reading goes on after the line at `at`: the next line, after a
// blank one, which may start a message; otherwise the next line that may
// end a body or start a message, past the lines that cannot.
std::size_t MailReader::PastLine(std::size_t at, bool blank, bool dash) {
  if (blank) return at + (text_[at] == '\r' ? 2 : 1);
  const std::size_t next = NextLineOfInterest(text_.data(), at, text_.size(), dash);
  work_ += next - at + 1;
  return next;
}

void MailReader::Emit(MailRegion&& region) {
  Cut(region.offset);
  textStart_ = region.offset + region.length;
  sink_(std::move(region));
}

// Hands on the Text region before `at`, if any: a message starts or ends.
void MailReader::Cut(std::size_t at) {
  if (at <= textStart_) return;
  MailRegion text;
  text.offset = textStart_;
  text.length = at - textStart_;
  sink_(std::move(text));
  textStart_ = at;
}

}  // namespace

std::size_t ReadMailStructure(std::string_view text, const MailRegionSink& sink) {
  return MailReader(text, sink).Run();
}

}  // namespace kotonami::repair
