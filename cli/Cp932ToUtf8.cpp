#include "Cp932ToUtf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

namespace kotonami::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct IconvCloser {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Converter OpenCp932ToUtf8() {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::system_error(errno, std::generic_category(), "iconv CP932 to UTF-8");
  }
  return Converter(cd);
}

}  // namespace

void Cp932ToUtf8(std::string_view cp932, const std::function<void(std::string_view)>& sink) {
  Cp932ToUtf8Part(cp932, false, sink);
}

std::size_t Cp932ToUtf8Part(std::string_view cp932, bool more,
                            const std::function<void(std::string_view)>& sink) {
  const Converter converter = OpenCp932ToUtf8();
  std::array<char, 64 * 1024> chunk;
  char* out = chunk.data();
  std::size_t outLeft = chunk.size();
  const auto flush = [&] {
    if (out != chunk.data()) sink({chunk.data(), static_cast<std::size_t>(out - chunk.data())});
    out = chunk.data();
    outLeft = chunk.size();
  };

  // iconv's interface takes a non-const input pointer but never writes through it.
  char* in = const_cast<char*>(cp932.data());
  std::size_t inLeft = cp932.size();
  while (inLeft > 0) {
    const std::size_t done = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
    const int error = (done == static_cast<std::size_t>(-1)) ? errno : 0;
    // EINVAL: the text ends inside a character, which can only be a lone
    // lead byte; its trail byte may be in the part that follows.
    if (error == EINVAL && more) break;
    // EILSEQ: no CP932 character starts here. EINVAL at the end of the text:
    // a lone lead byte. Either way one byte is replaced and the rest
    // converted. E2BIG: the chunk is full.
    if (error == EILSEQ || error == EINVAL) {
      if (outLeft < kReplacement.size()) flush();
      out = std::copy(kReplacement.begin(), kReplacement.end(), out);
      outLeft -= kReplacement.size();
      ++in;
      --inLeft;
    } else if (error == E2BIG) {
      flush();
    } else if (error != 0) {
      throw std::system_error(error, std::generic_category(), "iconv CP932 to UTF-8");
    }
  }
  flush();
  return cp932.size() - inLeft;
}

}  // namespace kotonami::cli
