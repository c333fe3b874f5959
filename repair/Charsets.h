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

// Told the offset of each byte that starts no character, in increasing order.
using BadByteSink = std::function<void(std::size_t offset)>;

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

// A converter from a charset that iconv knows to UTF-8.
class Converter {
 public:
  // Where no character of the charset starts, a fallback may convert some
  // bytes itself and return how many; 0 leaves them to U+FFFD.
  using Fallback = std::size_t (*)(const std::uint8_t* at, std::size_t left, TextOutput& out);

  // nullopt when iconv knows no charset of that name.
  static std::optional<Converter> Open(const std::string& charset, Fallback fallback = nullptr);

  // Appends the UTF-8 of `in` to `out`, a piece at a time as iconv converts
  // it. Each byte that starts no character (and that the fallback leaves)
  // becomes U+FFFD, its offset told to `bad`. What iconv writes is checked
  // too: a character it gives that Unicode has not (past U+10FFFF, or a
  // surrogate, as the UCS-4 converters pass on) becomes one U+FFFD as well.
  // Returns how many of those there were.
  std::size_t Append(std::string_view in, TextOutput& out, const BadByteSink& bad) const;

 private:
  struct Closer {
    void operator()(void* cd) const;
  };
  Converter(void* cd, Fallback fallback) : cd_(cd), fallback_(fallback) {}
  std::unique_ptr<void, Closer> cd_;
  Fallback fallback_;
};

// The converters of the text's own charsets, opened once for each repair.
// The EUC-JP one reads the codes that glibc leaves out through JisCharacter.
Converter OpenCharset(Charset charset);

}  // namespace kotonami::repair
