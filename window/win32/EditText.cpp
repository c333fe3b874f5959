#include "EditText.h"

#include "Cp932Text.h"

namespace kotonami {

std::wstring ToEditLines(std::u16string_view shown) {
  std::wstring text;
  text.reserve(shown.size() + shown.size() / 16);
  for (const char16_t unit : shown) {
    if (unit == u'\n') text += L'\r';
    text += static_cast<wchar_t>(unit);
  }
  return text;
}

std::u16string FromEditLines(std::wstring_view text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      shown += u'\n';
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      shown += static_cast<char16_t>(text[i]);
    }
  }
  return shown;
}

// A CR byte shows as an escape character, so every CR of the shown text is
// one the control's line breaks brought in.
std::wstring ToEditText(std::string_view bytes) { return ToEditLines(Cp932ToDisplay(bytes)); }

std::string FromEditText(std::wstring_view text) {
  return Cp932FromDisplay(FromEditLines(text));
}

}  // namespace kotonami
