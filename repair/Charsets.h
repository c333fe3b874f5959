// The charsets the repair reads: UTF-8 checked by hand, the Japanese ones
// through glibc iconv, and JIS X 0208 codes through one table built from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Converter.h"
#include "kernels/Utf8Character.h"
#include "TextOutput.h"

namespace kotonami::repair {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The charsets a text of its own, or a word's bytes, can be read in.
enum class Charset { Utf8, Cp932, EucJp };

const std::uint8_t* Bytes(std::string_view text);

// Appends the UTF-8 of `code`, in one append.
inline void AppendCodePoint(char32_t code, std::string& out) {
  char utf8[4];
  std::size_t length;
  if (code < 0x80) {  // 0xxxxxxx
    utf8[0] = static_cast<char>(code);
    length = 1;
  } else if (code < 0x800) {  // 110xxxxx 10xxxxxx
    utf8[0] = static_cast<char>(0xC0 | code >> 6);
    utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
    length = 2;
  } else if (code < 0x10000) {  // 1110xxxx 10xxxxxx 10xxxxxx
    utf8[0] = static_cast<char>(0xE0 | code >> 12);
    utf8[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (code & 0x3F));
    length = 3;
  } else {  // 11110xxx 10xxxxxx 10xxxxxx 10xxxxxx
    utf8[0] = static_cast<char>(0xF0 | code >> 18);
    utf8[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (code & 0x3F));
    length = 4;
  }
  out.append(utf8, length);
}

// The length (1-4) of the UTF-8 character at `at`, or 0 when the bytes there
// start none (overlong forms, surrogates and code points past U+10FFFF too).
inline std::size_t Utf8CharLength(const std::uint8_t* at, std::size_t left) {
  return kernels::Utf8Length(at, left);
}

bool IsValidUtf8(std::string_view text);

bool IsAscii(std::string_view bytes);

// The first `count` characters of the UTF-8 `utf8` (what a note keeps of a
// repair's result).
std::string FirstCharacters(std::string_view utf8, std::size_t count);

// Appends `text` as UTF-8: valid characters as they are, each byte that
// starts none as U+FFFD, its offset in `text` told to `bad`.
void AppendCheckedUtf8(std::string_view text, TextOutput& out, const BadByteSink& bad);

// Replaces each control character of the UTF-8 `utf8` (C0 but TAB, DEL, C1)
// with U+FFFD; returns how many there were.
std::size_t ReplaceControlCharacters(std::string& utf8);

// How many bytes of `text` start no character of `charset`. For CP932 a line
// break between a lead byte and its trail byte is no error: it is repaired.
std::size_t CountErrors(std::string_view text, Charset charset);

// The charset whose reading of `text` has the fewest errors. On a tie UTF-8
// comes first, then EUC-JP, whose two-byte codes CP932 would also read (as
// half-width katakana) while the reverse is rare.
Charset GuessCharset(std::string_view text);

// A JIS X 0208 code as ISO-2022-JP maps it (0x2141 is U+301C), with NEC row
// 13 and the IBM extension rows as CP932 has them (①, ㈱, №, 髙); 0 when
// the code is no character. row and cell are 0x21-0x7E.
// The table behind JisCharacter, 94 rows of 94 cells, built on first use.
const char16_t* JisCharacters();

inline char32_t JisCharacter(std::uint8_t row, std::uint8_t cell) {
  static const char16_t* const characters = JisCharacters();
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  return characters[(row - 0x21) * 94 + (cell - 0x21)];
}

// The converters of the text's own charsets, opened once for each repair.
// The EUC-JP one reads the codes that glibc leaves out through JisCharacter.
Converter OpenCharset(Charset charset);

}  // namespace kotonami::repair
