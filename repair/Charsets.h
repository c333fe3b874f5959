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
#include "TextOutput.h"

namespace kotonami::repair {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The charsets a text of its own, or a word's bytes, can be read in.
enum class Charset { Utf8, Cp932, EucJp };

const std::uint8_t* Bytes(std::string_view text);

void AppendCodePoint(char32_t code, std::string& out);

// The length (1-4) of the UTF-8 character at `at`, or 0 when the bytes there
// start none (overlong forms, surrogates and code points past U+10FFFF too).
std::size_t Utf8CharLength(const std::uint8_t* at, std::size_t left);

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
char32_t JisCharacter(std::uint8_t row, std::uint8_t cell);

// The converters of the text's own charsets, opened once for each repair.
// The EUC-JP one reads the codes that glibc leaves out through JisCharacter.
Converter OpenCharset(Charset charset);

}  // namespace kotonami::repair
