#include "Cp932Box.h"

#include <windows.h>

#include <array>
#include <memory>
#include <system_error>

#include "CodePage932.h"

namespace kotonami {
namespace {

using windows::IsLeadByte;
constexpr UINT kCodePage = windows::kCodePage932;
constexpr char kLineFeed = '\n';
constexpr wchar_t kNoCharacter = 0;
constexpr wchar_t kDuplicate = 0xFFFF;  // a character whose bytes do not come back

// What each single byte and each lead-and-trail pair shows as: its character
// where it decodes to exactly one UTF-16 unit that encodes back to the same
// bytes, kDuplicate where it decodes to a character that encodes to other
// bytes, kNoCharacter elsewhere. Made once from the system's code page (some
// 65,000 conversions), so that showing a text of megabytes is one lookup per
// character.
class Cp932Table {
 public:
  Cp932Table() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char bytes[] = {static_cast<char>(byte)};
      single_[byte] = RoundTrip(bytes, 1);
    }
    for (unsigned pair = 0; pair < 0x10000; ++pair) {
      const char bytes[] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
      pair_[pair] = IsLeadByte(static_cast<unsigned char>(bytes[0])) ? RoundTrip(bytes, 2)
                                                                    : kNoCharacter;
    }
    // NUL ends a control's text, the control would turn a CR into a line
    // break, and Windows reads 0x80 as the control code U+0080, which no text
    // means: they show as escapes, the last as on Linux.
    single_[0x00] = kNoCharacter;
    single_['\r'] = kNoCharacter;
    single_[0x80] = kNoCharacter;
  }

  wchar_t Single(unsigned char byte) const { return single_[byte]; }
  wchar_t Pair(unsigned char lead, unsigned char trail) const {
    return pair_[lead << 8 | trail];
  }

 private:
  static wchar_t RoundTrip(const char* bytes, int length) {
    wchar_t character[2];
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, length, character, 2) != 1) {
      return kNoCharacter;
    }
    char encoded[2];
    BOOL usedDefault = FALSE;
    const int back = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, character, 1, encoded,
                                         sizeof encoded, nullptr, &usedDefault);
    const bool same = back == length && !usedDefault &&
                      std::string_view(encoded, back) == std::string_view(bytes, length);
    return same ? character[0] : kDuplicate;
  }

  std::array<wchar_t, 256> single_{};
  std::array<wchar_t, 0x10000> pair_{};
};

const Cp932Table& Table() {
  static const auto table = std::make_unique<const Cp932Table>();
  return *table;
}

wchar_t EscapeFor(unsigned char byte) { return static_cast<wchar_t>(Cp932EscapeBase + byte); }

bool IsEscape(wchar_t character) {
  return character >= Cp932EscapeBase && character <= Cp932EscapeBase + 0xFF;
}

// Appends the CP932 bytes of `run`, which holds no escape character and no
// line break; a character that CP932 lacks becomes "?".
void AppendEncoded(std::wstring_view run, std::string& bytes) {
  if (run.empty()) return;
  const std::size_t start = bytes.size();
  bytes.resize(start + run.size() * 2);  // two bytes a UTF-16 unit at most
  const int written = WideCharToMultiByte(
      kCodePage, WC_NO_BEST_FIT_CHARS, run.data(), static_cast<int>(run.size()),
      bytes.data() + start, static_cast<int>(bytes.size() - start), "?", nullptr);
  if (written == 0) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "CP932 encoding");
  }
  bytes.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

std::wstring Cp932ToDisplay(std::string_view bytes) {
  const Cp932Table& table = Table();
  std::wstring text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == kLineFeed) {
      text += L"\r\n";
      ++at;
      continue;
    }
    if (IsLeadByte(byte) && at + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[at + 1]);
      const wchar_t character = table.Pair(byte, trail);
      // A duplicate code escapes both its bytes.
      if (character != kNoCharacter) {
        text += character != kDuplicate ? std::wstring(1, character)
                                        : std::wstring{EscapeFor(byte), EscapeFor(trail)};
        at += 2;
        continue;
      }
    }
    // A byte that starts no character escapes alone, and the next byte is
    // looked at afresh.
    const wchar_t character = table.Single(byte);
    text += character != kNoCharacter && character != kDuplicate ? character : EscapeFor(byte);
    ++at;
  }
  return text;
}

std::string Cp932FromDisplay(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t character = text[i];
    const bool lineBreak = character == L'\r' || character == L'\n';
    if (!lineBreak && !IsEscape(character)) continue;
    AppendEncoded(text.substr(runStart, i - runStart), bytes);
    if (lineBreak) {
      bytes.push_back(kLineFeed);
      if (character == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      bytes.push_back(static_cast<char>(character - Cp932EscapeBase));
    }
    runStart = i + 1;
  }
  AppendEncoded(text.substr(runStart), bytes);
  return bytes;
}

}  // namespace kotonami
