// The text box's boundary: Memo1 holds Shift_JIS (code page 932) bytes, while
// text widgets hold Unicode, here as UTF-16. Plain C++ over the C library's
// iconv, so that every window of the program shares the same rules.
#pragma once

#include <string>
#include <string_view>

namespace kotonami {

// Escape characters stand for single bytes that have no character of their own
// in the text box: U+F700 + byte. CP932 decodes into U+E000-U+E757 and
// U+F8F0-U+F8F3 only, so this range never collides with a decoded character.
inline constexpr char16_t Cp932EscapeBase = 0xF700;

// CP932 holds some characters twice or three times: NEC row 13 (0x87xx), the
// NEC-selected IBM extensions (0xED40-0xEEFC) and the IBM extensions
// (0xFA40-0xFC4B) repeat one another and a few JIS symbols. Each encodes back
// to one of its forms only; after any other form the shown text has a
// variation selector, which a font draws as nothing: the first selector for
// the character's other form of lowest code, the second for the next. No
// standardized variation sequence uses these two.
inline constexpr char16_t Cp932FormSelectors[] = {0xFE0B, 0xFE0C};

bool IsCp932FormSelector(char16_t unit);

// The text to show for `bytes`. Each CP932 character shows as itself, with a
// form selector after it where its bytes are not the form it encodes to;
// every other byte (a lone lead byte, 0x80, 0xA0, 0xFD-0xFF, a lead byte with
// an invalid trail byte) and every CR shows as one escape character, so that
// Cp932FromDisplay gives the bytes back unchanged.
std::u16string Cp932ToDisplay(std::string_view bytes);

// The bytes of a displayed text: escape characters become their bytes again,
// a character with a form selector that names one of its forms becomes that
// form, other characters their CP932 encoding, and a character that CP932
// lacks becomes "?". A selector that names no form of the character before it
// adds nothing.
std::string Cp932FromDisplay(std::u16string_view text);

}  // namespace kotonami
