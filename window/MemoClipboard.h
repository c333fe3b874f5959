// What leaves the text box by the clipboard or a drag, and what comes back.
// Out goes plain text, without the form selectors that mark which of its
// forms a character of CP932 had: pasted elsewhere, "髙橋" must match "髙橋".
// Beside it goes the program's own format, the Shift_JIS bytes themselves,
// so that a paste back into the box gives exactly the bytes that were copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kotonami::window {

// The program's own clipboard format: the copied text's Shift_JIS bytes.
inline constexpr char MemoBytesFormat[] = "application/x-kotonami-cp932";

struct CopiedText {
  std::u16string plain;  // the shown text without form selectors
  std::string bytes;     // the text's Shift_JIS bytes, for MemoBytesFormat
};

// What copying `shown`, a stretch of the box as shown, puts on the clipboard.
CopiedText CopyFromMemo(std::u16string_view shown);

// The text to insert into the box for a paste of `plain`: the shown text of
// `bytes` where they came with it from the box (their plain text is
// `plain`), else `plain` as it is.
std::u16string PasteIntoMemo(std::u16string_view plain, std::optional<std::string_view> bytes);

}  // namespace kotonami::window
