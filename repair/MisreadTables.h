// The tables the misreadings stage works with, generated at first use from
// the charsets themselves through the converter: which bytes each wrong
// reading made of which character, and back.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kotonami::repair {

// The charsets a text is wrongly read in.
enum class Reader : std::uint8_t { Cp932, Cp1252, Cp850 };

// One charset's reading of bytes: what each character of the Basic
// Multilingual Plane came from (0 where no byte of the charset reads as it;
// below 0x100 one byte, above two, lead byte first). ASCII reads as itself
// and is not in the table.
struct ReaderTable {
  bool present = false;                 // the converter knows the charset
  std::vector<std::uint16_t> bytesOf;   // by code point, 0x10000 entries
  // Characters that more than one code reads as (CP932's NEC and IBM rows
  // repeat each other): which one the wrong reading saw is not known.
  std::vector<bool> twice;
  // Characters beyond the BMP (JIS X 0213's rarer kanji) and their bytes,
  // sorted by code point.
  std::vector<std::pair<char32_t, std::uint16_t>> astral;
};

// The bytes `code` is read from in `table`, 0 for none.
std::uint16_t BytesIn(const ReaderTable& table, char32_t code);

struct MisreadTables {
  std::array<ReaderTable, 3> readers;  // by Reader
  // CP932's two-byte characters by their bytes (lead << 8 | trail), 0 where
  // none; its single bytes 0xA1-0xDF are half-width katakana.
  std::vector<char16_t> cp932Pairs;
  // What CP1252 makes of 0x80-0x9F: low quotes, dagger, per mille...
  std::vector<char32_t> cp1252Signs;
  // The kanji CP932 makes of a UTF-8 lead byte 0xE3-0xE9 and a continuation
  // byte, and among them those of 0xE3 0x81-0x83, the leads of all kana.
  std::vector<char32_t> crowdKanji, kanaCrowdKanji;  // sorted
};

// Built once, on the first call, from the converter.
const MisreadTables& Tables();

// Shift_JIS-2004's two-byte characters, which it reads differently from
// CP932 only where CP932 has its NEC and IBM rows: built on the first call,
// not present where the converter lacks the charset (Windows' code pages).
const ReaderTable& Sjis2004Reader();

}  // namespace kotonami::repair
