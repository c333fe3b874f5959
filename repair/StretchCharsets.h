// The charset of a text that is not all UTF-8, decided stretch by stretch
// (a paragraph: up to a blank line), not once for the whole text: a few
// stray bytes then spoil only their own stretch, and a mailbox of messages
// in different charsets reads each in its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Charsets.h"

namespace kotonami::repair {

// How a stretch is read. Utf8: its valid UTF-8 characters as they stand,
// and each run of bytes that are no UTF-8 in the charset that run fits
// (StrayCharsetOf). The others: the whole stretch in that charset.
enum class StretchReading { Utf8, Cp932, EucJp };

struct Stretch {
  std::size_t start = 0;
  std::size_t end = 0;
  StretchReading reading = StretchReading::Utf8;
  // Read in the text's own charset: the whole text fits it, reads as
  // Japanese in it and is read in it paragraph by paragraph, as a clean
  // Shift_JIS or EUC-JP mail is. Nothing to report: that is its charset.
  bool own = false;
  bool foreign = false;  // it holds bytes of 0x80 and above
};

// How bytes read in a Japanese charset: what speaks for their being
// Japanese text, and what against.
struct JapaneseReading {
  std::size_t errors = 0;    // bytes that start no character
  std::size_t against = 0;   // characters no Japanese text holds where they stand
  std::size_t evidence = 0;  // bytes of characters that Japanese text is made of
};

// A reading under way: where it stands, and what it has counted.
struct PartialReading {
  JapaneseReading reading;
  std::size_t at = 0;  // where it goes on
  std::size_t lastEnd = 0, lastStart = 0;
  bool lastHalfKana = false;
  bool started = false;
};

class StretchCharsets {
 public:
  explicit StretchCharsets(std::string_view text);

  // The stretch that holds `at`; `at` never goes back from one call to the
  // next. Adds to `read` the bytes it looked at.
  const Stretch& At(std::size_t at, std::size_t& read);

  // The bytes the constructor looked at.
  std::size_t read() const { return read_; }

 private:
  Stretch Decide(std::size_t start, std::size_t& read);

  std::string_view text_;
  std::optional<Charset> own_;  // the Japanese charset the whole text fits, if one
  PartialReading whole_[2];  // the whole text read in EUC-JP, CP932, as far as it was
  bool uniform_ = false;        // every paragraph beyond ASCII is read in own_
  Stretch current_;
  bool started_ = false;
  std::size_t read_ = 0;
};

// The charsets a run of bytes that are no UTF-8, inside UTF-8 text, is read in.
enum class StrayCharset { Cp1252, Cp932, EucJp };

// A run that reads wholly as Japanese text in EUC-JP or CP932 (every byte of
// it part of kana, punctuation or kanji among others) is read so, and so is
// one common kana, punctuation or kanji that no letter touches (`before` and
// `after` are the bytes around the run): "第" in "Subject: 第2回", where
// Latin-1's pairs of accents stand inside words ("ção"). Any other run is
// read in CP1252, Latin-1 with the printable characters Windows puts in C1.
StrayCharset StrayCharsetOf(std::string_view run, std::uint8_t before = ' ', std::uint8_t after = ' ');

// The character of `byte` (0x80-0xFF) in CP1252, or 0 for the five bytes
// that it leaves undefined (81, 8D, 8F, 90, 9D).
char32_t Cp1252Character(std::uint8_t byte);

std::string_view StretchReadingName(StretchReading reading);

}  // namespace kotonami::repair
