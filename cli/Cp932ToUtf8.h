// Shift_JIS as Windows writes it (code page 932) to UTF-8, for reading the
// result in a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kotonami::cli {

// Converts the characters of `cp932` with the system's iconv, or on Windows
// its code page 932. Each byte that does not start a CP932 character (0x80,
// 0xA0, 0xFD-0xFF, a lead byte without a fitting trail byte) becomes U+FFFD,
// and conversion goes on at the next byte: no byte is dropped unseen. With
// `more` (more of the text follows) a lead byte that ends `cp932` is left
// unconverted, since its trail byte may come next; without, it becomes
// U+FFFD too. Returns the bytes taken. The UTF-8 is handed to `sink` a chunk
// of up to 64 KB at a time, so that a long text is written out without a
// whole UTF-8 copy of it in memory. Throws std::system_error if the system
// lacks CP932.
std::size_t Cp932ToUtf8Part(std::string_view cp932, bool more,
                            const std::function<void(std::string_view)>& sink);

// A text handed over in parts, converted as if the parts were one text: a
// lead byte that ends a part waits for the next part.
class Cp932ToUtf8Parts {
 public:
  explicit Cp932ToUtf8Parts(std::function<void(std::string_view)> sink)
      : sink_(std::move(sink)) {}
  void Convert(std::string_view part);
  // The end of the text: a lead byte still waiting becomes U+FFFD.
  void Finish();

 private:
  std::function<void(std::string_view)> sink_;
  std::string waiting_;  // a lead byte, or nothing
};

}  // namespace kotonami::cli
