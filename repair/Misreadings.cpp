#include "Misreadings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "GarbleMeasure.h"
#include "MisreadTables.h"
#include "kernels/Kernels.h"

namespace kotonami::repair {
namespace {

// ---- Finding the marks of a misreading, a block at a time ----

// The first bytes of the UTF-8 of every mark: C1 controls and Latin-1 signs
// (0xC2), Latin-1 letters (0xC3), CP1252's signs (0xC5 0xC6 0xCB), U+7E3A
// U+7E67 U+7E5D (0xE7) and half-width katakana (0xEF). CP1252's signs of
// 0xE2 (dashes, quotes, "...") and box drawing are no mark of their own:
// Japanese uses them, and every misreading that makes them makes Latin-1
// letters or signs beside them.
// 0xF0 leads the marks of CP932 read as Shift_JIS-2004: kanji of the
// ideographic planes (U+20000-U+2FFFF), some of which Shift_JIS-2004 reads
// where CP932 has its IBM kanji; emoji (0xF0 0x9F) are none.
constexpr std::array<std::uint8_t, 8> kMarkLeads = {0xC2, 0xC3, 0xC5, 0xC6, 0xCB, 0xE7, 0xEF, 0xF0};

bool IsMarkLead(std::uint8_t byte) {
  return std::find(kMarkLeads.begin(), kMarkLeads.end(), byte) != kMarkLeads.end();
}

bool IsAsciiNonLower(std::uint8_t byte) { return byte > 0x20 && byte < 0x7F && !(byte >= 'a' && byte <= 'z'); }

// Whether the character at `at` is a mark of some misreading. A Latin-1
// letter or sign is one only beside another non-ASCII character, or with
// an ASCII capital, digit or sign between it and the next ("âCâ", "Á0ë"):
// alone among ASCII letters it is European text ("café", "¿Qué?").
bool IsMark(const std::uint8_t* text, std::size_t at, std::size_t size) {
  const std::uint8_t* p = text + at;
  const std::size_t left = size - at;
  const std::uint8_t second = left > 1 ? p[1] : 0, third = left > 2 ? p[2] : 0;
  switch (p[0]) {
    case 0xC2:
      if (second < 0xA0) return true;  // C1
      [[fallthrough]];
    case 0xC3: {
      const bool before = at > 0 && text[at - 1] >= 0x80;
      const bool after = third >= 0x80;
      const bool alternate = left > 3 && IsAsciiNonLower(third) && (p[3] == 0xC2 || p[3] == 0xC3);
      return before || after || alternate;
    }
    case 0xC5: case 0xC6: case 0xCB: return true;
    case 0xE7:  // U+7E3A, U+7E67, U+7E5D
      return (second == 0xB8 && third == 0xBA) || (second == 0xB9 && (third == 0xA7 || third == 0x9D));
    case 0xEF:  // half-width katakana U+FF61-U+FF9F
      return (second == 0xBD && third >= 0xA1) || (second == 0xBE && third <= 0x9F);
    case 0xF0:  // U+20000-U+2FFFF
      return second >= 0xA0 && second <= 0xAF;
    default: return false;
  }
}

// The first mark of a misreading from `at` on; `size` if none: the active
// kernel's block test (kernels/CleanTextScans.h, the same marks a block at a
// time) as far as its blocks go, then IsMark on the bytes after them.
std::size_t FindMark(const std::uint8_t* text, std::size_t at, std::size_t size) {
  for (at = kernels::Active().findMisreadMark(text, at, size); at < size; ++at) {
    if (IsMarkLead(text[at]) && IsMark(text, at, size)) return at;
  }
  return size;
}

// Stretches are cut at blanks and controls: no charset this stage reverses
// uses those bytes inside a character.
bool IsBlank(std::uint8_t byte) { return byte <= 0x20 || byte == 0x7F; }

// A stretch longer than this is judged in pieces.
constexpr std::size_t kMostStretch = 16 * 1024;

// ---- Code points ----

// Calls `f` with each code point of `utf8`, U+FFFD for each byte that
// starts no valid character.
template <typename F>
void ForEachCodePoint(std::string_view utf8, F f) {
  const std::uint8_t* bytes = Bytes(utf8);
  for (std::size_t at = 0; at < utf8.size();) {
    if (bytes[at] < 0x80) {
      f(static_cast<char32_t>(bytes[at++]));
      continue;
    }
    const std::size_t length = Utf8CharLength(bytes + at, utf8.size() - at);
    if (length == 0) {
      f(U'\uFFFD');
      ++at;
      continue;
    }
    char32_t code = bytes[at] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (bytes[at + i] & 0x3F);
    f(code);
    at += length;
  }
}

std::u32string ToCodePoints(std::string_view utf8) {
  std::u32string out;
  ForEachCodePoint(utf8, [&out](char32_t code) { out += code; });
  return out;
}

std::string ToUtf8(std::u32string_view codes) {
  std::string out;
  for (const char32_t code : codes) AppendCodePoint(code, out);
  return out;
}

// ---- Back to the bytes the wrong reading saw ----

// A byte as it was, a sure hole (U+FFFD, ・, □: bytes the wrong reading
// had no character for), or "?", which a converter writes for such bytes
// but which may be a question mark.
enum class ItemKind : std::uint8_t { Byte, Hole, Maybe };
struct Item {
  std::uint8_t byte = 0;
  ItemKind kind = ItemKind::Byte;
};

bool IsHole(const Item& item) { return item.kind != ItemKind::Byte; }

// The bytes `text` was read from in `reader`, or nullopt when a character
// is none that the reader gives.
std::optional<std::vector<Item>> BytesOf(std::u32string_view text, Reader reader) {
  const ReaderTable& table = Tables().readers[static_cast<int>(reader)];
  if (!table.present) return std::nullopt;
  std::vector<Item> items;
  items.reserve(text.size() * 2);
  for (const char32_t c : text) {
    if (c == U'?') {
      items.push_back({'?', ItemKind::Maybe});
    } else if (c < 0x80) {
      items.push_back({static_cast<std::uint8_t>(c), ItemKind::Byte});
    } else if (c == U'\uFFFD' || (reader == Reader::Cp932 && (c == U'・' || c == U'□')) ||
               (c < 0x10000 && table.twice[c])) {
      // A character that two codes read as stands for bytes not known.
      items.push_back({0, ItemKind::Hole});
    } else if (c < 0x10000 && table.bytesOf[c] != 0) {
      const std::uint16_t bytes = table.bytesOf[c];
      if (bytes > 0xFF) items.push_back({static_cast<std::uint8_t>(bytes >> 8), ItemKind::Byte});
      items.push_back({static_cast<std::uint8_t>(bytes & 0xFF), ItemKind::Byte});
    } else {
      return std::nullopt;
    }
  }
  return items;
}

// ---- The bytes read in the charset they were written in ----

bool IsContinuation(const Item& item) {
  return item.kind == ItemKind::Byte && item.byte >= 0x80 && item.byte <= 0xBF;
}

// Where a hole took bytes of a character: one U+FFFD for the character, the
// continuation bytes after the hole (at most three) belonging to it.
// A "?" right after the hole is taken for a second byte that had no
// reading rather than a question mark: a replacement, not a character.
std::size_t PastHole(const std::vector<Item>& items, std::size_t at) {
  for (std::size_t n = 0; at < items.size(); ++at) {
    if (items[at].kind == ItemKind::Maybe) continue;
    if (n++ == 3 || !IsContinuation(items[at])) break;
  }
  return at;
}

// UTF-8 with holes. `dropping`: the wrong reading dropped bytes it had no
// character for (CP1252's 0x81 0x8D 0x8F 0x90 0x9D, all continuation
// bytes), so a character short of continuations lost one.
std::optional<std::u32string> ReadUtf8(const std::vector<Item>& items, bool dropping) {
  std::u32string out;
  for (std::size_t at = 0; at < items.size();) {
    const Item& item = items[at];
    const bool nextContinues = at + 1 < items.size() && IsContinuation(items[at + 1]);
    if (item.kind == ItemKind::Hole || (item.kind == ItemKind::Maybe && nextContinues)) {
      out += U'\uFFFD';
      at = PastHole(items, at + 1);
      continue;
    }
    const std::uint8_t lead = item.byte;
    if (lead < 0x80) {
      out += lead;
      ++at;
      continue;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return std::nullopt;  // a continuation with no lead, or no UTF-8 byte
    std::uint8_t bytes[4] = {lead};
    std::size_t got = 1;
    while (got < length && at + got < items.size() && IsContinuation(items[at + got])) {
      bytes[got] = items[at + got].byte;
      ++got;
    }
    if (got < length) {
      const bool holed = at + got < items.size() && IsHole(items[at + got]);
      if (!holed && !dropping) return std::nullopt;
      out += U'\uFFFD';
      at = holed ? PastHole(items, at + got + 1) : at + got;
      continue;
    }
    if (Utf8CharLength(bytes, length) != length) return std::nullopt;  // overlong, surrogate
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (bytes[i] & 0x3F);
    out += code;
    at += length;
  }
  return out;
}

bool IsSjisLead(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsSjisTrail(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }
bool IsPlainByte(const std::vector<Item>& items, std::size_t at) {
  return at < items.size() && items[at].kind == ItemKind::Byte;
}
bool IsAlnum(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Whether the byte at `at` (in 0x40-0x7E) is better read as the trail of a
// lead byte that was lost than as ASCII: it stands alone between two-byte
// characters, as "[" of ー (0x81 0x5B) does when CP1252 drops 0x81.
bool OrphanTrail(const std::vector<Item>& items, std::size_t at, const std::u32string& out) {
  const std::uint8_t byte = items[at].byte;
  if (byte < 0x40 || byte > 0x7E || out.empty() || out.back() < 0x80) return false;
  return at + 1 == items.size() || (IsPlainByte(items, at + 1) && items[at + 1].byte >= 0x81);
}

// Whether a two-byte character of CP932 starts at `at`: then the byte there
// is not the trail of a lost lead byte.
bool StartsPair(const std::vector<Item>& items, std::size_t at, const std::vector<char16_t>& pairs) {
  return IsPlainByte(items, at) && IsSjisLead(items[at].byte) && IsPlainByte(items, at + 1) &&
         pairs[static_cast<std::size_t>(items[at].byte << 8 | items[at + 1].byte)] != 0;
}

bool IsTwoByte(char32_t c) { return c >= 0x100 && c != 0xFFFD && !(c >= 0xFF61 && c <= 0xFF9F); }

// Whether the half-width katakana byte at `at` is better read as the trail
// of a lead byte that was lost: alone between two-byte characters.
bool OrphanKana(const std::vector<Item>& items, std::size_t at, const std::u32string& out) {
  return !out.empty() && IsTwoByte(out.back()) && IsPlainByte(items, at + 1) && IsSjisLead(items[at + 1].byte);
}

// CP932 with holes; `dropping` as for UTF-8 (CP1252 drops lead bytes and
// trail bytes of CP932 alike). Where a byte was dropped, the character
// before may have taken the next lead byte for its trail: it is taken for
// lost too when its trail byte is one that leads.
std::optional<std::u32string> ReadCp932(const std::vector<Item>& items, bool dropping, bool& unsure) {
  const std::vector<char16_t>& pairs = Tables().cp932Pairs;
  std::u32string out;
  bool trailLeads = false;  // the last character is two bytes, the second a lead byte
  bool lostUnseen = false;  // a byte vanished, and with it, maybe, others unseen
  const auto dropped = [&]() {
    if (trailLeads) out.back() = U'\uFFFD';
    out += U'\uFFFD';
    trailLeads = false;
    lostUnseen = true;
  };
  for (std::size_t at = 0; at < items.size();) {
    const Item& item = items[at];
    if (item.kind != ItemKind::Byte) {
      // A hole at the start of a character lost its lead byte: the trail
      // after it goes with it. "?" is a question mark unless a lone trail
      // byte or another replacement follows it.
      const bool trailFollows = IsPlainByte(items, at + 1) && IsSjisTrail(items[at + 1].byte);
      const bool holeFollows = at + 1 < items.size() && IsHole(items[at + 1]);
      const bool lone = at + 2 >= items.size() || IsHole(items[at + 2]) || items[at + 2].byte >= 0x80;
      if (item.kind == ItemKind::Maybe && !holeFollows &&
          !(trailFollows && (!IsAlnum(items[at + 1].byte) || lone))) {
        out += U'?';
        ++at;
        continue;
      }
      // A byte after the hole that may be its trail or may lead the next
      // character leaves the rest unsure: no reversal.
      if (trailFollows && StartsPair(items, at + 1, pairs)) {
        unsure = true;
        return std::nullopt;
      }
      out += U'\uFFFD';
      at += trailFollows ? 2 : 1;
      continue;
    }
    const std::uint8_t byte = item.byte;
    if (byte < 0x80) {
      if (dropping && OrphanTrail(items, at, out)) {
        dropped();
      } else {
        out += byte;
        trailLeads = false;
      }
      ++at;
      continue;
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
      if (dropping && OrphanKana(items, at, out)) {
        dropped();
      } else {
        out += static_cast<char32_t>(0xFF61 + (byte - 0xA1));
        trailLeads = false;
      }
      ++at;
      continue;
    }
    if (!IsSjisLead(byte)) return std::nullopt;
    if (at + 1 < items.size() && IsHole(items[at + 1])) {
      out += U'\uFFFD';
      trailLeads = false;
      at += 2;
      continue;
    }
    if (!IsPlainByte(items, at + 1) || !IsSjisTrail(items[at + 1].byte)) {
      if (!dropping) return std::nullopt;
      dropped();
      ++at;
      continue;
    }
    const std::uint8_t trail = items[at + 1].byte;
    const char16_t code = pairs[static_cast<std::size_t>(byte << 8 | trail)];
    if (code == 0) {
      if (!dropping) return std::nullopt;
      dropped();
      ++at;
      continue;
    }
    out += code;
    trailLeads = IsSjisLead(trail);
    at += 2;
  }
  // Where one byte vanished without a trace, two may have: 0x83 0x8D 0x81
  // 0x5B (ロー) without 0x8D and 0x81 is 0x83 0x5B, ゼ. Nothing that follows
  // a vanished byte is sure.
  // The reading is given, marked unsure: the caller judges whether it would
  // have been taken.
  unsure = unsure || lostUnseen;
  return out;
}

bool IsEucByte(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xFE; }

// EUC-JP: JIS X 0208 (with the rows CP932 adds) and half-width katakana;
// JIS X 0212 is not reversed, nor text that lost bytes.
std::optional<std::u32string> ReadEucJp(const std::vector<Item>& items, bool& unsure) {
  std::u32string out;
  for (std::size_t at = 0; at < items.size();) {
    const Item& item = items[at];
    // Every byte of EUC-JP's characters is 0xA1-0xFE: past a lost byte,
    // nothing tells where characters start.
    if (item.kind == ItemKind::Hole) {
      unsure = true;
      return std::nullopt;
    }
    if (item.kind == ItemKind::Maybe) {
      out += U'?';
      ++at;
      continue;
    }
    const std::uint8_t byte = item.byte;
    if (byte < 0x80) {
      out += byte;
      ++at;
      continue;
    }
    if (byte != 0x8E && !IsEucByte(byte)) return std::nullopt;
    if (!IsPlainByte(items, at + 1)) return std::nullopt;
    const std::uint8_t trail = items[at + 1].byte;
    if (byte == 0x8E) {
      if (trail < 0xA1 || trail > 0xDF) return std::nullopt;
      out += static_cast<char32_t>(0xFF61 + (trail - 0xA1));
    } else {
      if (!IsEucByte(trail)) return std::nullopt;
      const char32_t code = JisCharacter(byte & 0x7F, trail & 0x7F);
      if (code == 0) return std::nullopt;
      out += code;
    }
    at += 2;
  }
  return out;
}

// UTF-16LE, without holes: a lost byte leaves no way to pair the others.
std::optional<std::u32string> ReadUtf16Le(const std::vector<Item>& items) {
  if (items.size() % 2 != 0) return std::nullopt;
  std::u32string out;
  for (std::size_t at = 0; at < items.size(); at += 2) {
    if (items[at].kind == ItemKind::Hole || items[at + 1].kind == ItemKind::Hole) return std::nullopt;
    const char32_t unit = items[at].byte | items[at + 1].byte << 8;
    if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < items.size()) {
      const char32_t low = items[at + 2].byte | items[at + 3].byte << 8;
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      out += 0x10000 + ((unit - 0xD800) << 10 | (low - 0xDC00));
      at += 2;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xE000) return std::nullopt;
    if (unit < 0x20 && unit != '\t') return std::nullopt;  // controls: no text
    // Most pairs of bytes are some character of UTF-16: only those of the
    // Japanese charsets are taken for text.
    const std::vector<std::uint16_t>& cp932 = Tables().readers[static_cast<int>(Reader::Cp932)].bytesOf;
    if (unit >= 0x80 && (cp932.empty() || cp932[unit] == 0)) return std::nullopt;
    out += unit;
  }
  return out;
}

// ---- The misreadings ----

enum class Writer : std::uint8_t { Utf8, Cp932, EucJp, Utf16Le };

struct Reading {
  Writer writer;  // the charset the text was written in
  Reader reader;  // the one it was wrongly read in
};

constexpr Reading kReadings[] = {
    {Writer::Utf8, Reader::Cp932},    {Writer::Utf8, Reader::Cp1252},  {Writer::Cp932, Reader::Cp1252},
    {Writer::EucJp, Reader::Cp1252},  {Writer::EucJp, Reader::Cp932},  {Writer::Cp932, Reader::Cp850},
    {Writer::Utf16Le, Reader::Cp1252},
};

// Readings on top of each other that are reversed, at most.
constexpr std::size_t kMostLayers = 3;

// `text` encoded back in the reader's charset and decoded in the writer's;
// `unsure` set where it failed only because lost bytes leave it unknown.
std::optional<std::u32string> Reverse(const Reading& reading, std::u32string_view text, bool& unsure) {
  const std::optional<std::vector<Item>> items = BytesOf(text, reading.reader);
  if (!items) return std::nullopt;
  // CP1252 has no character for five bytes, which converters drop.
  const bool dropping = reading.reader == Reader::Cp1252;
  switch (reading.writer) {
    case Writer::Utf8: return ReadUtf8(*items, dropping);
    case Writer::Cp932: return ReadCp932(*items, dropping, unsure);
    case Writer::EucJp: return ReadEucJp(*items, unsure);
    case Writer::Utf16Le: return ReadUtf16Le(*items);
  }
  return std::nullopt;
}

std::string_view WriterName(Writer writer) {
  switch (writer) {
    case Writer::Utf8: return "UTF-8";
    case Writer::Cp932: return "CP932";
    case Writer::EucJp: return "EUC-JP";
    case Writer::Utf16Le: return "UTF-16LE";
  }
  return "";
}

// The reader's name as the text shows it: without CP1252's own signs, the
// text may as well have been read as Latin-1, the older name.
std::string ReaderName(Reader reader, std::u32string_view text) {
  if (reader == Reader::Cp932) return "CP932";
  if (reader == Reader::Cp850) return "CP850";
  const std::vector<char32_t>& signs = Tables().cp1252Signs;
  for (const char32_t c : text) {
    if (std::binary_search(signs.begin(), signs.end(), c)) return "CP1252";
  }
  return "Latin-1";
}

// CP1252 has no character for 0x81 0x8D 0x8F 0x90 0x9D, and converters that
// drop them leave no trace where two went together: 場合 (0x8F 0xEA 0x8D
// 0x87) without 0x8F and 0x8D reads as 鼇, ロー (0x83 0x8D 0x81 0x5B) as ゼ.
// Hiragana (0x82 0x9F-0xF1) neither have those bytes nor come of them:
// anything else from CP932 read as CP1252 is taken only where the text
// shows that nothing was dropped, by C1 controls (read as Latin-1) or
// replacements ("?", U+FFFD).
bool ShowsNoDrop(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char32_t c) { return (c >= 0x80 && c < 0xA0) || c == U'?' || c == 0xFFFD; });
}

bool OnlyHiragana(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80 || (c >= 0x3041 && c <= 0x309F); });
}

// C1 controls, or the kanji CP932 makes of UTF-8's kana: no clean text has them.
bool HasSureMarks(std::u32string_view text) {
  const std::vector<char32_t>& crowd = Tables().kanaCrowdKanji;
  return std::any_of(text.begin(), text.end(), [&](char32_t c) {
    return (c >= 0x80 && c < 0xA0) || std::binary_search(crowd.begin(), crowd.end(), c);
  });
}

// How many kana `text` holds. Japanese prose has about half kana; the
// kanji that random pairs of bytes read as in CP932 or EUC-JP, few.
std::size_t KanaShare(std::u32string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char32_t c) { return c >= 0x3041 && c <= 0x30FA; }));
}

// Why a reading that would give Japanese was refused, after its name.
constexpr const char* kLostUnseen = " gives Japanese, but bytes were lost where nothing tells which";
constexpr const char* kRareKanji = " gives kanji alone, not all of them common (JIS level 1)";

enum class Words : std::uint8_t { None, Prose, CommonKanji, RareKanji };

// Kanji alone are taken from two on: one is too little to go by.
constexpr std::size_t kLeastKanji = 2;

// Whether `text` has U+00C3 or U+00C2 before a Latin-1 sign: UTF-8 read as
// Latin-1 twice (U+00C3 U+00A3 U+00C2 U+00AE for の), which bytes lost may
// keep from reading as UTF-8, and which EUC-JP reads as kanji of rows 34
// and 35.
bool LooksTwiceUtf8(std::u32string_view text) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if ((text[at] == 0xC2 || text[at] == 0xC3) && text[at + 1] >= 0xA1 && text[at + 1] <= 0xBF) return true;
  }
  return false;
}

// Kanji without kana, from EUC-JP read as Latin-1 (文字化 as U+00CA U+00B8
// U+00BB U+00FA U+00B2 U+00BD): taken where nothing was lost, nothing is
// garbled, and every kanji is of JIS level 1, whose lead bytes 0xB0-0xCF
// read as Latin-1 signs and capitals. The stretch is then pairs of
// non-ASCII characters with a letter among them: European text has its
// accented letters alone among ASCII, and its runs of signs (degrees and
// plus-minus, guillemets) hold no letter. Level 2 and the rarer rows are
// what chance pairs of bytes mostly read as: such a reading is reported,
// not taken.
Words KanjiWords(const Reading& reading, std::u32string_view text, std::u32string_view reversed, std::size_t after,
                 std::size_t lost) {
  if (reading.writer != Writer::EucJp || reading.reader != Reader::Cp1252 || after > 0 || lost > 0) {
    return Words::None;
  }
  const bool letter = std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0xC0 && c <= 0xFF; });
  if (!letter || LooksTwiceUtf8(text) || KanjiCount(reversed) < kLeastKanji) return Words::None;
  return RareKanji(reversed) == 0 ? Words::CommonKanji : Words::RareKanji;
}

// A reversal that reads as Japanese, through one or more layers.
struct Outcome {
  std::u32string text;
  Writer writer = Writer::Utf8;  // of the last reversal
  std::size_t garble = 0;
  std::size_t lost = 0;
  std::size_t japanese = 0;  // kana and kanji
  std::string readings;  // as they happened, the first one first
};

// A stretch looks misread when its garble is at least this, and at least a
// quarter of its non-ASCII characters.
constexpr std::size_t kLeastGarble = 3;

// Every reversal of `text`, through up to kMostLayers layers, that reads as
// Japanese: kana or kanji, no other script, no more lost than kept. A layer
// that does not yet read as Japanese is gone through while it still looks
// garbled, and only UTF-8 is read again after a misreading (it is what such
// text is stored in).
void Search(std::u32string_view text, std::size_t depth, const std::string& outer,
            std::vector<Outcome>& outcomes, std::string& unsure) {
  for (const Reading& reading : kReadings) {
    bool lostUnknown = false;
    const std::optional<std::u32string> reversed = Reverse(reading, text, lostUnknown);
    std::string name = std::string(WriterName(reading.writer)) + " read as " + ReaderName(reading.reader, text);
    if (!outer.empty()) name += ", then " + outer;
    if (!reversed) {
      if (lostUnknown && unsure.empty()) unsure = name + kLostUnseen;
      continue;
    }
    const std::size_t after = GarbleOf(*reversed);
    const std::optional<std::size_t> japanese = JapaneseCharacters(*reversed);
    const std::size_t lost = CountLost(*reversed);
    if (!japanese || *japanese == 0 || lost > *japanese) {
      if (reading.writer == Writer::Utf8 && depth + 1 < kMostLayers && after >= kLeastGarble) {
        Search(*reversed, depth + 1, name, outcomes, unsure);
      }
      continue;
    }
    // No more characters lost than given back; and from the charsets whose
    // valid text chance makes easily, Japanese prose, with its kana. Nor
    // any garble but the losses: half-width katakana among kanji is what a
    // wrong pairing of bytes gives.
    const bool prose = reading.writer == Writer::Utf8 ||
                       (KanaShare(*reversed) * 5 >= *japanese && after <= lost);
    const Words words = prose ? Words::Prose : KanjiWords(reading, text, *reversed, after, lost);
    if (words == Words::RareKanji) {
      if (unsure.empty()) unsure = name + kRareKanji;
      continue;
    }
    if (words == Words::None) continue;
    if (lostUnknown || (reading.writer == Writer::Cp932 && reading.reader == Reader::Cp1252 &&
                        !ShowsNoDrop(text) && !OnlyHiragana(*reversed))) {
      if (unsure.empty()) unsure = name + kLostUnseen;
      continue;
    }
    outcomes.push_back({*reversed, reading.writer, after, lost, *japanese, name});
  }
}

// A misreading of Japanese mixes several characters: a rule of one sign
// drawn across a line is none.
constexpr std::size_t kLeastDistinct = 3;

// What decides whether a stretch looks misread at all, counted on its
// UTF-8 as it goes: most stretches with a mark are words of European
// languages with two accented letters side by side, which look clean, and
// are let go without being turned into code points.
struct FirstLook {
  std::size_t garble = 0;
  std::size_t nonAscii = 0;
  std::size_t distinct = 0;  // different characters, up to kLeastDistinct
};

FirstLook LookAt(std::string_view stretch) {
  FirstLook look;
  GarbleCount garble;
  std::array<char32_t, kLeastDistinct> seen{};
  ForEachCodePoint(stretch, [&](char32_t c) {
    garble.Add(c);
    look.nonAscii += c >= 0x80 ? 1 : 0;
    if (look.distinct < kLeastDistinct &&
        std::find(seen.begin(), seen.begin() + look.distinct, c) == seen.begin() + look.distinct) {
      seen[look.distinct++] = c;
    }
  });
  look.garble = garble.garble();
  return look;
}

// How rarely chance makes valid text of the writer's charset, the rarest
// first: UTF-8's lead and continuation bytes, then EUC-JP, whose bytes are
// all 0xA1-0xFE, CP932, which most pairs are, and UTF-16, which nearly all
// pairs are.
int Strictness(Writer writer) {
  switch (writer) {
    case Writer::Utf8: return 0;
    case Writer::EucJp: return 1;
    case Writer::Cp932: return 2;
    case Writer::Utf16Le: return 3;
  }
  return 4;
}

// ASCII punctuation but "?", which may stand for a lost byte.
bool IsAsciiSign(char32_t c) {
  return c > 0x20 && c < 0x7F && c != '?' && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
         !(c >= 'a' && c <= 'z');
}

std::string LostNote(std::size_t lost) {
  if (lost == 0) return "";
  return "; " + std::to_string(lost) + (lost == 1 ? " character" : " characters") +
         " lost, written as U+FFFD";
}

// ---- CP932 read as Shift_JIS-2004 ----

// CP932's NEC and IBM kanji: lead bytes 0xED 0xEE (rows 89-92) and
// 0xFA-0xFC (rows 115-119), where Shift_JIS-2004 has rare kanji of JIS X
// 0213, some beyond the BMP. Elsewhere the two read two-byte characters
// alike, but for a few signs.
bool IsExtensionLead(std::uint8_t byte) { return byte == 0xED || byte == 0xEE || (byte >= 0xFA && byte <= 0xFC); }

// Both readings are kanji, ordinary to a measure of garble: what tells is
// that the stretch holds characters CP932 lacks, each read from its
// extension rows, and a kanji of the ideographic planes among them (the
// stretch's mark). From this many such characters on it is reversed; from
// two, reported; one is a rare kanji as a name holds it.
constexpr std::size_t kLeastSjis2004Repaired = 3;
constexpr std::size_t kLeastSjis2004Reported = 2;

std::optional<MisreadVerdict> JudgeSjis2004(std::u32string_view text) {
  const ReaderTable& table = Sjis2004Reader();
  if (!table.present) return std::nullopt;
  const std::vector<char16_t>& pairs = Tables().cp932Pairs;
  std::u32string reversed;
  std::size_t changed = 0, astral = 0;
  for (const char32_t c : text) {
    const std::uint16_t bytes = c < 0x80 ? 0 : BytesIn(table, c);
    if (c < 0x80 || (bytes >= 0xA1 && bytes <= 0xDF)) {
      reversed += c;  // ASCII and half-width katakana: the same in both
      continue;
    }
    if (bytes == 0) return std::nullopt;
    if (bytes < 0x80) {
      reversed += bytes;  // the yen sign and overline of JIS-Roman: CP932 reads ASCII
      continue;
    }
    const char16_t cp932 = pairs[bytes];
    if (cp932 == c) {
      reversed += c;
      continue;
    }
    // A character read otherwise: only in the extension rows, only one
    // that CP932 lacks, and one CP932 reads there.
    if (!IsExtensionLead(static_cast<std::uint8_t>(bytes >> 8)) || cp932 == 0 || !OutsideCp932(c)) {
      return std::nullopt;
    }
    reversed += cp932;
    ++changed;
    astral += c >= 0x10000;
  }
  const std::optional<std::size_t> japanese = JapaneseCharacters(reversed);
  if (astral == 0 || changed < kLeastSjis2004Reported || !japanese || GarbleOf(reversed) > 0) return std::nullopt;
  MisreadVerdict verdict;
  const std::string name = "CP932 read as Shift_JIS-2004";
  if (changed < kLeastSjis2004Repaired) {
    verdict.reason = name + " gives Japanese, but too few of its characters tell";
    return verdict;
  }
  verdict.repaired = true;
  verdict.text = ToUtf8(reversed);
  verdict.readings = name;
  verdict.reason = name;
  return verdict;
}

// Whether the UTF-8 stretch holds a character of U+20000-U+2FFFF (F0 A0-AF).
bool HoldsPlaneTwoKanji(std::string_view stretch) {
  for (std::size_t at = stretch.find('\xF0'); at != std::string_view::npos; at = stretch.find('\xF0', at + 1)) {
    const auto second = static_cast<std::uint8_t>(at + 1 < stretch.size() ? stretch[at + 1] : 0);
    if (second >= 0xA0 && second <= 0xAF) return true;
  }
  return false;
}

}  // namespace

std::optional<MisreadVerdict> JudgeStretch(std::string_view stretch) {
  // CP932 read as Shift_JIS-2004 garbles nothing the measure sees: its
  // kanji of the ideographic planes (F0 A0-AF) tell it, before the measure.
  if (HoldsPlaneTwoKanji(stretch)) {
    if (std::optional<MisreadVerdict> verdict = JudgeSjis2004(ToCodePoints(stretch))) return verdict;
  }
  const FirstLook look = LookAt(stretch);
  const std::size_t garble = look.garble, nonAscii = look.nonAscii;
  if (garble < kLeastGarble || garble * 4 < nonAscii || look.distinct < kLeastDistinct) return std::nullopt;
  const std::u32string text = ToCodePoints(stretch);
  std::vector<Outcome> outcomes;
  std::string unsure;  // a reading refused only for bytes lost unseen
  Search(text, 0, "", outcomes, unsure);
  // ASCII signs around a stretch ("(...)", "...,") may belong to the text
  // around it rather than to the misreading: tried without them too.
  std::size_t head = 0, tail = text.size();
  if (outcomes.empty()) {
    while (head < tail && IsAsciiSign(text[head])) ++head;
    while (tail > head && IsAsciiSign(text[tail - 1])) --tail;
    const std::u32string_view core = std::u32string_view(text).substr(head, tail - head);
    if (head > 0 || tail < text.size()) Search(core, 0, "", outcomes, unsure);
    if (outcomes.empty()) {
      // Garbled through and through, yet no reading is sure: reported, if
      // a reading was refused for lost bytes, or the text has what no
      // clean text has.
      if (garble < 2 * kLeastGarble || garble * 2 < nonAscii) return std::nullopt;
      MisreadVerdict verdict;
      if (!unsure.empty()) {
        verdict.reason = unsure;
      } else if (HasSureMarks(text)) {
        verdict.reason = "looks misread, but no reading gives Japanese text";
      } else {
        return std::nullopt;
      }
      return verdict;
    }
    for (Outcome& outcome : outcomes) {
      outcome.text = text.substr(0, head) + outcome.text + text.substr(tail);
    }
  }
  // The strictest charset first, then the least garble, the fewest lost.
  const auto rank = [](const Outcome& o) { return std::make_tuple(Strictness(o.writer), o.garble, o.lost); };
  const auto best = std::min_element(outcomes.begin(), outcomes.end(),
                                     [&](const Outcome& a, const Outcome& b) { return rank(a) < rank(b); });
  MisreadVerdict verdict;
  for (const Outcome& other : outcomes) {
    if (rank(other) == rank(*best) && other.text != best->text) {
      verdict.reason = "reads as Japanese both as " + best->readings + " and as " + other.readings;
      return verdict;
    }
  }
  // A clear drop: at most a third of the garble is left, and by at least
  // kLeastGarble.
  if (best->garble * 3 > garble || garble - best->garble < kLeastGarble) {
    verdict.reason = best->readings + " gives Japanese, but not clearly less garbled";
    return verdict;
  }
  verdict.text = ToUtf8(best->text);
  verdict.readings = best->readings;
  verdict.reason = best->readings + LostNote(best->lost);
  // One kana or kanji alone is too little to go by; beside a stretch of the
  // same misreading it is enough.
  verdict.repaired = best->japanese >= 2;
  verdict.alone = !verdict.repaired;
  return verdict;
}

bool IsMisreadMark(const std::uint8_t* text, std::size_t at, std::size_t size) {
  return IsMarkLead(text[at]) && IsMark(text, at, size);
}

std::size_t FindMisreadMark(const std::uint8_t* text, std::size_t at, std::size_t size) {
  return FindMark(text, at, size);
}

Misreadings::Misreadings(const NoteSink& notes)
    : notes_(notes), stage_([this](std::string_view block) { Staged(block); }), decoded_(kMostStretch, stage_) {}

void Misreadings::Emit(std::string_view utf8, std::size_t offset, TextOutput& out) {
  direct_ = true;
  source_ = offset;
  Process(utf8, out);
}

// Process on a piece with no mark: its search would have read every byte
// and found none.
void Misreadings::EmitClean(std::string_view utf8, std::size_t offset, TextOutput& out) {
  direct_ = true;
  source_ = offset + utf8.size();
  work_ += utf8.size();
  out.Append(utf8);
}

TextOutput& Misreadings::Begin(std::size_t offset, std::size_t end, Charset charset, TextOutput& out) {
  direct_ = false;
  charset_ = charset;
  source_ = offset;
  sourceEnd_ = end;
  out_ = &out;
  carry_.clear();
  return decoded_;
}

void Misreadings::End() {
  decoded_.Finish();
  Process(carry_, *out_);
  carry_.clear();
  Release(std::string_view::npos);
}

void Misreadings::Hold(Note&& note) { held_.push_back(std::move(note)); }

// Hands on the held notes that start before `before`.
void Misreadings::Release(std::size_t before) {
  while (!held_.empty() && held_.front().offset < before) {
    notes_(std::move(held_.front()));
    held_.pop_front();
  }
}

// A decoded block: processed up to its last blank, the rest held on, so
// that a stretch is judged whole.
void Misreadings::Staged(std::string_view block) {
  carry_.append(block);
  std::size_t cut = carry_.size();
  while (cut > 0 && !IsBlank(static_cast<std::uint8_t>(carry_[cut - 1]))) --cut;
  if (cut == 0) {
    if (carry_.size() < 2 * kMostStretch) return;
    // No blank: cut before a character starts.
    cut = carry_.size();
    while (cut > 0 && (static_cast<std::uint8_t>(carry_[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0) --cut;
  }
  Process(std::string_view(carry_).substr(0, cut), *out_);
  carry_.erase(0, cut);
}

// Where byte `at` of `utf8`, the piece being processed, stands in the input.
std::size_t Misreadings::SourceOffset(std::string_view utf8, std::size_t at) {
  if (direct_) return source_ + at;
  const std::uint8_t* bytes = Bytes(utf8);
  const std::vector<std::uint16_t>& cp932 = Tables().readers[static_cast<int>(Reader::Cp932)].bytesOf;
  while (mappedUtf8_ < at) {
    const std::size_t length = std::max<std::size_t>(1, Utf8CharLength(bytes + mappedUtf8_, utf8.size() - mappedUtf8_));
    const std::u32string code = ToCodePoints(utf8.substr(mappedUtf8_, length));
    const char32_t c = code.empty() ? 0 : code[0];
    // What the character took in the input: U+FFFD stands for one bad byte,
    // and C1 controls come from single bytes in every Japanese charset.
    std::size_t taken = 2;
    if (c == 0xFFFD || c < 0xA0) {
      taken = 1;
    } else if (charset_ == Charset::Utf8) {
      taken = length;
    } else if (charset_ == Charset::Cp932 && c < 0x10000 && !cp932.empty() && cp932[c] > 0 && cp932[c] <= 0xFF) {
      taken = 1;  // half-width katakana
    }
    source_ += taken;
    mappedUtf8_ += length;
  }
  // Three-byte codes of EUC-JP count as two: never past the decoded input.
  return std::min(source_, sourceEnd_);
}

// Where no stretch of the same misreading is met on their line, stretches
// reversed to one character alone are left; past this many waiting ones,
// the first are.
constexpr std::size_t kMostWaiting = 64;

void Misreadings::Process(std::string_view utf8, TextOutput& out) {
  const std::uint8_t* bytes = Bytes(utf8);
  const std::size_t size = utf8.size();
  mappedUtf8_ = 0;
  std::size_t written = 0;
  // Each byte is in one stretch at most: a stretch starts past the last.
  std::size_t judged = 0;
  // The readings of the last stretch repaired, and up to where its line
  // is known to go on without a line break.
  std::string lineReadings;
  std::size_t lineKnown = 0;
  const auto sameLine = [&](std::size_t to) {
    if (lineReadings.empty()) return false;
    const bool same = std::memchr(bytes + lineKnown, '\n', to - lineKnown) == nullptr;
    lineKnown = to;
    if (!same) lineReadings.clear();
    return same;
  };
  const auto emit = [&](std::size_t start, std::size_t end, const MisreadVerdict& verdict, bool repaired) {
    if (!repaired && !notes_) return;
    out.Append(utf8.substr(written, start - written));
    out.Append(repaired ? std::string_view(verdict.text) : utf8.substr(start, end - start));
    written = end;
    if (!notes_) return;
    const std::size_t from = SourceOffset(utf8, start);
    const std::size_t to = SourceOffset(utf8, end);
    std::string result, reason = verdict.reason;
    if (repaired) {
      const std::u32string codes = ToCodePoints(verdict.text);
      result = ToUtf8(std::u32string_view(codes).substr(0, std::min(codes.size(), kNoteResultCharacters)));
    } else if (verdict.alone) {
      reason = verdict.readings + " gives one character alone, with no stretch of that reading beside it";
    }
    Release(from);
    notes_(Note{from, to - from, Damage::MisreadText, repaired, std::move(result), std::move(reason)});
  };
  struct Waiting {
    std::size_t start, end;
    MisreadVerdict verdict;
  };
  std::vector<Waiting> waiting;
  // The waiting stretches, repaired when a stretch of `readings` was.
  const auto settle = [&](const std::string& readings) {
    for (const Waiting& w : waiting) emit(w.start, w.end, w.verdict, w.verdict.readings == readings);
    waiting.clear();
  };
  for (std::size_t scan = 0;;) {
    const std::size_t lead = FindMark(bytes, scan, size);
    work_ += lead - scan;
    if (lead == size) break;
    std::size_t start = lead, end = lead + 1;
    while (start > judged && !IsBlank(bytes[start - 1]) && lead - start < kMostStretch / 2) --start;
    while ((bytes[start] & 0xC0) == 0x80) ++start;  // cut by the limit: at a character
    while (end < size && !IsBlank(bytes[end]) && end - start < kMostStretch) ++end;
    while (end < size && (bytes[end] & 0xC0) == 0x80) ++end;
    scan = judged = end;
    work_ += 4 * (end - start);  // read, measured, and reversed a few times
    std::optional<MisreadVerdict> verdict = JudgeStretch(utf8.substr(start, end - start));
    if (!verdict) continue;
    if (!waiting.empty() && std::memchr(bytes + waiting.back().end, '\n', start - waiting.back().end)) settle("");
    if (verdict->alone) {
      if (verdict->readings == lineReadings && sameLine(start)) {
        emit(start, end, *verdict, true);
        continue;
      }
      if (waiting.size() == kMostWaiting) settle("");
      waiting.push_back({start, end, std::move(*verdict)});
      continue;
    }
    settle(verdict->repaired ? verdict->readings : "");
    emit(start, end, *verdict, verdict->repaired);
    if (verdict->repaired) {
      lineReadings = verdict->readings;
      lineKnown = end;
    }
  }
  settle("");
  out.Append(utf8.substr(written));
  if (!direct_ && notes_) Release(SourceOffset(utf8, size));
  if (direct_) source_ += size;
}

}  // namespace kotonami::repair
