// MIME encoded words (RFC 2047) as they stand in a text: "=?" charset "?"
// "B" or "Q" "?" encoded text "?=", in any letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kotonami::repair {

struct EncodedWord {
  std::size_t length = 0;  // from "=?" to "?=", or as far as the word goes
  std::string charset;     // lower case, without an RFC 2231 language ("*ja")
  std::string bytes;       // the decoded payload
  bool complete = false;   // false: no "?=" after the encoded text
  bool badPadding = false; // B: digits not in groups of four, or "=" inside
};

// The word that starts at `at` ("=?"), or nullopt when none does: a charset
// name, "?", the letter of the encoding and "?" must be there; the encoded
// text then goes as far as its bytes are those of the encoding.
std::optional<EncodedWord> ParseEncodedWord(std::string_view text, std::size_t at);

// How long the white space at `at` is that may stand between two encoded
// words of one header: spaces and tabs, with at most one line break (a
// folded header line). 0 when there is none or it holds a blank line.
std::size_t SpaceBetweenWords(std::string_view text, std::size_t at);

}  // namespace kotonami::repair
