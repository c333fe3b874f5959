// ISO-2022-JP (JIS) text to UTF-8: runs found in the text, whatever became of
// their ESC bytes, and the whole byte stream of an encoded word.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::repair {

// What stands for ESC before a designation ("$B", "$@", "(I", "(B", "(J").
enum class EscapeForm {
  Esc,       // the ESC byte itself
  Caret,     // "^[", as a terminal shows ESC
  Lost,      // nothing: the ESC byte was dropped
  Question,  // "?", as a converter shows a byte it cannot show
};

// Whether a JIS run opens at `at`, and in which form: an escape followed by
// the designation of kanji ("$B", "$@") or, except in the lost and "?" forms,
// half-width katakana ("(I").
std::optional<EscapeForm> RunOpening(std::string_view text, std::size_t at);

struct JisRun {
  enum class End {
    Closed,      // by its escape back to roman ("(B", "(J")
    Open,        // a byte that JIS text cannot hold came first (line break, 8-bit, end)
    NoCharacter  // a code that is no character
  };
  End end = End::Open;
  std::size_t length = 0;  // bytes of the run, its escapes included; up to the fault if any
  std::size_t characters = 0;
  std::string utf8;
  // Where the run read an opening of its own form ("$B" or "$@" behind its
  // escape) and went on in kanji mode. A run that opens at one of them reads
  // on exactly as this one did from there, so when this run fails, so does
  // that one.
  std::vector<std::size_t> openingsInside;
};

// Decodes the run that opens at `at` in `form`. Inside it the escapes come in
// the same form; in the lost form only those that no code could be ("(B",
// "(J", "(I") end or switch it, as "$B" in a kanji run is the hiragana ぢ.
JisRun DecodeJisRun(std::string_view text, std::size_t at, EscapeForm form);

// The whole ISO-2022-JP byte stream of an encoded word, which starts in roman
// mode: appends its UTF-8 to `out`, or says why not (nullopt on success).
std::optional<std::string> DecodeIso2022Jp(std::string_view bytes, std::string& out);

}  // namespace kotonami::repair
