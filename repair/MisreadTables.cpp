#include "MisreadTables.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "Charsets.h"

namespace kotonami::repair {
namespace {

// The one character `bytes` read as in `converter`, or 0 when they read as
// none or as more than one.
char32_t ReadOne(const Converter& converter, std::string_view bytes) {
  std::string utf8;
  TextOutput out(utf8);
  bool bad = false;
  converter.Append(bytes, out, [&bad](std::size_t) { bad = true; });
  const auto* at = Bytes(utf8);
  const std::size_t length = Utf8CharLength(at, utf8.size());
  if (bad || length == 0 || length != utf8.size()) return 0;
  // Decode the one character: its lead's payload bits, then six per byte.
  char32_t code = length == 1 ? at[0] : at[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = code << 6 | (at[i] & 0x3F);
  return code;
}

void Put(ReaderTable& table, char32_t code, std::uint16_t bytes) {
  if (code < 0x80 || code >= 0x10000) return;
  // The first bytes that read as a character are kept; a character read
  // from other bytes as well is marked.
  if (table.bytesOf[code] == 0) {
    table.bytesOf[code] = bytes;
  } else if (table.bytesOf[code] != bytes) {
    table.twice[code] = true;
  }
}

ReaderTable SingleByteReader(const char* name) {
  ReaderTable table;
  const std::optional<Converter> converter = Converter::Open(name);
  if (!converter) return table;
  table.present = true;
  table.bytesOf.assign(0x10000, 0);
  table.twice.assign(0x10000, false);
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const char c = static_cast<char>(byte);
    Put(table, ReadOne(*converter, std::string_view(&c, 1)), static_cast<std::uint16_t>(byte));
  }
  return table;
}

bool IsLead(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

MisreadTables Build() {
  MisreadTables tables;
  tables.cp932Pairs.assign(0x10000, 0);
  ReaderTable& cp932 = tables.readers[static_cast<int>(Reader::Cp932)];
  if (const std::optional<Converter> converter = Converter::Open("cp932")) {
    cp932.present = true;
    cp932.bytesOf.assign(0x10000, 0);
    cp932.twice.assign(0x10000, false);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const char c = static_cast<char>(byte);
      if (!IsLead(byte)) Put(cp932, ReadOne(*converter, std::string_view(&c, 1)), static_cast<std::uint16_t>(byte));
    }
    // Rows 0xED and 0xEE repeat the IBM rows 0xFA-0xFC, which converters
    // write for those characters: they come last, so that the others win.
    std::vector<unsigned> leads;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (IsLead(lead) && lead != 0xED && lead != 0xEE) leads.push_back(lead);
    }
    leads.push_back(0xED);
    leads.push_back(0xEE);
    for (const unsigned lead : leads) {
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const char32_t code = ReadOne(*converter, std::string_view(pair, 2));
        if (code == 0 || code >= 0x10000) continue;
        const auto bytes = static_cast<std::uint16_t>(lead << 8 | trail);
        tables.cp932Pairs[bytes] = static_cast<char16_t>(code);
        Put(cp932, code, bytes);
        // UTF-8 lead bytes of kana and kanji, read with a continuation.
        if (lead >= 0xE3 && lead <= 0xE9 && trail >= 0x80 && trail <= 0xBF) {
          tables.crowdKanji.push_back(code);
          if (lead == 0xE3 && trail <= 0x83) tables.kanaCrowdKanji.push_back(code);
        }
      }
    }
  }
  ReaderTable& cp1252 = tables.readers[static_cast<int>(Reader::Cp1252)];
  cp1252 = SingleByteReader("windows-1252");
  if (cp1252.present) {
    for (char32_t code = 0x80; code < 0x10000; ++code) {
      const std::uint16_t bytes = cp1252.bytesOf[code];
      if (bytes >= 0x80 && bytes <= 0x9F) tables.cp1252Signs.push_back(code);
    }
    // Latin-1 reads 0x80-0x9F as the C1 controls: one table serves both.
    for (char32_t code = 0x80; code <= 0x9F; ++code) Put(cp1252, code, static_cast<std::uint16_t>(code));
  }
  tables.readers[static_cast<int>(Reader::Cp850)] = SingleByteReader("cp850");
  std::sort(tables.crowdKanji.begin(), tables.crowdKanji.end());
  std::sort(tables.kanaCrowdKanji.begin(), tables.kanaCrowdKanji.end());
  std::sort(tables.cp1252Signs.begin(), tables.cp1252Signs.end());
  return tables;
}

ReaderTable BuildSjis2004() {
  ReaderTable table;
  const std::optional<Converter> converter = Converter::Open("SHIFT_JISX0213");
  if (!converter) return table;
  table.present = true;
  table.bytesOf.assign(0x10000, 0);
  table.twice.assign(0x10000, false);
  // Single bytes: half-width katakana, and where JIS-Roman has the yen
  // sign and the overline for ASCII's backslash and tilde.
  for (unsigned byte = 0x21; byte <= 0xDF; ++byte) {
    if (byte >= 0x7F && byte < 0xA1) continue;
    const char c = static_cast<char>(byte);
    Put(table, ReadOne(*converter, std::string_view(&c, 1)), static_cast<std::uint16_t>(byte));
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char32_t code = ReadOne(*converter, std::string_view(pair, 2));
      const auto bytes = static_cast<std::uint16_t>(lead << 8 | trail);
      if (code >= 0x10000) {
        table.astral.emplace_back(code, bytes);
      } else if (code != 0) {
        Put(table, code, bytes);
      }
    }
  }
  std::sort(table.astral.begin(), table.astral.end());
  return table;
}

}  // namespace

std::uint16_t BytesIn(const ReaderTable& table, char32_t code) {
  if (!table.present) return 0;
  if (code < 0x10000) return table.bytesOf[code];
  const auto at = std::lower_bound(table.astral.begin(), table.astral.end(), std::make_pair(code, std::uint16_t{0}));
  return at != table.astral.end() && at->first == code ? at->second : 0;
}

const MisreadTables& Tables() {
  static const MisreadTables tables = Build();
  return tables;
}

const ReaderTable& Sjis2004Reader() {
  static const ReaderTable table = BuildSjis2004();
  return table;
}

}  // namespace kotonami::repair
