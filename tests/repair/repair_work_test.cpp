// Every stage of the repair is linear in the text: on hostile shapes (each
// escape and opening repeated, in each form, with and without text between,
// and encoded words of every unusual length) the bytes it reads per byte of
// text stay below a constant, and do not grow with the text. Work is
// counted, not timed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Repair.h"
#include "RepairWork.h"

namespace kotonami::repair {
namespace {

struct Shape {
  std::string name;
  std::string head;  // once, before the units
  std::string unit;  // repeated to the size
};

std::vector<Shape> HostileShapes() {
  std::vector<Shape> shapes;
  const std::pair<const char*, std::string> escapes[] = {
      {"ESC", "\x1B"}, {"^[", "^["}, {"lost", ""}, {"?", "?"}};
  const char* designations[] = {"$B", "$@", "(I", "(B", "(J"};
  // Between the escapes: nothing, a kanji code, katakana, a byte that ends a
  // run, half a code, a line break, an 8-bit byte.
  const char* between[] = {"", "$3", "1", " ", "x", "\n", "\xA4"};
  for (const auto& [form, escape] : escapes) {
    for (const char* designation : designations) {
      for (const char* text : between) {
        shapes.push_back({form + std::string(designation) + "+" + text, "",
                          escape + designation + text});
      }
      // A kanji run opened once, then the escape repeated.
      shapes.push_back({form + std::string("$B then ") + designation, escape + "$B",
                        escape + designation});
    }
  }
  shapes.push_back({"?$B then $B", "", "?$B$B"});
  shapes.push_back({"^[$B then ^[(I1", "^[$B", "^[(I1"});
  shapes.push_back({"one long word", "=?utf-8?B?", "44GC"});
  shapes.push_back({"one long Q word", "=?utf-8?Q?", "=E3=81=82$B^["});
  shapes.push_back({"one long word of pads", "=?utf-8?B?", "===="});
  shapes.push_back({"a long charset name", "=?", "abcd"});
  shapes.push_back({"a long language", "=?utf-8*", "abcd"});
  shapes.push_back({"small words on one line", "", "=?utf-8?B?44GC?= "});
  shapes.push_back({"small words folded", "", "=?iso-2022-jp?B?GyRCJEgbKEI=?=\r\n "});
  shapes.push_back({"words of no charset", "", "=?x-none?B?YQ==?= "});
  shapes.push_back({"openings of words", "", "=?"});
  shapes.push_back({"openings of words and names", "", "=?a?b?"});
  shapes.push_back({"words cut short", "", "=?utf-8?B?5pel "});
  shapes.push_back({"split characters", "", "\x82\r\n"});
  shapes.push_back({"bytes of no character", "", "\xFF"});
  // Mail: messages and fields found, bodies decoded, boundaries matched.
  const std::string message = "From: a@example.com\nSubject: x\n";
  shapes.push_back({"messages one after another", "", message + "\nx\n\n"});
  shapes.push_back({"mbox messages", "", "From a@b Mon Dec  1 10:30:00 2026\n" + message + "\nx\n\n"});
  shapes.push_back({"fields of no message after blank lines", "", "\nA: b\nC: d\n"});
  shapes.push_back({"multipart bodies nested in each other", message,
                    "Content-Type: multipart/mixed; boundary=b\n\n--b\n"});
  shapes.push_back({"parts cut by soft breaks",
                    message + "Content-Type: multipart/mixed; boundary=b\n\n",
                    "--b\nContent-Type: text/plain; charset=iso-2022-jp\n"
                    "Content-Transfer-Encoding: quoted-printable\n\n=1B$B$3=\n$s=1B(B\n"});
  shapes.push_back({"one Base64 body",
                    message + "Content-Type: text/plain; charset=euc-jp\nContent-Transfer-Encoding: base64\n\n",
                    "xvzL3LjspM6l4aG8pes=\n"});
  shapes.push_back({"boundary lines almost a boundary",
                    message + "Content-Type: multipart/mixed; boundary=" + std::string(60, 'b') + "\n\n",
                    "--" + std::string(59, 'b') + "\n"});
  shapes.push_back({"RFC 2231 sections in one field", message + "Content-Type: text/plain;",
                    "\n n*0*=utf-8''%E3%81; n*1*=%82"});
  // Stretches whose charset is decided anew, stray bytes among letters,
  // SO openings, and words whose damage is read past (a line break, a
  // terminal's junk) without their end.
  shapes.push_back({"paragraphs of Latin-1", "", "G\xFC\n\n"});
  shapes.push_back({"paragraphs of Shift_JIS", "", "\x82\xA0\n\n"});
  shapes.push_back({"stray bytes between letters", "\xE3\x81\x82", "\xFCr"});
  shapes.push_back({"Shift_JIS among UTF-8", "\xE3\x81\x82", "\x82\xA0\x82\xA2 "});
  shapes.push_back({"SO openings", "", "\x0E" "1"});
  shapes.push_back({"words broken by line breaks", "", "=?utf-8?B?5p\r\n el"});
  shapes.push_back({"words broken by junk", "", "=?utf-8?B?5p\x1B[K"});
  shapes.push_back({"names broken by line breaks", "", "=?utf\n -8"});
  return shapes;
}

std::string Make(const Shape& shape, std::size_t size) {
  std::string text = shape.head;
  text.reserve(size + shape.unit.size());
  while (text.size() < size) text += shape.unit;
  return text;
}

// The worst shapes cost about 12 ("?$B" read as three forms of run, each
// opening looked at); a quadratic reading of 512 KiB reads each byte
// thousands of times.
constexpr double kMostReadingsPerByte = 32;

TEST(RepairWork, LinearOnHostileShapes) {
  for (const Shape& shape : HostileShapes()) {
    double perByte[2];
    const std::size_t sizes[] = {32 << 10, 512 << 10};
    for (int i = 0; i < 2; ++i) {
      const std::string text = Make(shape, sizes[i]);
      perByte[i] = static_cast<double>(CountRepairWork(text)) / static_cast<double>(text.size());
      EXPECT_LT(perByte[i], kMostReadingsPerByte) << shape.name << ", " << text.size() << " bytes";
    }
    // Sixteen times the text, at most twice the work per byte (a run longer
    // than the repair keeps as it reads is read again); a quadratic reading
    // costs sixteen times.
    EXPECT_LT(perByte[1], perByte[0] * 2 + 1) << shape.name;
  }
}

// The counting itself: clean text is read a few times over (the look for
// mail, the UTF-8 check, the copy, the misread stage's look at each block),
// and a text of openings, each read as three forms of run, costs more.
TEST(RepairWork, CountsWhatIsRead) {
  const std::string plain(1 << 16, 'a');
  const std::size_t plainWork = CountRepairWork(plain);
  EXPECT_GE(plainWork, plain.size());
  EXPECT_LT(plainWork, 8 * plain.size());
  std::string signs;
  while (signs.size() < plain.size()) signs += "?$B";
  EXPECT_GT(CountRepairWork(signs), plainWork);
}

}  // namespace
}  // namespace kotonami::repair
