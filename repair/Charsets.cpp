#include "Charsets.h"

// Windows has no iconv: the one over its code pages gives the same
// interface, under a name of its own.
#ifdef _WIN32
#include "IconvWindows.h"
#else
#include <iconv.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "Blocks.h"
#include "ShiftJisOutput.h"

namespace kotonami::repair {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}


// Shift_JIS lead bytes 0x81-0x9F, 0xE0-0xFC; trail bytes 0x40-0x7E, 0x80-0xFC.
bool IsSjisLead(std::uint8_t byte) {
  return InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC);
}
bool IsSjisTrail(std::uint8_t byte) {
  return InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC);
}

bool IsEucByte(std::uint8_t byte) { return InRange(byte, 0xA1, 0xFE); }

// The length of the line break at `at` (CR LF, LF or CR), or 0.
std::size_t LineBreakLength(const std::uint8_t* at, std::size_t left) {
  if (left == 0) return 0;
  if (at[0] == '\n') return 1;
  if (at[0] != '\r') return 0;
  return left > 1 && at[1] == '\n' ? 2 : 1;
}

// The length of the CP932 character at `at`, a line break inside it counted;
// 0 when no character starts there.
std::size_t Cp932CharLength(const std::uint8_t* at, std::size_t left) {
  const std::uint8_t byte = at[0];
  if (byte < 0x80 || InRange(byte, 0xA1, 0xDF)) return 1;  // ASCII, half-width katakana
  if (!IsSjisLead(byte)) return 0;
  const std::size_t gap = LineBreakLength(at + 1, left - 1);
  if (1 + gap < left && IsSjisTrail(at[1 + gap])) return 2 + gap;
  return 0;
}

// The length of the EUC-JP character at `at`, or 0.
std::size_t EucJpCharLength(const std::uint8_t* at, std::size_t left) {
  const std::uint8_t byte = at[0];
  if (byte < 0x80) return 1;
  if (IsEucByte(byte)) return left >= 2 && IsEucByte(at[1]) ? 2 : 0;  // JIS X 0208
  if (byte == 0x8E) return left >= 2 && InRange(at[1], 0xA1, 0xDF) ? 2 : 0;  // half-width kana
  if (byte == 0x8F) {  // JIS X 0212
    return left >= 3 && IsEucByte(at[1]) && IsEucByte(at[2]) ? 3 : 0;
  }
  return 0;
}

using CharLength = std::size_t (*)(const std::uint8_t*, std::size_t);

std::size_t CountErrorsBy(std::string_view text, CharLength length) {
  const std::uint8_t* bytes = Bytes(text);
  std::size_t errors = 0;
  for (std::size_t at = SkipAscii(bytes, 0, text.size()); at < text.size();) {
    const std::size_t n = length(bytes + at, text.size() - at);
    errors += n == 0;
    at = SkipAscii(bytes, at + (n == 0 ? 1 : n), text.size());
  }
  return errors;
}

// One JIS X 0208 code through iconv (EUC-JP, else CP932 through the engine's
// pair conversion) as one UTF-32 code point; 0 when neither has it.
char32_t ConvertOne(iconv_t cd, const std::uint8_t (&bytes)[2]) {
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = 2;
  char32_t code[2] = {};
  char* out = reinterpret_cast<char*>(code);
  std::size_t outLeft = sizeof code;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const bool whole = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  return whole && inLeft == 0 && outLeft == sizeof code - sizeof(char32_t) ? code[0] : 0;
}

constexpr std::size_t kCells = 94;

struct JisTable {
  char16_t of[kCells * kCells];  // every code of JIS X 0208 rows and its extensions is in the BMP
};

JisTable BuildJisTable() {
  const iconv_t euc = iconv_open("UTF-32LE", "EUC-JP");
  const iconv_t cp932 = iconv_open("UTF-32LE", "CP932");
  if (euc == kNoConverter || cp932 == kNoConverter) {
    throw std::system_error(errno, std::generic_category(), "iconv EUC-JP and CP932");
  }
  JisTable table{};
  for (std::size_t row = 0; row < kCells; ++row) {
    for (std::size_t cell = 0; cell < kCells; ++cell) {
      const auto r = static_cast<std::uint8_t>(0x21 + row), c = static_cast<std::uint8_t>(0x21 + cell);
      const std::uint8_t eucBytes[2] = {static_cast<std::uint8_t>(r | 0x80),
                                        static_cast<std::uint8_t>(c | 0x80)};
      char32_t code = ConvertOne(euc, eucBytes);
      if (code == 0) {
        const SjisCode sjis = JisToSjis(r, c);
        code = ConvertOne(cp932, {sjis.lead, sjis.trail});
      }
      table.of[row * kCells + cell] = code <= 0xFFFF ? static_cast<char16_t>(code) : 0;
    }
  }
  iconv_close(euc);
  iconv_close(cp932);
  return table;
}

// EUC-JP codes that glibc does not map (NEC row 13, the IBM rows) read as
// their JIS codes.
std::size_t EucJpFallback(const std::uint8_t* at, std::size_t left, TextOutput& out) {
  if (left < 2 || !IsEucByte(at[0]) || !IsEucByte(at[1])) return 0;
  const char32_t code = JisCharacter(at[0] & 0x7F, at[1] & 0x7F);
  if (code == 0) return 0;
  std::string utf8;
  AppendCodePoint(code, utf8);
  out.Append(utf8);
  return 2;
}

// Kana and kanji are three bytes each in UTF-8, 1110xxxx 10xxxxxx 10xxxxxx,
// and most leads (E1-EC, EE-EF) take any continuation bytes: one compare of
// a word stands for the whole check. Reads a fourth byte.
inline bool IsPlainThreeByteCharacter(const std::uint8_t* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  const std::uint32_t nibble = word & 0x0F;  // E0 and ED narrow the second byte
  return (word & 0xC0C0F0) == 0x8080E0 && nibble != 0x0 && nibble != 0xD;
}

}  // namespace

const std::uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool IsValidUtf8(std::string_view text) {
  const std::uint8_t* bytes = Bytes(text);
  const std::size_t size = text.size();
  for (std::size_t at = ValidUtf8Blocks(bytes, size); at < size;) {
    if (bytes[at] < 0x80) {
      at = SkipAscii(bytes, at, size);
    } else if (at + 4 <= size && IsPlainThreeByteCharacter(bytes + at)) {
      at += 3;
    } else if (const std::size_t n = Utf8CharLength(bytes + at, size - at)) {
      at += n;
    } else {
      return false;
    }
  }
  return true;
}

bool IsAscii(std::string_view bytes) { return SkipAscii(Bytes(bytes), 0, bytes.size()) == bytes.size(); }

std::string FirstCharacters(std::string_view utf8, std::size_t count) {
  std::size_t characters = 0, at = 0;
  for (; at < utf8.size(); ++at) {
    const bool starts = (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80;
    if (starts && characters++ == count) break;
  }
  return std::string(utf8.substr(0, at));
}

void AppendCheckedUtf8(std::string_view text, TextOutput& out, const BadByteSink& bad) {
  const std::uint8_t* bytes = Bytes(text);
  std::size_t from = 0;
  for (std::size_t at = SkipAscii(bytes, 0, text.size()); at < text.size();) {
    const std::size_t n = Utf8CharLength(bytes + at, text.size() - at);
    if (n != 0) {
      at = SkipAscii(bytes, at + n, text.size());
      continue;
    }
    out.Append(text.substr(from, at - from));
    out.Append(kReplacement);
    bad(at);
    from = ++at;
  }
  out.Append(text.substr(from));
}

std::size_t ReplaceControlCharacters(std::string& utf8) {
  // C1 controls are U+0080-U+009F: C2 80 to C2 9F.
  const auto length = [&utf8](std::size_t at) -> std::size_t {
    const auto byte = static_cast<std::uint8_t>(utf8[at]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return 1;
    if (byte == 0xC2 && at + 1 < utf8.size() && InRange(static_cast<std::uint8_t>(utf8[at + 1]), 0x80, 0x9F)) {
      return 2;
    }
    return 0;
  };
  // Only C0 bytes, DEL and C2 may start one: the others are passed by a
  // test of the byte alone.
  const auto mayStart = [](std::uint8_t byte) { return byte < 0x20 || byte == 0x7F || byte == 0xC2; };
  std::size_t at = 0;
  while (at < utf8.size() && (!mayStart(static_cast<std::uint8_t>(utf8[at])) || length(at) == 0)) ++at;
  if (at == utf8.size()) return 0;  // the common case: nothing copied
  std::string replaced(utf8, 0, at);
  std::size_t count = 0;
  while (at < utf8.size()) {
    if (const std::size_t n = length(at)) {
      replaced += kReplacement;
      ++count;
      at += n;
    } else {
      replaced += utf8[at++];
    }
  }
  utf8 = std::move(replaced);
  return count;
}

std::size_t CountErrors(std::string_view text, Charset charset) {
  switch (charset) {
    case Charset::Utf8: return CountErrorsBy(text, Utf8CharLength);
    case Charset::Cp932: return CountErrorsBy(text, Cp932CharLength);
    case Charset::EucJp: return CountErrorsBy(text, EucJpCharLength);
  }
  return text.size();
}

Charset GuessCharset(std::string_view text) {
  Charset best = Charset::Utf8;
  std::size_t fewest = CountErrors(text, best);
  if (fewest == 0) return best;
  for (const Charset charset : {Charset::EucJp, Charset::Cp932}) {
    const std::size_t errors = CountErrors(text, charset);
    if (errors < fewest) {
      best = charset;
      fewest = errors;
    }
  }
  return best;
}

const char16_t* JisCharacters() {
  static const JisTable table = BuildJisTable();  // built once, on first use
  return table.of;
}

namespace {

ByteReadings ProbeReadings(const char* charset) {
  std::optional<ByteReadings> readings = ByteReadings::Probe(charset);
  if (!readings) throw std::system_error(errno, std::generic_category(), std::string("iconv ") + charset);
  return std::move(*readings);
}

// Each charset's table, probed from iconv on its first use and kept.
const ByteReadings& ReadingsOf(Charset charset) {
  if (charset == Charset::EucJp) {
    static const ByteReadings eucJp = ProbeReadings("EUC-JP");
    return eucJp;
  }
  static const ByteReadings cp932 = ProbeReadings("CP932");
  return cp932;
}

}  // namespace

Converter OpenCharset(Charset charset) {
  const bool euc = charset == Charset::EucJp;
  std::optional<Converter> converter =
      Converter::Open(euc ? "EUC-JP" : "CP932", euc ? EucJpFallback : nullptr, ReadingsOf(charset));
  if (!converter) {
    throw std::system_error(errno, std::generic_category(), euc ? "iconv EUC-JP" : "iconv CP932");
  }
  return std::move(*converter);
}

}  // namespace kotonami::repair
