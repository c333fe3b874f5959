// The system's iconv as an oracle for tests: what the C library makes of a
// text in one character set in another.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kotonami::testing {

class Iconv {
 public:
  // Character set names as iconv_open takes them ("SHIFT_JIS", "UTF-8"). On
  // Windows the system's code pages stand in for iconv, for UTF-8 and
  // SHIFT_JIS (code page 932) only, and UTF-16LE as a target.
  Iconv(const char* to, const char* from);
  ~Iconv();
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const;

  // The whole of `bytes` converted from the initial shift state; nullopt
  // when iconv refuses any of it.
  std::optional<std::string> Convert(std::string_view bytes);

 private:
  struct Converter;  // the platform's own
  std::unique_ptr<Converter> converter_;
};

// UTF-8 text in Shift_JIS, for writing expected results readably. Aborts the
// test program if the text has a character Shift_JIS lacks.
std::string ShiftJis(std::string_view utf8);

}  // namespace kotonami::testing
