// The transfer encodings of a mail body (RFC 2045): Base64 and
// quoted-printable, decoded a line at a time, so that a body of any length
// passes through a buffer of a line or a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kotonami::repair {

enum class TransferEncoding { Identity, Base64, QuotedPrintable };

// The encoding a Content-Transfer-Encoding value names (any letter case,
// blanks around it); Identity for "7bit", "8bit", "binary" and what is
// unknown.
TransferEncoding TransferEncodingNamed(std::string_view value);

// Where the first byte of `text` stands that no line of a Base64 body holds
// (digits of the alphabet, "=" padding, blanks and line breaks are what it
// holds), or text.size(): sixteen bytes at a time.
std::size_t FindNonBase64(std::string_view text);

// Base64 decoded across lines: the digits of a quantum that a line break
// cuts are carried on to the next line.
class Base64Decoder {
 public:
  // Appends the bytes that `encoded` stands for. Line breaks and blanks are
  // skipped; a byte outside the alphabet too, counted as bad.
  void Decode(std::string_view encoded, std::string& out);
  // Appends what the digits of a last, unpadded quantum stand for.
  void Finish(std::string& out);
  std::size_t bad() const { return bad_; }

 private:
  std::uint32_t bits_ = 0;  // the digits of the quantum read so far, 6 bits each
  int digits_ = 0;          // how many (0-3)
  std::size_t bad_ = 0;
};

// Appends the bytes that one line of a quoted-printable body stands for;
// `line` holds its line break, if it has one. "=XX" is the byte XX; "=" at
// the line's end (blanks may follow) is a soft break, which joins the next
// line to this one, a character cut by it included (also on a last line
// without a break: the break before a boundary is the boundary's); blanks
// before a hard break are the transport's and are dropped. An "=" that starts neither
// stays as it is.
void DecodeQuotedPrintableLine(std::string_view line, std::string& out);

// DecodeQuotedPrintableLine on each line of `lines` in turn (the last one
// may lack its break), with one buffer for all.
void DecodeQuotedPrintable(std::string_view lines, std::string& out);

}  // namespace kotonami::repair
