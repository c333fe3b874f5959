/*
 * Converts in two steps, from the source code page to UTF-16 and from there to the target; the
 * constructor only looks up the two code page numbers, and a name it does not know makes ok()
 * false and Convert return nullopt.
 */
#include <windows.h>

#include <cstring>

#include "Iconv.h"

namespace kotonami::testing {
namespace {

// Windows reads 0 as CP_ACP, the system's default code page, so ok() has to stop it before a
// conversion.
constexpr UINT kNoCodePage = 0;
constexpr UINT kUtf16Le = 1200;  // Windows' own number for it; only as a target here

UINT CodePage(const char* name) {
  if (std::strcmp(name, "UTF-8") == 0) return CP_UTF8;
  if (std::strcmp(name, "UTF-16LE") == 0) return kUtf16Le;
  if (std::strcmp(name, "SHIFT_JIS") == 0 || std::strcmp(name, "CP932") == 0) return 932;
  return kNoCodePage;
}

}  // namespace

struct Iconv::Converter {
  UINT to;
  UINT from;
};

Iconv::Iconv(const char* to, const char* from)
    : converter_(std::make_unique<Converter>(Converter{CodePage(to), CodePage(from)})) {}

Iconv::~Iconv() = default;

bool Iconv::ok() const {
  return converter_->to != kNoCodePage && converter_->from != kNoCodePage;
}

// Through UTF-16; a byte that forms no character, or a character that the
// target lacks, refuses the whole text, as iconv does.
std::optional<std::string> Iconv::Convert(std::string_view bytes) {
  if (!ok()) return std::nullopt;
  // MultiByteToWideChar returns 0 for an empty input as it does for an error, so that case is
  // answered here.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int units = MultiByteToWideChar(converter_->from, MB_ERR_INVALID_CHARS, bytes.data(),
                                        size, wide.data(), size);
  if (units == 0) return std::nullopt;
  if (converter_->to == kUtf16Le) {
    return std::string(reinterpret_cast<const char*>(wide.data()), 2 * static_cast<std::size_t>(units));
  }
  std::string out(4 * static_cast<std::size_t>(units), '\0');
  const bool toUtf8 = converter_->to == CP_UTF8;
  BOOL usedDefault = FALSE;
  // For UTF-8 the call accepts no default-character pointer, and the flag makes lone surrogates an
  // error; for 932 the flag stops lookalike substitutes, and usedDefault tells of a character the
  // code page lacks.
  const int written = WideCharToMultiByte(
      converter_->to, toUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide.data(), units,
      out.data(), static_cast<int>(out.size()), nullptr, toUtf8 ? nullptr : &usedDefault);
  if (written == 0 || usedDefault) return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace kotonami::testing
