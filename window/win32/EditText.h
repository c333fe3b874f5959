// The text box's text as an EDIT control holds it: each line break CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kotonami {

// The control's text for a shown text: each line feed as CR LF.
std::wstring ToEditLines(std::u16string_view shown);

// The shown text of the control's text: each line break (CR LF, or a CR or a
// line feed alone) a line feed.
std::u16string FromEditLines(std::wstring_view text);

// The control's text for the box's `bytes`: Cp932ToDisplay, each line feed
// as CR LF.
std::wstring ToEditText(std::string_view bytes);

// The box's bytes of the control's text: each line break a line feed, the
// rest by Cp932FromDisplay.
std::string FromEditText(std::wstring_view text);

}  // namespace kotonami
