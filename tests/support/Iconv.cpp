/*
 * Converts through one iconv descriptor, opened by the constructor, reused by each Convert and
 * closed by the destructor; a failed open shows only in ok() and as nullopt from Convert.
 */
#include "Iconv.h"

#include <iconv.h>

namespace kotonami::testing {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct Iconv::Converter {
  iconv_t descriptor;
};

Iconv::Iconv(const char* to, const char* from)
    : converter_(std::make_unique<Converter>(Converter{iconv_open(to, from)})) {}

Iconv::~Iconv() {
  if (ok()) iconv_close(converter_->descriptor);
}

bool Iconv::ok() const { return converter_->descriptor != kNoDescriptor; }

std::optional<std::string> Iconv::Convert(std::string_view bytes) {
  if (!ok()) return std::nullopt;
  const iconv_t descriptor = converter_->descriptor;
  // Resets the shift state, which an earlier call that failed midway may have left changed.
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  std::string in(bytes);
  std::string out(4 * bytes.size() + 16, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  // With no input, the second call writes any closing escape, such as ESC ( B after ISO-2022-JP
  // kanji, so the length is taken after it.
  if (iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
      iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(outAt - out.data()));
  return out;
}

}  // namespace kotonami::testing
