#include "StretchCharsets.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "Blocks.h"

namespace kotonami::repair {
namespace {

bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

bool IsAsciiLetter(std::uint8_t byte) { return InRange(byte, 'a', 'z') || InRange(byte, 'A', 'Z'); }

// What a character of a Japanese reading is, for telling Japanese text from
// text in another charset read as Japanese.
enum class Kind {
  Strong,    // punctuation (row 1), kana (rows 4, 5): what Japanese is written with
  Kanji,     // kanji of the first level (the common ones), full-width letters (row 3)
  RareKanji, // kanji of the second level and the extensions
  Symbol,    // symbols, Greek, Cyrillic, box drawing, NEC row 13
  HalfKana,  // half-width katakana
  Foreign,   // user-defined, unassigned: no text holds it
};

// The kind of a JIS X 0208 row (1-94) as EUC-JP and CP932 both use it.
Kind RowKind(unsigned row) {
  if (row == 1 || row == 4 || row == 5) return Kind::Strong;
  if (row == 3 || (row >= 16 && row <= 47)) return Kind::Kanji;
  if ((row >= 48 && row <= 84) || (row >= 89 && row <= 92)) return Kind::RareKanji;
  if (row == 2 || (row >= 6 && row <= 8) || row == 13) return Kind::Symbol;
  return Kind::Foreign;
}

// The length of a line break at `at` (CR LF, LF or CR), or 0.
std::size_t LineBreakLength(const std::uint8_t* at, std::size_t left) {
  if (left == 0 || (at[0] != '\n' && at[0] != '\r')) return 0;
  return at[0] == '\r' && left > 1 && at[1] == '\n' ? 2 : 1;
}

// One character of a Japanese reading.
struct Character {
  std::size_t length = 0;  // 0: no character starts here
  Kind kind = Kind::Foreign;
  std::uint8_t trail = 0;  // its last byte
};

// The kind of the CP932 pair `lead`, `trail` (a lead byte of two, a trail
// byte), or nullopt when it is no character.
std::optional<Kind> Cp932PairKind(std::uint8_t lead, std::uint8_t trail) {
  if (InRange(lead, 0xF0, 0xF9)) return Kind::Foreign;  // user-defined
  // FA40-FC4B: the IBM extension, which repeats rows 89-92.
  if (lead >= 0xFA) return lead < 0xFC || trail <= 0x4B ? std::optional<Kind>(Kind::RareKanji) : std::nullopt;
  // Each lead byte holds two rows, the second from trail 0x9F on; cells
  // count the trail bytes of their row, 0x7F left out.
  const unsigned pair = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
  const unsigned row = pair * 2 + 1 + (trail >= 0x9F ? 1 : 0);
  const unsigned cell = trail >= 0x9F ? trail - 0x9F + 1 : trail - 0x40 + 1 - (trail > 0x7F ? 1 : 0);
  if (JisCharacter(static_cast<std::uint8_t>(0x20 + row), static_cast<std::uint8_t>(0x20 + cell)) == 0) {
    return std::nullopt;
  }
  return RowKind(row);
}

bool IsSjisLead(std::uint8_t byte) { return InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC); }
bool IsSjisTrail(std::uint8_t byte) { return InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC); }
bool IsEucByte(std::uint8_t byte) { return InRange(byte, 0xA1, 0xFE); }

// The kind of every two-byte character of both readings, by its two bytes:
// 0 for none, else the Kind plus one. Built once from the rules above, so
// that a reading of megabytes asks no more than a byte of a table.
struct PairKinds {
  std::array<std::uint8_t, 256 * 256> cp932{};
  std::array<std::uint8_t, 256 * 256> eucJp{};
};

const PairKinds& PairKindsTable() {
  static const std::unique_ptr<const PairKinds> table = [] {
    auto built = std::make_unique<PairKinds>();
    const auto code = [](std::optional<Kind> kind) {
      return kind ? static_cast<std::uint8_t>(static_cast<unsigned>(*kind) + 1) : std::uint8_t{0};
    };
    for (unsigned lead = 0; lead < 256; ++lead) {
      for (unsigned trail = 0; trail < 256; ++trail) {
        const auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
        if (IsSjisLead(l) && IsSjisTrail(t)) built->cp932[lead << 8 | trail] = code(Cp932PairKind(l, t));
        if (IsEucByte(l) && IsEucByte(t) && JisCharacter(l & 0x7F, t & 0x7F) != 0) {
          built->eucJp[lead << 8 | trail] = code(RowKind(lead - 0xA0));
        }
      }
    }
    return built;
  }();
  return *table;
}

// A CP932 character at a byte of 0x80 or above; a line break between lead
// and trail is no error, as the repair joins such a character.
[[gnu::always_inline]] inline Character Cp932Character(const std::uint8_t* at, std::size_t left,
                                                     const PairKinds& kinds) {
  const std::uint8_t lead = at[0];
  if (InRange(lead, 0xA1, 0xDF)) return {1, Kind::HalfKana, lead};
  if (!IsSjisLead(lead)) return {};
  // A trail byte (0x40 and above) is no line break: the common case, one compare.
  const std::size_t gap = left >= 2 && at[1] >= 0x40 ? 0 : LineBreakLength(at + 1, left - 1);
  if (1 + gap >= left) return {};
  const std::uint8_t trail = at[1 + gap];
  const std::uint8_t kind = kinds.cp932[lead << 8 | trail];
  if (kind == 0) return {};
  return {2 + gap, static_cast<Kind>(kind - 1), trail};
}

// An EUC-JP character at a byte of 0x80 or above.
[[gnu::always_inline]] inline Character EucJpCharacter(const std::uint8_t* at, std::size_t left,
                                                     const PairKinds& kinds) {
  const std::uint8_t lead = at[0];
  if (IsEucByte(lead) && left >= 2 && IsEucByte(at[1])) {
    const std::uint8_t kind = kinds.eucJp[lead << 8 | at[1]];
    if (kind == 0) return {};
    return {2, static_cast<Kind>(kind - 1), at[1]};
  }
  if (lead == 0x8E && left >= 2 && InRange(at[1], 0xA1, 0xDF)) return {2, Kind::HalfKana, at[1]};
  if (lead == 0x8F && left >= 3 && IsEucByte(at[1]) && IsEucByte(at[2])) return {3, Kind::RareKanji, at[2]};
  return {};
}

// Whether the `length` bytes at `a` and at `b` are the same (a character's
// few bytes: no call of memcmp).
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  if (length == 2) return a[0] == b[0] && a[1] == b[1];  // most characters: no loop
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A character speaks for Japanese when it is punctuation or kana, or a
// kanji or half-width katakana next to another character. Read in CP932,
// an accented letter of Latin-1 takes the ASCII letter after it as its
// trail byte ("ö" and "g" of "Dröge", "é" and "r" of "Jérémie"), mostly
// into a user-defined code or a rare kanji (Latin-1's small letters are
// CP932's lead bytes of the second level): a character that swallows a
// letter speaks for Japanese never, and against it when it is rare or
// stands alone; so do user-defined characters and a half-width katakana
// alone (Latin-1's capitals).
// With `firstError`, the reading stops at the first byte that starts no
// character (`read` tells how far it went).
// Goes on from `state` (a fresh one starts at the beginning) to the end, or,
// with `firstError`, past the first byte that starts no character.
template <Charset charset>
void ReadJapaneseIn(std::string_view text, bool firstError, PartialReading& state) {
  const auto* bytes = Bytes(text);
  const std::size_t size = text.size();
  const PairKinds& kinds = PairKindsTable();
  JapaneseReading reading = state.reading;
  std::size_t lastEnd = state.lastEnd;  // where the last non-ASCII character ended
  std::size_t lastStart = state.lastStart;
  bool lastHalfKana = state.lastHalfKana;
  std::size_t at = state.started ? state.at : SkipAscii(bytes, 0, size);
  state.started = true;
  const auto keep = [&] {
    state = {reading, at, lastEnd, lastStart, lastHalfKana, true};
  };
  while (at < size) {
    const Character c = charset == Charset::Cp932 ? Cp932Character(bytes + at, size - at, kinds)
                                                  : EucJpCharacter(bytes + at, size - at, kinds);
    if (c.length == 0) {
      ++reading.errors;
      at = SkipAscii(bytes, at + 1, size);
      lastEnd = 0;
      if (firstError) break;
      continue;
    }
    const std::size_t end = at + c.length;
    const bool before = lastEnd == at && at > 0;
    // What follows, asked only by the kinds that need it (not kana, the
    // most of Japanese text).
    const auto after = [&] { return end < size && bytes[end] >= 0x80; };
    const auto alone = [&] { return !before && !after(); };
    // A kanji twice over is no Japanese word, while a row of one CP1252
    // dash or quote (97 97 97...) reads as one.
    const auto repeated = [&] {
      return before && end - at == at - lastStart && SameBytes(bytes + at, bytes + lastStart, end - at);
    };
    const auto halfKanaAfter = [&] {
      return after() && (charset == Charset::Cp932 ? InRange(bytes[end], 0xA1, 0xDF) : bytes[end] == 0x8E);
    };
    switch (c.kind) {
      case Kind::Strong: reading.evidence += c.length; break;
      case Kind::Kanji:
        if (repeated()) {
          ++reading.against;
        } else if (IsAsciiLetter(c.trail)) {
          reading.against += alone();
        } else if (!alone()) {
          reading.evidence += c.length;
        }
        break;
      case Kind::RareKanji:
        if (IsAsciiLetter(c.trail) || repeated()) {
          ++reading.against;
        } else if (!alone()) {
          reading.evidence += c.length;
        }
        break;
      case Kind::Symbol:
        if (alone() && IsAsciiLetter(c.trail)) ++reading.against;
        break;
      case Kind::HalfKana:
        if ((before && lastHalfKana) || halfKanaAfter()) {
          reading.evidence += c.length;
        } else {
          ++reading.against;
        }
        break;
      case Kind::Foreign: ++reading.against; break;
    }
    lastStart = at;
    lastEnd = end;
    lastHalfKana = c.kind == Kind::HalfKana;
    // Characters mostly follow each other: a block is loaded only for ASCII.
    at = end < size && bytes[end] >= 0x80 ? end : SkipAscii(bytes, end, size);
  }
  keep();
}

// Reads on from `state`; returns the bytes it went past.
std::size_t ReadOn(std::string_view text, Charset charset, bool firstError, PartialReading& state) {
  const std::size_t from = state.started ? state.at : 0;
  if (charset == Charset::Cp932) {
    ReadJapaneseIn<Charset::Cp932>(text, firstError, state);
  } else {
    ReadJapaneseIn<Charset::EucJp>(text, firstError, state);
  }
  return state.at - from;
}

// How many bytes are 0x80 or above, and how many of those make valid UTF-8
// characters.
struct Utf8Count {
  std::size_t high = 0;
  std::size_t valid = 0;
};

Utf8Count CountUtf8(std::string_view text) {
  const auto* bytes = Bytes(text);
  Utf8Count count;
  for (std::size_t at = SkipAscii(bytes, 0, text.size()); at < text.size();) {
    // Continuation bytes, C0, C1 and F5-FF lead no character: no call for them.
    const std::uint8_t lead = bytes[at];
    const bool leads = InRange(lead, 0xC2, 0xF4);
    const std::size_t n = leads ? Utf8CharLength(bytes + at, text.size() - at) : 0;
    count.high += n == 0 ? 1 : n;
    count.valid += n;
    const std::size_t next = at + (n == 0 ? 1 : n);
    at = next < text.size() && bytes[next] >= 0x80 ? next : SkipAscii(bytes, next, text.size());
  }
  return count;
}

// Where the paragraph that starts at `start` ends: after the first blank
// line (a LF followed by LF or CR LF), or at the text's end. No character is
// split there, and no repair reaches across one.
std::size_t ParagraphEnd(std::string_view text, std::size_t start) {
  const char* data = text.data();
  for (std::size_t at = start; at < text.size();) {
    const void* found = std::memchr(data + at, '\n', text.size() - at);
    if (found == nullptr) break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    const std::size_t next = lf + 1;
    if (next < text.size() && text[next] == '\n') return next + 1;
    if (next + 1 < text.size() && text[next] == '\r' && text[next + 1] == '\n') return next + 2;
    at = next;
  }
  return text.size();
}

// Whether the valid UTF-8 characters of `text` say it is UTF-8 text: one of
// them, at least, is a character text is written in: one of three bytes or
// more (kana, kanji, punctuation among others), a Latin-1 or Latin
// Extended-A letter or sign (U+00A0-U+017F), Greek or Cyrillic. The other
// two-byte characters, C1 controls, IPA, modifier letters, combining marks
// and the right-to-left scripts, are what a Japanese charset's trail byte and
// the next lead byte make when read as UTF-8 ("文" in EUC-JP, CA B8, is
// U+02B8); no Japanese text holds them.
bool Utf8ReadsAsText(std::string_view text) {
  const auto* bytes = Bytes(text);
  for (std::size_t at = SkipAscii(bytes, 0, text.size()); at < text.size();) {
    const std::uint8_t lead = bytes[at];
    const std::size_t n = InRange(lead, 0xC2, 0xF4) ? Utf8CharLength(bytes + at, text.size() - at) : 0;
    if (n > 2) return true;
    // U+00A0-U+017F: C2 A0 to C5 BF; Greek and Cyrillic: CE 80 to D4 BF.
    if (n == 2 && ((InRange(lead, 0xC3, 0xC5) || (lead == 0xC2 && bytes[at + 1] >= 0xA0)) ||
                   InRange(lead, 0xCE, 0xD4))) {
      return true;
    }
    at = SkipAscii(bytes, at + (n == 0 ? 1 : n), text.size());
  }
  return false;
}

}  // namespace

StretchCharsets::StretchCharsets(std::string_view text) : text_(text) {
  // The text's own charset: the one that reads all of it without an error
  // (EUC-JP first, whose codes CP932 would also read), when it reads as
  // Japanese there.
  for (const Charset charset : {Charset::EucJp, Charset::Cp932}) {
    // No more than the first error is needed to rule a charset out; the
    // reading stops there, and goes on from there for a text of one
    // paragraph, which needs all of it.
    PartialReading& partial = whole_[charset == Charset::Cp932];
    read_ += ReadOn(text, charset, true, partial);
    const JapaneseReading& whole = partial.reading;
    if (whole.errors == 0 && whole.evidence > whole.against) {
      own_ = charset;
      break;
    }
  }
  // Each paragraph read in it, as far as one is read otherwise.
  uniform_ = own_.has_value();
  const StretchReading ownReading = own_ == Charset::Cp932 ? StretchReading::Cp932 : StretchReading::EucJp;
  for (std::size_t start = 0; uniform_ && start < text.size();) {
    const Stretch stretch = Decide(start, read_);
    uniform_ = stretch.reading == ownReading || !stretch.foreign;
    start = stretch.end;
  }
}

Stretch StretchCharsets::Decide(std::size_t start, std::size_t& read) {
  Stretch stretch;
  stretch.start = start;
  stretch.end = ParagraphEnd(text_, start);
  const std::string_view bytes = text_.substr(start, stretch.end - start);
  const Utf8Count utf8 = CountUtf8(bytes);
  read += 2 * bytes.size();
  stretch.foreign = utf8.high > 0;
  // Whether UTF-8 reads any of it as text; asked only where the text's own
  // charset may take a stretch that is mostly valid UTF-8.
  bool utf8AsText = true;
  if (stretch.foreign && own_ && 2 * utf8.valid >= utf8.high) {
    utf8AsText = Utf8ReadsAsText(bytes);
    read += bytes.size();
  }
  if (utf8.valid == utf8.high) {  // ASCII or UTF-8
    // Unless it is the text's own charset that reads it without a fault, and
    // UTF-8 reads nothing of text: ".SH 文" of an EUC-JP manual page.
    if (utf8AsText) return stretch;
    PartialReading state;
    read += ReadOn(bytes, *own_, false, state);  // own_ is set: see above
    const JapaneseReading& japanese = state.reading;
    if (japanese.errors == 0 && japanese.against == 0) {
      stretch.reading = own_ == Charset::Cp932 ? StretchReading::Cp932 : StretchReading::EucJp;
      stretch.own = uniform_;
    }
    return stretch;
  }
  // Each reading scores the bytes it reads well: UTF-8 its valid characters,
  // a Japanese charset its characters of Japanese text, less what speaks
  // against it. A stretch of the text's own charset, read there without a
  // fault, scores all its bytes, unless most of them are valid UTF-8 (UTF-8
  // text with a few stray bytes, which Shift_JIS would often read too) and
  // those read as text.
  long best = static_cast<long>(utf8.valid);
  // Whether UTF-8 reads less than half of the stretch, or nothing of text.
  const bool notUtf8 = 2 * utf8.valid < utf8.high || !utf8AsText;
  // A text of one paragraph was read so already, as a whole, as far as its
  // first error; a paragraph is read here, EUC-JP as far as its first error
  // too until all of it is needed.
  const bool wholeText = start == 0 && stretch.end == text_.size();
  PartialReading paragraph[2];
  PartialReading* partial = wholeText ? whole_ : paragraph;
  const auto readAll = [&](Charset charset) -> const JapaneseReading& {
    PartialReading& state = partial[charset == Charset::Cp932];
    read += ReadOn(bytes, charset, false, state);
    return state.reading;
  };
  // The text's own charset reading the stretch without a fault.
  const auto clean = [&](Charset charset, const JapaneseReading& japanese) {
    return own_ == charset && japanese.errors == 0 && japanese.against == 0;
  };
  const auto scoreOf = [&](Charset charset, const JapaneseReading& japanese) {
    long score = static_cast<long>(japanese.evidence) - static_cast<long>(japanese.errors) -
                 2 * static_cast<long>(japanese.against);
    const bool own = clean(charset, japanese) && notUtf8;
    if (own && score < static_cast<long>(utf8.high)) score = static_cast<long>(utf8.high);
    return score;
  };
  const JapaneseReading& cp932Reading = readAll(Charset::Cp932);
  const long cp932 = scoreOf(Charset::Cp932, cp932Reading);
  if (cp932 >= static_cast<long>(utf8.high)) {
    // EUC-JP's characters and errors are all bytes of 0x80 and above, so
    // with an error its score stays below utf8.high, which CP932's reaches:
    // CP932 wins without EUC-JP read to the end.
    PartialReading& euc = partial[0];
    if (!euc.started) read += ReadOn(bytes, Charset::EucJp, true, euc);
    if (euc.reading.errors > 0) {
      stretch.reading = StretchReading::Cp932;
      stretch.own = own_ == Charset::Cp932 && uniform_;
      return stretch;
    }
  }
  const long eucJp = scoreOf(Charset::EucJp, readAll(Charset::EucJp));
  // EUC-JP first: CP932 wins only with more, or, where the two read alike,
  // as the text's own charset read without a fault ("謝辞" in CP932, 8E D3
  // 8E AB, is two half-width katakana in EUC-JP). Neither wins a tie with
  // UTF-8.
  if (eucJp > best) {
    best = eucJp;
    stretch.reading = StretchReading::EucJp;
    stretch.own = own_ == Charset::EucJp && uniform_;
  }
  const bool ownOfTwo = stretch.reading == StretchReading::EucJp && clean(Charset::Cp932, cp932Reading);
  if (cp932 > best || (cp932 == best && ownOfTwo)) {
    stretch.reading = StretchReading::Cp932;
    stretch.own = own_ == Charset::Cp932 && uniform_;
  }
  return stretch;
}

const Stretch& StretchCharsets::At(std::size_t at, std::size_t& read) {
  if (uniform_ && !started_) {
    // Every paragraph beyond ASCII reads in the text's own charset, and
    // ASCII reads alike in it: the whole text is one stretch.
    current_ = {0, text_.size(), own_ == Charset::Cp932 ? StretchReading::Cp932 : StretchReading::EucJp, true, true};
    started_ = true;
  }
  while (!started_ || at >= current_.end) {
    current_ = Decide(started_ ? current_.end : 0, read);
    started_ = true;
    if (current_.end == text_.size()) break;
  }
  return current_;
}

StrayCharset StrayCharsetOf(std::string_view run, std::uint8_t before, std::uint8_t after) {
  if (run.size() == 2 && !IsAsciiLetter(before) && !IsAsciiLetter(after)) {
    const auto* bytes = Bytes(run);
    for (const Charset charset : {Charset::EucJp, Charset::Cp932}) {
      const PairKinds& kinds = PairKindsTable();
      const Character c = charset == Charset::Cp932 ? Cp932Character(bytes, 2, kinds) : EucJpCharacter(bytes, 2, kinds);
      if (c.length == 2 && (c.kind == Kind::Strong || c.kind == Kind::Kanji)) {
        return charset == Charset::Cp932 ? StrayCharset::Cp932 : StrayCharset::EucJp;
      }
    }
  }
  // Otherwise two characters at least: one alone is too little to tell.
  if (run.size() < 4) return StrayCharset::Cp1252;
  for (const Charset charset : {Charset::EucJp, Charset::Cp932}) {
    // One error rules the charset out: the reading stops there.
    PartialReading state;
    ReadOn(run, charset, true, state);
    const JapaneseReading& japanese = state.reading;
    if (japanese.errors == 0 && japanese.against == 0 && japanese.evidence == run.size()) {
      return charset == Charset::Cp932 ? StrayCharset::Cp932 : StrayCharset::EucJp;
    }
  }
  return StrayCharset::Cp1252;
}

char32_t Cp1252Character(std::uint8_t byte) {
  // 0x80-0x9F; 0 where CP1252 has no character.
  static constexpr char16_t kC1[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
  };
  if (byte < 0x80) return byte;
  return byte < 0xA0 ? kC1[byte - 0x80] : byte;
}

std::string_view StretchReadingName(StretchReading reading) {
  switch (reading) {
    case StretchReading::Utf8: return "UTF-8";
    case StretchReading::Cp932: return "CP932";
    case StretchReading::EucJp: return "EUC-JP";
  }
  return "";
}

}  // namespace kotonami::repair
