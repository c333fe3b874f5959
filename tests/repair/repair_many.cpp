// Writes what the repair gives, one line of hex each, to the named file: the
// charsets' readings of every byte and pair (and of every EUC-JP triple),
// the JIS table, the mail charsets a word may be labelled with, and RepairText
// on a few thousand random mail-like texts (fixed seed). Builds for different
// systems, each with its own charset library, run it and compare the files
// byte for byte.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Charsets.h"
#include "Repair.h"
#include "Texts.h"

namespace {

using kotonami::testing::Hex;
using kotonami::texts::Random;
namespace repair = kotonami::repair;

constexpr std::uint64_t kSeed = 20261216;
constexpr int kTexts = 4000;

// The labels of words whose charsets every build reads through its charset
// library, and one that none knows.
constexpr std::string_view kNamedCharsets[] = {
    "us-ascii",    "ascii",        "iso-8859-1",   "latin1",       "iso-8859-2",
    "iso-8859-3",  "iso-8859-4",   "iso-8859-5",   "iso-8859-6",   "iso-8859-9",
    "iso-8859-13", "iso-8859-15",  "koi8-r",       "windows-1250", "windows-1251",
    "windows-1252", "windows-1253", "windows-1254", "windows-1256", "windows-1257",
    "x-unknown"};

std::string Converted(const repair::Converter& converter, std::string_view bytes) {
  std::string out;
  repair::TextOutput output(out);
  std::string bad;
  converter.Append(bytes, output, [&bad](std::size_t offset) { bad += " !" + std::to_string(offset); });
  return Hex(out) + bad;
}

// Every byte alone and every pair; for EUC-JP every triple after 0x8F.
void WriteCharset(std::ofstream& out, std::string_view name, const repair::Converter& converter,
                  bool triples) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    out << name << ' ' << Converted(converter, std::string(1, static_cast<char>(byte))) << '\n';
  }
  for (unsigned first = 0x80; first < 0x100; ++first) {
    out << name << ' ' << std::hex << first << std::dec << ':';
    for (unsigned second = 0; second < 256; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      out << ' ' << Converted(converter, pair) << ';';
    }
    out << '\n';
  }
  if (!triples) return;
  for (unsigned second = 0x80; second < 0x100; ++second) {
    out << name << " 8f" << std::hex << second << std::dec << ':';
    for (unsigned third = 0; third < 256; ++third) {
      const std::string triple{'\x8F', static_cast<char>(second), static_cast<char>(third)};
      out << ' ' << Converted(converter, triple) << ';';
    }
    out << '\n';
  }
}

void WriteCharsets(std::ofstream& out) {
  WriteCharset(out, "CP932", repair::OpenCharset(repair::Charset::Cp932), false);
  WriteCharset(out, "EUC-JP", repair::OpenCharset(repair::Charset::EucJp), true);
  for (unsigned row = 0x21; row <= 0x7E; ++row) {
    out << "JIS " << std::hex << row << ':';
    for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
      out << ' ' << static_cast<unsigned long>(repair::JisCharacter(row, cell));
    }
    out << std::dec << '\n';
  }
  for (const std::string_view name : kNamedCharsets) {
    const auto converter = repair::Converter::Open(std::string(name));
    if (!converter) {
      out << name << " unknown\n";
      continue;
    }
    WriteCharset(out, name, *converter, false);
  }
}

// A JIS X 0208 code from anywhere in the table, the NEC and IBM rows, the
// user-defined rows and the empty cells included.
kotonami::texts::Jis AnyJis(Random& random) {
  if (random.Between(0, 3) > 0) return kotonami::texts::JapaneseCharacter(random);
  return {static_cast<std::uint8_t>(random.Between(0x21, 0x7E)),
          static_cast<std::uint8_t>(random.Between(0x21, 0x7E))};
}

std::string JisBytes(Random& random, unsigned count) {
  std::string run;
  for (unsigned i = 0; i < count; ++i) {
    const kotonami::texts::Jis c = AnyJis(random);
    run += static_cast<char>(c.row);
    run += static_cast<char>(c.cell);
  }
  return run;
}

std::string ShiftJisBytes(Random& random, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) kotonami::texts::AppendShiftJis(text, AnyJis(random));
  return text;
}

std::string EucJpBytes(Random& random, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) {
    if (random.Between(0, 9) == 0) {  // JIS X 0212 or half-width katakana
      text += random.Between(0, 1) == 0 ? "\x8F" : "\x8E";
    }
    const kotonami::texts::Jis c = AnyJis(random);
    text += static_cast<char>(c.row | 0x80);
    text += static_cast<char>(c.cell | 0x80);
  }
  return text;
}

std::string Utf8Bytes(Random& random, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) {
    kotonami::texts::AppendUtf8(text, kotonami::texts::JapaneseCharacter(random));
  }
  return text;
}

std::string RandomBytes(Random& random, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += static_cast<char>(random.Between(0, 255));
  return text;
}

std::string QuotedPrintable(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '=' && byte != '?' && byte != '_') {
      out += c;
    } else {
      out += {'=', kDigits[byte >> 4], kDigits[byte & 15]};
    }
  }
  return out;
}

// An encoded word: a label, and bytes of that charset or of another one.
std::string EncodedWord(Random& random) {
  static constexpr std::string_view kLabels[] = {
      "ISO-2022-JP", "iso-2022-jp", "ISO-2022-JP-MS", "CP50221", "Shift_JIS", "windows-31j",
      "EUC-JP",      "euc-jp",      "UTF-8",          "utf-8",   "US-ASCII",  "ISO-8859-1",
      "latin1",      "windows-1252", "KOI8-R",    "x-unknown"};
  const std::string_view label = kLabels[random.Between(0, std::size(kLabels) - 1)];
  const unsigned count = random.Between(1, 12);
  std::string bytes;
  switch (random.Between(0, 4)) {
    case 0: bytes = "\x1B$B" + JisBytes(random, count) + "\x1B(B"; break;
    case 1: bytes = ShiftJisBytes(random, count); break;
    case 2: bytes = EucJpBytes(random, count); break;
    case 3: bytes = Utf8Bytes(random, count); break;
    default: bytes = RandomBytes(random, count); break;
  }
  const bool q = random.Between(0, 2) == 0;
  std::string word = "=?" + std::string(label) + (q ? "?Q?" : "?B?");
  word += q ? QuotedPrintable(bytes) : kotonami::texts::Base64(bytes);
  switch (random.Between(0, 9)) {
    case 0: break;                                  // cut short
    case 1: word += "=?="; break;                   // bad padding
    default: word += "?="; break;
  }
  return word;
}

// A JIS run with its ESC bytes, in the caret form, with ESC lost or shown as
// "?"; now and then half-width katakana, a "(J" end or no end.
std::string JisRun(Random& random) {
  static constexpr std::string_view kEscapes[] = {"\x1B", "^[", "", "?"};
  const std::string_view escape = kEscapes[random.Between(0, 3)];
  std::string run = std::string(escape) + (random.Between(0, 4) == 0 ? "$@" : "$B");
  run += JisBytes(random, random.Between(1, 16));
  if (random.Between(0, 5) == 0) run += std::string(escape) + "(I" + "1234";
  switch (random.Between(0, 5)) {
    case 0: break;
    case 1: run += std::string(escape) + "(J"; break;
    default: run += std::string(escape) + "(B"; break;
  }
  return run;
}

// Shift_JIS with now and then a line break inside a character.
std::string SplitShiftJis(Random& random) {
  std::string text = ShiftJisBytes(random, random.Between(1, 30));
  static constexpr std::string_view kBreaks[] = {"\r\n", "\n", "\r"};
  const std::size_t at = random.Between(0, static_cast<unsigned>(text.size()));
  text.insert(at, kBreaks[random.Between(0, 2)]);
  return text;
}

// The text's own bytes between the damage: UTF-8, Shift_JIS split now and
// then, EUC-JP, or a mix of all three and of stray bytes.
enum class Body { Utf8, ShiftJis, EucJp, Mixed };

std::string BodyPiece(Random& random, Body body) {
  switch (body == Body::Mixed ? random.Between(0, 3) : static_cast<unsigned>(body)) {
    case 0: return Utf8Bytes(random, random.Between(1, 20));
    case 1: return SplitShiftJis(random);
    case 2: return EucJpBytes(random, random.Between(1, 20));
    default: return RandomBytes(random, random.Between(1, 4));
  }
}

std::string MailLikeText(Random& random, std::size_t size) {
  static constexpr std::string_view kAscii[] = {"Subject: ", "From: ", " ", "\r\n", "\n",
                                                "\r\n ", "Re: ", "$5 ", "a=?b ", "(B",
                                                std::string_view("\0", 1)};
  const auto body = static_cast<Body>(random.Between(0, 3));
  std::string text;
  while (text.size() < size) {
    switch (random.Between(0, 7)) {
      case 0: case 1: text += kAscii[random.Between(0, std::size(kAscii) - 1)]; break;
      case 2: text += kotonami::texts::AsciiWord(random); break;
      case 3: text += EncodedWord(random); break;
      case 4: text += JisRun(random); break;
      case 5: text += EncodedWord(random) + (random.Between(0, 1) ? " " : "\r\n ") + EncodedWord(random); break;
      default: text += BodyPiece(random, body); break;
    }
  }
  return text;
}

void WriteRepaired(std::ofstream& out, const std::string& text) {
  const repair::Repaired repaired = repair::RepairText(text);
  out << Hex(repaired.text) << '\n';
  for (const repair::Note& note : repaired.notes) {
    out << "  " << note.offset << ' ' << note.length << ' ' << static_cast<int>(note.damage) << ' '
        << note.repaired << ' ' << Hex(note.result) << " | " << note.reason << '\n';
  }
}

// Mostly short texts of one kind of bytes or a mix; every hundredth is long.
void WriteRandomTexts(std::ofstream& out) {
  Random random(kSeed);
  for (int t = 0; t < kTexts; ++t) {
    const std::size_t size = t % 100 == 99 ? 2000 + random.Between(0, 20000) : random.Between(0, 600);
    WriteRepaired(out, MailLikeText(random, size));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: repair_many OUTPUT_FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  WriteCharsets(out);
  WriteRandomTexts(out);
  out.close();
  if (!out) {
    std::fprintf(stderr, "repair_many: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
