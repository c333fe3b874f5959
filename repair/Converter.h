// The one wrapper around the system's character-set converter: glibc iconv,
// on Windows the iconv of windows/IconvWindows.h over the system's code
// pages. The repair reads charsets through it, the filter shows its result
// in UTF-8 through it, and the window's text box encodes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TextOutput.h"

namespace kotonami::repair {

// Told the offset of each byte that starts no character, in increasing order.
using BadByteSink = std::function<void(std::size_t offset)>;

// One conversion of iconv from one charset to another, closed with it.
class Conversion {
 public:
  // nullopt, errno telling why, when iconv has no such conversion.
  static std::optional<Conversion> Open(const char* to, const char* from);

  // Converts as much of the input as it can, in the state the last call
  // left; false, errno EILSEQ, EINVAL or E2BIG, where it stops early. The
  // pointers and counts advance as iconv's do.
  bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) const;

  // Back to the initial state, before an input of its own.
  void Reset() const;

 private:
  struct Closer {
    void operator()(void* cd) const;
  };
  explicit Conversion(void* cd) : cd_(cd) {}
  std::unique_ptr<void, Closer> cd_;
};

// What a charset without shift states, whose characters are one or two
// bytes long, makes of each byte and each pair of bytes: asked once of
// iconv itself, so that converting by it gives iconv's result byte for byte,
// without a call of iconv for each stretch.
class ByteReadings {
 public:
  // Probes every byte and every pair that starts with a byte of no
  // character of its own; nullopt when iconv has no such charset.
  static std::optional<ByteReadings> Probe(const char* charset);

  // How the sequence at `at` reads: a character (its UTF-8, 1-3 bytes), no
  // character (iconv stops there with EILSEQ), the start of one cut by the
  // input's end (EINVAL), or something the table does not tell (a longer
  // character, or an answer that is none of these), left to iconv.
  struct Reading {
    enum Tag : std::uint8_t { kInvalid = 0, kCut = 4, kAsk = 5 };  // 1-3: a character
    char utf8[3];
    std::uint8_t tag;
  };
  static_assert(sizeof(Reading) == 4);

  // The reading of the byte `lead` as the input's last, and of the pair
  // `lead`, `trail`.
  Reading Alone(std::uint8_t lead) const { return alone_[lead]; }
  Reading Pair(std::uint8_t lead, std::uint8_t trail) const { return pairs_[lead << 8 | trail]; }
  // The two tables themselves, for loops that keep them in registers.
  const Reading* AloneTable() const { return alone_.get(); }
  const Reading* PairTable() const { return pairs_.get(); }
  // Whether every ASCII byte reads as itself, so runs of them are copied.
  bool asciiSame() const { return asciiSame_; }

 private:
  ByteReadings() = default;
  std::unique_ptr<Reading[]> alone_;
  std::unique_ptr<Reading[]> pairs_;
  bool asciiSame_ = false;
};

// A converter from a charset that iconv knows to UTF-8.
class Converter {
 public:
  // Where no character of the charset starts, a fallback may convert some
  // bytes itself and return how many; 0 leaves them to U+FFFD.
  using Fallback = std::size_t (*)(const std::uint8_t* at, std::size_t left, TextOutput& out);

  // nullopt when iconv knows no charset of that name.
  static std::optional<Converter> Open(const std::string& charset, Fallback fallback = nullptr);

  // As Open, converting by `readings` (of the same charset, and outliving
  // the converter) wherever they tell, iconv elsewhere.
  static std::optional<Converter> Open(const std::string& charset, Fallback fallback,
                                       const ByteReadings& readings);

  // Appends the UTF-8 of `in` to `out`, a piece at a time as iconv converts
  // it. Each byte that starts no character (and that the fallback leaves)
  // becomes U+FFFD, its offset told to `bad`. What iconv writes is checked
  // too: a character it gives that Unicode has not (past U+10FFFF, or a
  // surrogate, as the UCS-4 converters pass on) becomes one U+FFFD as well.
  // Returns how many of those there were.
  std::size_t Append(std::string_view in, TextOutput& out, const BadByteSink& bad) const;

  // As Append, for a text that goes on after `in`: the bytes of a character
  // that `in` ends inside are left, for their rest may follow. Returns how
  // many bytes of `in` it took.
  std::size_t AppendCharacters(std::string_view in, TextOutput& out, const BadByteSink& bad) const;

 private:
  struct Taken {
    std::size_t bytes;    // of the input
    std::size_t outside;  // characters iconv gave that Unicode has not
  };
  Converter(Conversion conversion, Fallback fallback, const ByteReadings* readings = nullptr)
      : conversion_(std::move(conversion)), fallback_(fallback), readings_(readings) {}
  Taken Convert(std::string_view text, bool more, TextOutput& out, const BadByteSink& bad) const;
  Taken ConvertByReadings(std::string_view text, bool more, TextOutput& out, const BadByteSink& bad) const;
  Taken ConvertByIconv(std::string_view text, bool more, TextOutput& out, const BadByteSink& bad) const;
  std::size_t Unreadable(const std::uint8_t* at, std::size_t left, std::size_t offset, TextOutput& out,
                         const BadByteSink& bad) const;

  Conversion conversion_;
  Fallback fallback_;
  const ByteReadings* readings_;
};

}  // namespace kotonami::repair
