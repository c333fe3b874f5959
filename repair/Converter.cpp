#include "Converter.h"

// Windows has no iconv: the one over its code pages gives the same
// interface, under a name of its own.
#ifdef _WIN32
#include "IconvWindows.h"
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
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

using Reading = ByteReadings::Reading;

// iconv's reading of `size` bytes alone, from its initial state: one
// character, EILSEQ or EINVAL before any byte is taken, or anything else
// (two characters, a character outside the BMP), which is left to iconv.
Reading ProbeOne(const Conversion& conversion, const std::uint8_t* bytes, std::size_t size) {
  conversion.Reset();
  const char* in = reinterpret_cast<const char*>(bytes);
  std::size_t inLeft = size;
  char utf8[16];
  char* out = utf8;
  std::size_t outLeft = sizeof utf8;
  const bool whole = conversion.Convert(in, inLeft, out, outLeft);
  const int error = whole ? 0 : errno;
  const std::size_t written = sizeof utf8 - outLeft;
  Reading reading{{0, 0, 0}, Reading::kAsk};
  if (whole && inLeft == 0 && written >= 1 && written <= 3 &&
      Utf8CharLength(reinterpret_cast<const std::uint8_t*>(utf8), written) == written) {
    std::memcpy(reading.utf8, utf8, written);
    reading.tag = static_cast<std::uint8_t>(written);
  } else if (!whole && inLeft == size && written == 0 && error == EILSEQ) {
    reading.tag = Reading::kInvalid;
  } else if (!whole && inLeft == size && written == 0 && error == EINVAL) {
    reading.tag = Reading::kCut;
  }
  return reading;
}

bool IsCharacter(Reading reading) { return reading.tag >= 1 && reading.tag <= 3; }

// UTF-8 gathered a few kilobytes at a time before it is appended: one
// append for many characters.
class Gathered {
 public:
  explicit Gathered(TextOutput& out) : out_(out) {}
  ~Gathered() { Flush(); }
  void Add(Reading reading) {
    if (used_ + 3 > kSize) Flush();
    std::memcpy(buffer_.data() + used_, reading.utf8, 3);  // the tag says how many count
    used_ += reading.tag;
  }
  void Add(std::string_view bytes) {
    if (used_ + bytes.size() > kSize) Flush();
    if (bytes.size() > kSize) {
      out_.Append(bytes);
      return;
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Adds the characters from `at` on, bytes of 0x80 and above that `alone`
  // or `pairs` read as characters, up to the first that is none; returns
  // where it stopped. The buffer's use is kept in a local: a byte store may
  // alias any member, which would be read again for each character.
  std::size_t AddCharacters(const std::uint8_t* bytes, std::size_t at, std::size_t size, const Reading* alone,
                            const Reading* pairs) {
    char* buffer = buffer_.data();
    std::size_t used = used_;
    while (at < size && bytes[at] >= 0x80) {
      Reading reading = alone[bytes[at]];
      std::size_t length = 1;
      if (!IsCharacter(reading)) {
        if (at + 1 >= size) break;
        reading = pairs[bytes[at] << 8 | bytes[at + 1]];
        if (!IsCharacter(reading)) break;
        length = 2;
      }
      if (used + 3 > kSize) {
        used_ = used;
        Flush();
        used = 0;
      }
      std::memcpy(buffer + used, reading.utf8, 3);  // the tag says how many count
      used += reading.tag;
      at += length;
    }
    used_ = used;
    return at;
  }
  // Everything gathered goes out, before what is appended to `out` directly.
  TextOutput& Flush() {
    out_.Append(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return out_;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  TextOutput& out_;
  std::array<char, kSize> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<ByteReadings> ByteReadings::Probe(const char* charset) {
  const std::optional<Conversion> conversion = Conversion::Open("UTF-8", charset);
  if (!conversion) return std::nullopt;
  ByteReadings readings;
  readings.alone_ = std::make_unique<Reading[]>(256);
  readings.pairs_ = std::make_unique<Reading[]>(256 * 256);
  std::fill_n(readings.pairs_.get(), 256 * 256, Reading{{0, 0, 0}, Reading::kAsk});
  readings.asciiSame_ = true;
  for (unsigned lead = 0; lead < 256; ++lead) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(lead), 0};
    const Reading alone = ProbeOne(*conversion, bytes, 1);
    readings.alone_[lead] = alone;
    if (lead < 0x80) {
      readings.asciiSame_ = readings.asciiSame_ && alone.tag == 1 && alone.utf8[0] == static_cast<char>(lead);
    }
    // A byte that is a character of its own starts no longer one.
    if (IsCharacter(alone)) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      bytes[1] = static_cast<std::uint8_t>(trail);
      readings.pairs_[lead << 8 | trail] = ProbeOne(*conversion, bytes, 2);
    }
  }
  return readings;
}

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

std::optional<Converter> Converter::Open(const std::string& charset, Fallback fallback,
                                        const ByteReadings& readings) {
  std::optional<Converter> converter = Open(charset, fallback);
  if (converter) converter->readings_ = &readings;
  return converter;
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
  return readings_ ? ConvertByReadings(text, more, out, bad) : ConvertByIconv(text, more, out, bad);
}

// Where no character starts (EILSEQ, or EINVAL at the text's end): the
// fallback's bytes, or U+FFFD for one byte, told to `bad`. Returns the bytes
// taken.
std::size_t Converter::Unreadable(const std::uint8_t* at, std::size_t left, std::size_t offset,
                                  TextOutput& out, const BadByteSink& bad) const {
  std::size_t used = fallback_ ? fallback_(at, left, out) : 0;
  if (used == 0) {
    out.Append(kReplacement);
    bad(offset);
    used = left > 0 ? 1 : 0;  // glibc's UHC may have taken the bytes already
  }
  return used;
}

// As iconv converts, read off the table: each character iconv reads is
// determined by its own one or two bytes, as the charset has no shift
// states. What the table does not tell (a three-byte character of EUC-JP)
// is left to iconv from there on, which reads it from its initial state as
// it would have.
Converter::Taken Converter::ConvertByReadings(std::string_view text, bool more, TextOutput& out,
                                              const BadByteSink& bad) const {
  const ByteReadings& readings = *readings_;
  const std::uint8_t* bytes = Bytes(text);
  const std::size_t size = text.size();
  const Reading* const alone = readings.AloneTable();
  const Reading* const pairs = readings.PairTable();
  const bool asciiSame = readings.asciiSame();
  Gathered gathered(out);
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80 && asciiSame) {
      const std::size_t end = SkipAscii(bytes, at, size);
      gathered.Add(text.substr(at, end - at));
      at = end;
      continue;
    }
    if (lead >= 0x80) {
      // The common case, a run of characters the tables read: one loop.
      const std::size_t end = gathered.AddCharacters(bytes, at, size, alone, pairs);
      if (end != at) {
        at = end;
        continue;
      }
    }
    Reading reading = readings.Alone(lead);
    std::size_t length = 1;
    if (!IsCharacter(reading) && at + 1 < size) {
      reading = readings.Pair(lead, bytes[at + 1]);
      length = 2;
      // A character longer than two bytes: cut only when the text ends here.
      if (reading.tag == Reading::kCut && at + 2 < size) reading.tag = Reading::kAsk;
    }
    if (IsCharacter(reading)) {
      gathered.Add(reading);
      at += length;
      continue;
    }
    if (reading.tag == Reading::kAsk) {
      const BadByteSink shifted = [&bad, at](std::size_t offset) { bad(at + offset); };
      const Taken rest = ConvertByIconv(text.substr(at), more, gathered.Flush(), shifted);
      return {at + rest.bytes, rest.outside};
    }
    // kCut: the text ends inside a character, whose rest may follow.
    if (reading.tag == Reading::kCut && more) break;
    at += Unreadable(bytes + at, size - at, at, gathered.Flush(), bad);
  }
  return {at, 0};
}

Converter::Taken Converter::ConvertByIconv(std::string_view text, bool more, TextOutput& out,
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
    const std::size_t used = Unreadable(at, inLeft, static_cast<std::size_t>(in - text.data()), out, bad);
    in += used;
    inLeft -= used;
    conversion_.Reset();
  }
  return {text.size() - inLeft, outside};
}

}  // namespace kotonami::repair
