#include "Converter.h"

// Windows has no iconv: the one over its code pages gives the same
// interface, under a name of its own.
#ifdef _WIN32
#include "IconvWindows.h"
#else
#include <iconv.h>
#endif

#include <array>
#include <cerrno>
#include <system_error>

#include "Blocks.h"
#include "Charsets.h"

namespace kotonami::repair {
namespace {

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

bool IsContinuation(std::uint8_t byte) { return InRange(byte, 0x80, 0xBF); }

// How many bytes the sequence at `at` spans as a converter may have written
// it, beyond what Unicode allows: its lead's length in the old six-byte form
// of UTF-8 (F8-FB five bytes, FC-FD six), cut at the first byte that is no
// continuation. At least 1.
std::size_t IllFormedLength(const std::uint8_t* at, std::size_t left) {
  const std::uint8_t lead = at[0];
  std::size_t length = 1;
  if (InRange(lead, 0xC0, 0xDF)) length = 2;
  if (InRange(lead, 0xE0, 0xEF)) length = 3;
  if (InRange(lead, 0xF0, 0xF7)) length = 4;
  if (InRange(lead, 0xF8, 0xFB)) length = 5;
  if (InRange(lead, 0xFC, 0xFD)) length = 6;
  std::size_t n = 1;
  while (n < length && n < left && IsContinuation(at[n])) ++n;
  return n;
}

// Appends what a converter wrote, checked: each sequence that is no Unicode
// character (a code point past U+10FFFF, a surrogate, the five- and six-byte
// forms some converters still write) becomes one U+FFFD. Returns how many did.
std::size_t AppendConverted(std::string_view utf8, TextOutput& out) {
  // Nearly always all of it is: IsValidUtf8 says so at a few bytes a step.
  if (IsValidUtf8(utf8)) {
    out.Append(utf8);
    return 0;
  }
  const std::uint8_t* bytes = Bytes(utf8);
  std::size_t from = 0, replaced = 0;
  for (std::size_t at = SkipAscii(bytes, 0, utf8.size()); at < utf8.size();) {
    if (const std::size_t n = Utf8CharLength(bytes + at, utf8.size() - at)) {
      at = SkipAscii(bytes, at + n, utf8.size());
      continue;
    }
    out.Append(utf8.substr(from, at - from));
    out.Append(kReplacement);
    ++replaced;
    at += IllFormedLength(bytes + at, utf8.size() - at);
    from = at;
  }
  out.Append(utf8.substr(from));
  return replaced;
}

}  // namespace

void Conversion::Closer::operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }

std::optional<Conversion> Conversion::Open(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return Conversion(cd);
}

bool Conversion::Convert(const char*& in, std::size_t& inLeft, char*& out,
                         std::size_t& outLeft) const {
  char* input = const_cast<char*>(in);  // iconv never writes to its input
  const std::size_t result = iconv(static_cast<iconv_t>(cd_.get()), &input, &inLeft, &out, &outLeft);
  in = input;
  return result != static_cast<std::size_t>(-1);
}

void Conversion::Reset() const { iconv(static_cast<iconv_t>(cd_.get()), nullptr, nullptr, nullptr, nullptr); }

std::optional<Converter> Converter::Open(const std::string& charset, Fallback fallback) {
  std::optional<Conversion> conversion = Conversion::Open("UTF-8", charset.c_str());
  if (!conversion) return std::nullopt;
  return Converter(std::move(*conversion), fallback);
}

std::size_t Converter::Append(std::string_view text, TextOutput& out, const BadByteSink& bad) const {
  return Convert(text, false, out, bad).outside;
}

std::size_t Converter::AppendCharacters(std::string_view text, TextOutput& out,
                                        const BadByteSink& bad) const {
  return Convert(text, true, out, bad).bytes;
}

Converter::Taken Converter::Convert(std::string_view text, bool more, TextOutput& out,
                                    const BadByteSink& bad) const {
  conversion_.Reset();  // from the initial state
  const char* in = text.data();
  std::size_t inLeft = text.size();
  // glibc converts CP932 and EUC-JP to UTF-8 in two steps, and where the
  // output is full it converts the last piece of input again: a large chunk
  // makes that rare.
  std::array<char, 64 * 1024> chunk;
  std::size_t outside = 0;
  while (inLeft > 0) {
    char* to = chunk.data();
    std::size_t toLeft = chunk.size();
    const bool stopped = !conversion_.Convert(in, inLeft, to, toLeft);
    const int error = stopped ? errno : 0;
    // iconv writes whole characters (E2BIG before one that does not fit), so
    // each chunk is checked on its own.
    outside += AppendConverted(std::string_view(chunk.data(), static_cast<std::size_t>(to - chunk.data())), out);
    if (error == E2BIG || error == 0) continue;
    if (error != EILSEQ && error != EINVAL) {
      throw std::system_error(error, std::generic_category(), "iconv");
    }
    // EINVAL: the text ends inside a character, whose rest may follow.
    if (error == EINVAL && more) break;
    // EILSEQ: no character starts here; EINVAL: the whole text ends inside one.
    const auto* at = reinterpret_cast<const std::uint8_t*>(in);
    std::size_t used = fallback_ ? fallback_(at, inLeft, out) : 0;
    if (used == 0) {
      out.Append(kReplacement);
      bad(static_cast<std::size_t>(in - text.data()));
      used = inLeft > 0 ? 1 : 0;  // glibc's UHC may have taken the bytes already
    }
    in += used;
    inLeft -= used;
    conversion_.Reset();
  }
  return {text.size() - inLeft, outside};
}

}  // namespace kotonami::repair
