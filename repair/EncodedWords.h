// MIME encoded words (RFC 2047) as they stand in a text: "=?" charset "?"
// "B" or "Q" "?" encoded text "?=", in any letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kotonami::repair {

// The longest charset name a word may have: the registry of charset names
// allows 40 characters. A longer "name" is no word, and costs no copy.
inline constexpr std::size_t kMaxCharsetName = 40;

struct EncodedWord {
  std::size_t length = 0;   // from "=?" to "?=", or as far as the word goes
  std::string charset;      // lower case, without an RFC 2231 language ("*ja")
  std::size_t payload = 0;  // where the encoded text starts in the text
  std::size_t payloadLength = 0;
  bool q = false;           // Q encoding, else B
  bool complete = false;    // false: no "?=" after the encoded text
  // Damage that transport did to the word's syntax, mended when it is read:
  bool lineBreak = false;        // a line break inside its charset name or encoded text
  bool controlSequence = false;  // a terminal's control sequence (ESC [ K) inside its encoded text
  bool strayEquals = false;      // Q text ending in "=", which starts no byte
};

// The word that starts at `at` ("=?"), or nullopt when none does: a charset
// name (a letter or digit first, at most kMaxCharsetName bytes), "?", the
// letter of the encoding and "?" must be there; the encoded text then goes as
// far as its bytes are those of the encoding. Adds to `read` the bytes it
// looked at. A word that its transport damaged is read too, when it still
// ends in "?=": its charset name or encoded text broken by a line break
// (with the blanks of a folded line after it), terminal control sequences
// inside its encoded text (ESC "[" ... "K"), a stray "=" at a Q text's end.
std::optional<EncodedWord> ParseEncodedWord(std::string_view text, std::size_t at, std::size_t& read);

// Appends the bytes that the word's encoded text stands for, without what
// damage put inside it; returns whether a B text's padding was bad (digits
// not in groups of four, or "=" inside).
bool DecodePayload(std::string_view text, const EncodedWord& word, std::string& out);

// How long the white space at `at` is that may stand between two encoded
// words of one header: spaces and tabs, with at most one line break (a
// folded header line). 0 when there is none or it holds a blank line.
std::size_t SpaceBetweenWords(std::string_view text, std::size_t at);

}  // namespace kotonami::repair
