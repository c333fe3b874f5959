// The CP932 codec on the system's code page 932.
#include <windows.h>

#include "CodePage932.h"
#include "Cp932Codec.h"

namespace kotonami {
namespace {

constexpr UINT kCodePage = windows::kCodePage932;

}  // namespace

struct Cp932Codec::Converters {};  // the code page needs no state

Cp932Codec::Cp932Codec() = default;
Cp932Codec::~Cp932Codec() = default;

// Windows reads 0x80 as the control code U+0080, which no text means, and a
// text control ends its text at a NUL: neither is a character the box holds,
// so both show as escapes.
char16_t Cp932Codec::DecodeWhole(std::string_view bytes, bool& incomplete) {
  incomplete = bytes.size() == 1 && windows::IsLeadByte(static_cast<unsigned char>(bytes[0]));
  wchar_t decoded[2];
  const int units = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                        static_cast<int>(bytes.size()), decoded, 2);
  if (units != 1 || decoded[0] == 0 || decoded[0] == 0x80) return Cp932NoCharacter;
  return static_cast<char16_t>(decoded[0]);
}

bool Cp932Codec::EncodesTo(char16_t character, std::string_view bytes) {
  const wchar_t unit = character;
  char encoded[2];
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &unit, 1, encoded,
                                         sizeof encoded, nullptr, &usedDefault);
  return !usedDefault && std::string_view(encoded, static_cast<std::size_t>(length)) == bytes;
}

void Cp932Codec::AppendEncoded(std::u16string_view run, std::string& bytes) {
  if (run.empty()) return;
  const std::size_t start = bytes.size();
  bytes.resize(start + run.size() * 2);  // two bytes a code unit at most
  const int written = WideCharToMultiByte(
      kCodePage, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(run.data()),
      static_cast<int>(run.size()), bytes.data() + start, static_cast<int>(bytes.size() - start),
      "?", nullptr);
  bytes.resize(start + static_cast<std::size_t>(written));
}

}  // namespace kotonami
