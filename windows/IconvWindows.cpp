// iconv over the code pages of Windows. Each charset is a table of its
// characters, read once from MultiByteToWideChar (with MB_ERR_INVALID_CHARS,
// one byte sequence at a time) and mended where glibc reads the bytes
// otherwise: Windows gives some bytes that are no character of the charset a
// code point of their own, and knows user-defined rows that glibc leaves out.
#include "IconvWindows.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr char32_t kNone = 0xFFFFFFFF;   // no character starts with this byte
constexpr char32_t kLead = 0xFFFFFFFE;   // the first of two bytes
constexpr char32_t kLead3 = 0xFFFFFFFD;  // the first of three bytes (EUC-JP's 0x8F)
constexpr std::size_t kCut = SIZE_MAX;   // the input ends inside a character

struct Character {
  char32_t code;
  std::size_t length;  // 0 when no character starts here, kCut when it is cut short
};

// The characters of one charset: single bytes, pairs after a lead byte, and
// the pairs after EUC-JP's 0x8F (JIS X 0212). A pair or triple read as 0 is
// no character: no charset here gives U+0000 in more than one byte.
class CodeTable {
 public:
  CodeTable() : pairs_(0x10000), triples_(0x10000) { std::fill(single_, single_ + 256, kNone); }

  void SetSingle(std::uint8_t byte, char32_t code) { single_[byte] = code; }
  void SetPair(std::uint8_t lead, std::uint8_t trail, char32_t code) {
    pairs_[lead << 8 | trail] = code;
  }
  void SetTriple(std::uint8_t second, std::uint8_t third, char32_t code) {
    triples_[second << 8 | third] = code;
  }
  char32_t Single(std::uint8_t byte) const { return single_[byte]; }

  Character Read(const std::uint8_t* at, std::size_t left) const {
    const char32_t first = single_[at[0]];
    if (first == kNone) return {0, 0};
    if (first != kLead && first != kLead3) return {first, 1};
    const std::size_t length = first == kLead ? 2 : 3;
    if (left < length) return {0, kCut};
    const char32_t code = length == 2 ? pairs_[at[0] << 8 | at[1]] : triples_[at[1] << 8 | at[2]];
    return code == 0 ? Character{0, 0} : Character{code, length};
  }

 private:
  char32_t single_[256];
  std::vector<char32_t> pairs_;
  std::vector<char32_t> triples_;
};

// What Windows makes of one byte sequence: one character, or kNone.
char32_t Decode(UINT codePage, const char* bytes, int length) {
  wchar_t wide[4];
  const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
  if (units == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) return wide[0];
  if (units == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 &&
      wide[1] <= 0xDFFF) {
    return 0x10000 + ((char32_t(wide[0]) - 0xD800) << 10) + (char32_t(wide[1]) - 0xDC00);
  }
  return kNone;
}

char32_t DecodeByte(UINT codePage, unsigned byte) {
  const char bytes[1] = {static_cast<char>(byte)};
  return Decode(codePage, bytes, 1);
}

char32_t DecodePair(UINT codePage, unsigned lead, unsigned trail) {
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  const char32_t code = Decode(codePage, bytes, 2);
  return code == kNone ? 0 : code;
}

void FillSingleBytes(CodeTable& table, UINT codePage) {
  for (unsigned byte = 0; byte < 256; ++byte) table.SetSingle(byte, DecodeByte(codePage, byte));
}

// A code page of one or two bytes a character, its lead bytes as Windows
// lists them.
void FillDoubleBytes(CodeTable& table, UINT codePage) {
  FillSingleBytes(table, codePage);
  CPINFO info;
  if (!GetCPInfo(codePage, &info)) return;
  for (const BYTE* range = info.LeadByte; range[0] != 0 && range < info.LeadByte + MAX_LEADBYTES;
       range += 2) {
    for (unsigned lead = range[0]; lead <= range[1]; ++lead) {
      table.SetSingle(lead, kLead);
      for (unsigned trail = 0; trail < 256; ++trail) {
        table.SetPair(lead, trail, DecodePair(codePage, lead, trail));
      }
    }
  }
}

// The bytes 0x80-0x9F that a windows-125x code page leaves empty Windows
// reads as the C1 controls; glibc as no character.
void FillWindowsSingleBytes(CodeTable& table, UINT codePage) {
  FillSingleBytes(table, codePage);
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
    if (table.Single(byte) == byte) table.SetSingle(byte, kNone);
  }
}

void FillUsAscii(CodeTable& table) {
  for (unsigned byte = 0; byte < 0x80; ++byte) table.SetSingle(byte, byte);
}

// CP932 has no single byte 0x80, 0xA0 or 0xFD-0xFF, which Windows reads as
// U+0080 and private-use characters.
void FillCp932(CodeTable& table) {
  FillDoubleBytes(table, 932);
  for (const unsigned byte : {0x80u, 0xA0u, 0xFDu, 0xFEu, 0xFFu}) table.SetSingle(byte, kNone);
}

// EUC-JP as glibc reads it: ASCII, the C1 controls, half-width katakana after
// 0x8E, JIS X 0208 in two bytes of 0xA1-0xFE and JIS X 0212 after 0x8F.
// Windows' code page 20932 holds both JIS sets, JIS X 0212 in pairs whose
// second byte is 0x21-0x7E. Its user-defined rows 0x75-0x7E glibc does not
// have, and it reads JIS X 0212 0x2237 as "~" where glibc has U+FF5E.
void FillEucJp(CodeTable& table) {
  constexpr UINT kEucJp = 20932;
  constexpr unsigned kFirstUserRow = 0xF5;
  for (unsigned byte = 0; byte < 0x80; ++byte) table.SetSingle(byte, byte);
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) table.SetSingle(byte, byte);
  table.SetSingle(0x8E, kLead);
  for (unsigned trail = 0xA1; trail <= 0xDF; ++trail) table.SetPair(0x8E, trail, 0xFF61 + trail - 0xA1);
  table.SetSingle(0x8F, kLead3);
  for (unsigned row = 0xA1; row <= 0xFE; ++row) {
    table.SetSingle(row, kLead);
    if (row >= kFirstUserRow) continue;
    for (unsigned cell = 0xA1; cell <= 0xFE; ++cell) {
      table.SetPair(row, cell, DecodePair(kEucJp, row, cell));
      table.SetTriple(row, cell, DecodePair(kEucJp, row, cell & 0x7F));
    }
  }
  table.SetTriple(0xA2, 0xB7, 0xFF5E);
}

// The charsets, by the names the repair opens them with (lower case).
struct Definition {
  std::vector<std::string> names;
  void (*fill)(CodeTable& table, UINT codePage);
  UINT codePage;
};

const std::vector<Definition>& Definitions() {
  static const std::vector<Definition> definitions = {
      {{"cp932", "windows-31j"}, [](CodeTable& t, UINT) { FillCp932(t); }, 932},
      {{"euc-jp", "eucjp"}, [](CodeTable& t, UINT) { FillEucJp(t); }, 20932},
      {{"us-ascii", "ascii", "ansi_x3.4-1968"}, [](CodeTable& t, UINT) { FillUsAscii(t); }, 20127},
      {{"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1"}, FillSingleBytes, 28591},
      {{"iso-8859-2"}, FillSingleBytes, 28592},
      {{"iso-8859-3"}, FillSingleBytes, 28593},
      {{"iso-8859-4"}, FillSingleBytes, 28594},
      {{"iso-8859-5"}, FillSingleBytes, 28595},
      {{"iso-8859-6"}, FillSingleBytes, 28596},
      {{"iso-8859-9"}, FillSingleBytes, 28599},
      {{"iso-8859-13"}, FillSingleBytes, 28603},
      {{"iso-8859-15"}, FillSingleBytes, 28605},
      {{"koi8-r"}, FillSingleBytes, 20866},
      {{"cp850", "ibm850"}, FillSingleBytes, 850},
      {{"windows-1250"}, FillWindowsSingleBytes, 1250},
      {{"windows-1251"}, FillWindowsSingleBytes, 1251},
      {{"windows-1252"}, FillWindowsSingleBytes, 1252},
      {{"windows-1253"}, FillWindowsSingleBytes, 1253},
      {{"windows-1254"}, FillWindowsSingleBytes, 1254},
      {{"windows-1256"}, FillWindowsSingleBytes, 1256},
      {{"windows-1257"}, FillWindowsSingleBytes, 1257},
  };
  return definitions;
}

std::string Lower(const char* name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

const Definition* Find(const std::string& name) {
  for (const Definition& definition : Definitions()) {
    if (std::find(definition.names.begin(), definition.names.end(), name) != definition.names.end()) {
      return &definition;
    }
  }
  return nullptr;
}

// Each charset's table, built on first use and kept.
std::shared_ptr<const CodeTable> TableOf(const Definition& definition) {
  static std::mutex mutex;
  static std::map<const Definition*, std::shared_ptr<const CodeTable>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<const CodeTable>& table = tables[&definition];
  if (!table) {
    auto built = std::make_shared<CodeTable>();
    definition.fill(*built, definition.codePage);
    table = std::move(built);
  }
  return table;
}

enum class Target { Utf8, Utf32Le };

struct Descriptor {
  std::shared_ptr<const CodeTable> table;
  Target target;
};

std::size_t Encode(char32_t code, Target target, char* out) {
  if (target == Target::Utf32Le) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(code >> (8 * i) & 0xFF);
    return 4;
  }
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | code >> 6);
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | code >> 18);
  out[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

}  // namespace

iconv_t iconv_open(const char* to, const char* from) {
  const std::string target = Lower(to);
  const Definition* source = Find(Lower(from));
  if (source == nullptr || (target != "utf-8" && target != "utf-32le")) {
    errno = EINVAL;
    return kFailed;
  }
  try {
    return new Descriptor{TableOf(*source), target == "utf-8" ? Target::Utf8 : Target::Utf32Le};
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return kFailed;
  }
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset or to close
  const auto& descriptor = *static_cast<const Descriptor*>(cd);
  while (*inLeft > 0) {
    const Character character =
        descriptor.table->Read(reinterpret_cast<const std::uint8_t*>(*in), *inLeft);
    if (character.length == 0 || character.length == kCut) {
      errno = character.length == 0 ? EILSEQ : EINVAL;
      return static_cast<std::size_t>(-1);
    }
    char encoded[4];
    const std::size_t size = Encode(character.code, descriptor.target, encoded);
    if (size > *outLeft) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    std::memcpy(*out, encoded, size);
    *out += size;
    *outLeft -= size;
    *in += character.length;
    *inLeft -= character.length;
  }
  return 0;
}

int iconv_close(iconv_t cd) {
  delete static_cast<Descriptor*>(cd);
  return 0;
}
