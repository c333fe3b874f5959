#include "Iconv.h"

#include <cstdio>
#include <cstdlib>

namespace kotonami::testing {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

Iconv::Iconv(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}

Iconv::~Iconv() {
  if (ok()) iconv_close(descriptor_);
}

bool Iconv::ok() const { return descriptor_ != kNoDescriptor; }

std::optional<std::string> Iconv::Convert(std::string_view bytes) {
  if (!ok()) return std::nullopt;
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  std::string in(bytes);
  std::string out(4 * bytes.size() + 16, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  if (iconv(descriptor_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
      iconv(descriptor_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(outAt - out.data()));
  return out;
}

std::string ShiftJis(std::string_view utf8) {
  Iconv toShiftJis("SHIFT_JIS", "UTF-8");
  const std::optional<std::string> converted = toShiftJis.Convert(utf8);
  if (!converted) {
    std::fprintf(stderr, "no Shift_JIS for the test text \"%.*s\"\n", int(utf8.size()),
                 utf8.data());
    std::abort();
  }
  return *converted;
}

}  // namespace kotonami::testing
