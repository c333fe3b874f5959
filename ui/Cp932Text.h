// The text box's boundary: Memo1 holds Shift_JIS (code page 932) bytes, while
// Qt's text widgets hold Unicode.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace kotonami {

// Escape characters stand for single bytes that have no character of their own
// in the text box: U+F700 + byte. CP932 decodes into U+E000-U+E757 and
// U+F8F0-U+F8F3 only, so this range never collides with a decoded character.
inline constexpr char16_t Cp932EscapeBase = 0xF700;

// The text to show for `bytes`. Each CP932 character that encodes back to the
// same bytes shows as itself; every other byte (a lone lead byte, 0x80, 0xA0,
// 0xFD-0xFF, a non-round-trip duplicate code) and every CR shows as one escape
// character, so that Cp932FromDisplay gives the bytes back unchanged.
QString Cp932ToDisplay(std::string_view bytes);

// The bytes of a displayed text: escape characters become their bytes again,
// other characters their CP932 encoding, and a character that CP932 lacks
// becomes "?".
std::string Cp932FromDisplay(QStringView text);

}  // namespace kotonami
