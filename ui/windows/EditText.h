// The text box's CP932 bytes as an EDIT control holds them: the shared rules
// of the text box, with the control's CR LF for each line break.
#pragma once

#include <string>
#include <string_view>

namespace kotonami {

// The control's text for `bytes`: Cp932ToDisplay, each line feed as CR LF.
std::wstring ToEditText(std::string_view bytes);

// The bytes of the control's text: each line break (CR LF, or a CR or a line
// feed alone) a line feed, the rest by Cp932FromDisplay.
std::string FromEditText(std::wstring_view text);

}  // namespace kotonami
