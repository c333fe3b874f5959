// CP932 to UTF-8 through the system's code page 932.
#include <windows.h>

#include <algorithm>

#include "CodePage932.h"
#include "Cp932ToUtf8.h"
#include "WideText.h"

namespace kotonami::cli {
namespace {

using windows::IsLeadByte;
using windows::kCodePage932;
constexpr wchar_t kReplacement = 0xFFFD;
constexpr std::size_t kChunk = 64 * 1024;

// Appends the UTF-16 of `bytes`; false, with nothing appended, when any of
// them forms no character.
bool AppendDecoded(std::string_view bytes, std::wstring& text) {
  if (bytes.empty()) return true;
  const std::size_t start = text.size();
  text.resize(start + bytes.size());
  const int units = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), text.data() + start,
                                        static_cast<int>(bytes.size()));
  text.resize(start + static_cast<std::size_t>(units));
  return units > 0;
}

// The end of the characters that start within kChunk bytes of `at`.
std::size_t ChunkEnd(std::string_view bytes, std::size_t at) {
  const std::size_t limit = std::min(bytes.size(), at + kChunk);
  while (at < limit) at += IsLeadByte(static_cast<unsigned char>(bytes[at])) ? 2 : 1;
  return std::min(at, bytes.size());
}

// One character at `at`, or U+FFFD for a byte that starts none; returns the
// bytes taken.
std::size_t AppendOneCharacter(std::string_view bytes, std::size_t at, std::wstring& text) {
  if (IsLeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < bytes.size() &&
      AppendDecoded(bytes.substr(at, 2), text)) {
    return 2;
  }
  if (!AppendDecoded(bytes.substr(at, 1), text)) text += kReplacement;
  return 1;
}

}  // namespace

// A chunk at a time where all of it decodes, one character at a time where
// some byte does not. Windows reads 0x80 as the control code U+0080, which
// no text means: it becomes U+FFFD, as with iconv.
std::size_t Cp932ToUtf8Part(std::string_view cp932, bool more,
                            const std::function<void(std::string_view)>& sink) {
  // With more to come, a lead byte that starts the last character waits.
  const auto waits = [&](std::size_t at) {
    return more && at + 1 == cp932.size() && IsLeadByte(static_cast<unsigned char>(cp932[at]));
  };
  std::wstring text;
  std::size_t at = 0;
  while (at < cp932.size() && !waits(at)) {
    const std::size_t end = ChunkEnd(cp932, at);
    text.clear();
    // A lone lead byte at the end never decodes: it is taken, or left to
    // wait, one character at a time.
    if (AppendDecoded(cp932.substr(at, end - at), text)) {
      at = end;
    } else {
      while (at < end && !waits(at)) at += AppendOneCharacter(cp932, at, text);
    }
    std::replace(text.begin(), text.end(), L'\x80', kReplacement);
    if (!text.empty()) sink(windows::Narrow(text));
  }
  return at;
}

}  // namespace kotonami::cli
