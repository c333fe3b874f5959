// The system's CP932 converter, as the text box's rules use it: the C
// library's iconv, or on Windows the system's code page 932.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kotonami {

// A noncharacter: CP932 never decodes to it.
inline constexpr char16_t Cp932NoCharacter = 0xFFFF;

class Cp932Codec {
 public:
  Cp932Codec();  // throws std::system_error where the system lacks CP932
  ~Cp932Codec();
  Cp932Codec(const Cp932Codec&) = delete;
  Cp932Codec& operator=(const Cp932Codec&) = delete;

  // Decodes `bytes` whole into one character of the Basic Multilingual Plane,
  // where CP932 has all its characters. Returns Cp932NoCharacter unless they
  // are exactly one character the text box can hold; `incomplete` tells
  // whether they are only the start of one.
  char16_t DecodeWhole(std::string_view bytes, bool& incomplete);

  // True when `character` encodes to exactly `bytes`.
  bool EncodesTo(char16_t character, std::string_view bytes);

  // Appends the CP932 bytes of `run`; a character that CP932 lacks, or a
  // lone surrogate, becomes "?".
  void AppendEncoded(std::u16string_view run, std::string& bytes);

 private:
  struct Converters;  // the system's own
  std::unique_ptr<Converters> converters_;
};

}  // namespace kotonami
