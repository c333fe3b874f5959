// The text box's boundary on Windows: Memo1 holds Shift_JIS (code page 932)
// bytes, while the EDIT control holds UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace kotonami {

// Escape characters stand for single bytes that have no character of their own
// in the text box: U+F700 + byte, as in the Linux window. Code page 932 decodes
// into U+E000-U+E757 only among the private-use characters, so this range
// never collides with a decoded character.
inline constexpr wchar_t Cp932EscapeBase = 0xF700;

// The text to show for `bytes`. Each CP932 character that encodes back to the
// same bytes shows as itself, a line feed as the control's line break CR LF;
// every other byte (a lone lead byte, 0x80, 0xA0, 0xFD-0xFF, a non-round-trip
// duplicate code, NUL, CR) shows as one escape character, so that
// Cp932FromDisplay gives the bytes back unchanged.
std::wstring Cp932ToDisplay(std::string_view bytes);

// The bytes of a displayed text: escape characters become their bytes again,
// every line break (CR LF, or a CR or LF alone) a line feed, and other
// characters their CP932 encoding; a character that CP932 lacks becomes "?".
std::string Cp932FromDisplay(std::wstring_view text);

}  // namespace kotonami
