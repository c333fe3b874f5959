// Short random texts made of pieces of every kind of damage, and of the
// bytes around them that the stages must treat alike: the differential tests
// cut them at every length. A fixed seed gives the same texts every run.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "Texts.h"

namespace kotonami::testing {

// Texts of every kind, or only their 7-bit bytes: JIS text has no byte of
// 0x80 or more, and half-width exclusive mode takes such text by a path of
// its own, which stops at nothing but escape sequences.
enum class ByteRange { Any, SevenBit };

class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed, ByteRange bytes = ByteRange::Any)
      : random_(seed), bytes_(bytes) {}

  unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

  // A text of about `size` bytes made of pieces of every kind of damage,
  // and of the bytes around them that the stages must treat alike. 7-bit
  // texts are the same pieces without their bytes of 0x80 or more.
  std::string Text(std::size_t size) {
    std::string text;
    while (text.size() < size) {
      AddPiece(text);
      if (bytes_ == ByteRange::SevenBit) {
        std::erase_if(text, [](char byte) { return static_cast<std::uint8_t>(byte) >= 0x80; });
      }
    }
    return text;
  }

 private:
  static constexpr std::string_view kPieces[] = {"=?ISO-2022-JP?B?",
                                                 "=?iso-2022-jp?B?",
                                                 "=?Iso-2022-jp?B?",
                                                 "?=",
                                                 "=",
                                                 "?",
                                                 "\x1B$B",
                                                 "\x1B$J",
                                                 "\x1B(J",
                                                 "\x1B(@",
                                                 "\x1B(B",
                                                 "\x1B$@",
                                                 "\x1B(I",
                                                 "\x1B",
                                                 "^[$B",
                                                 "^[$J",
                                                 "^[(J",
                                                 "^[(@",
                                                 "^[(B",
                                                 "^[$@",
                                                 "^[",
                                                 "^",
                                                 "$B",
                                                 "(B",
                                                 " ",
                                                 "\r\n",
                                                 "\t",
                                                 "Subject: ",
                                                 "meeting 10:30",
                                                 "\x7F",
                                                 "\x80",
                                                 "\xFF",
                                                 "\x82\xA0",
                                                 "\x88\x9F",
                                                 "\x82\r\n\xA0",
                                                 "\xB1\xB2",
                                                 "\xE0",
                                                 "\x82"};

  std::string JisRun(unsigned characters) {
    std::string run;
    for (unsigned i = 0; i < characters; ++i) {
      run += static_cast<char>(Below(3) ? 0x24 + Below(2) : 0x21 + Below(94));
      run += static_cast<char>(0x21 + Below(94));
    }
    return run;
  }

  void AddPiece(std::string& text) {
    switch (Below(10)) {
      case 0:  // a real encoded word, now and then folded or cut short
      {
        std::string digits = texts::Base64("\x1B$B" + JisRun(1 + Below(20)) + "\x1B(B");
        if (Below(4) == 0) digits.insert(Below(digits.size() + 1), Below(2) ? "\r\n " : "!");
        text += Below(2) ? "=?ISO-2022-JP?B?" : "=?iso-2022-jp?B?";
        text += digits;
        if (Below(8)) text += "?=";
        break;
      }
      case 1:  // JIS with its escapes, lost or as the caret form
      {
        const std::string_view escape = Below(3) == 0 ? "" : Below(2) ? "\x1B" : "^[";
        text += std::string(escape) + "$B" + JisRun(Below(30)) + std::string(escape) + "(B";
        break;
      }
      case 2:  // Shift_JIS, now and then split by a line break
        for (unsigned i = Below(30); i > 0; --i) {
          text += static_cast<char>(Below(2) ? 0x82 : 0x81 + Below(31));
          if (Below(10) == 0) text += "\r\n";
          text += static_cast<char>(0x40 + Below(0xBD));
        }
        break;
      case 3:  // any bytes at all
        for (unsigned i = Below(20); i > 0; --i) text += static_cast<char>(Below(256));
        break;
      case 4:  // a long run of one byte
        text.append(Below(40), static_cast<char>(Below(256)));
        break;
      default:
        text += kPieces[Below(std::size(kPieces))];
        break;
    }
  }

  std::mt19937 random_;
  ByteRange bytes_;
};

}  // namespace kotonami::testing
