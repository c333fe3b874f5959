#include "MemoClipboard.h"

#include "Cp932Text.h"

namespace kotonami::window {
namespace {

std::u16string WithoutFormSelectors(std::u16string_view shown) {
  std::u16string plain;
  plain.reserve(shown.size());
  for (const char16_t unit : shown) {
    if (!IsCp932FormSelector(unit)) plain += unit;
  }
  return plain;
}

}  // namespace

CopiedText CopyFromMemo(std::u16string_view shown) {
  return {WithoutFormSelectors(shown), Cp932FromDisplay(shown)};
}

// The plain text must be the bytes' own: another program may have put new
// text on the clipboard and left the old bytes there.
std::u16string PasteIntoMemo(std::u16string_view plain, std::optional<std::string_view> bytes) {
  if (bytes) {
    std::u16string shown = Cp932ToDisplay(*bytes);
    if (WithoutFormSelectors(shown) == plain) return shown;
  }
  return std::u16string(plain);
}

}  // namespace kotonami::window
