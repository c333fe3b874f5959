// Texts of each kind of damage the filter repairs, made to any length from a
// fixed seed, so that the benchmark, the side-by-side comparison with other
// filters and the tests work on exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kotonami::texts {

// A small deterministic generator (splitmix64): the same seed gives the same
// text with every compiler and standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number in [low, high].
  unsigned Between(unsigned low, unsigned high) {
    return low + static_cast<unsigned>(Next() % (high - low + 1));
  }

 private:
  std::uint64_t state_;
};

struct Jis {
  std::uint8_t row;
  std::uint8_t cell;
};

// A JIS X 0208 character as Japanese mail holds them: mostly hiragana (row
// 0x24), some katakana (row 0x25) and kanji (rows 0x30-0x4F).
inline Jis JapaneseCharacter(Random& random) {
  const unsigned pick = random.Between(0, 9);
  if (pick < 6) return {0x24, static_cast<std::uint8_t>(random.Between(0x21, 0x73))};
  if (pick < 7) return {0x25, static_cast<std::uint8_t>(random.Between(0x21, 0x76))};
  return {static_cast<std::uint8_t>(random.Between(0x30, 0x4F)),
          static_cast<std::uint8_t>(random.Between(0x21, 0x7E))};
}

// `count` characters as bare JIS bytes, row byte first.
inline std::string JisRun(Random& random, unsigned count) {
  std::string run;
  for (unsigned i = 0; i < count; ++i) {
    const Jis c = JapaneseCharacter(random);
    run += static_cast<char>(c.row);
    run += static_cast<char>(c.cell);
  }
  return run;
}

// The standard JIS X 0208 to Shift_JIS mapping, for making Shift_JIS text.
inline void AppendShiftJis(std::string& out, Jis c) {
  const unsigned row = c.row - 0x21u;  // 0-93
  const unsigned cell = c.cell - 0x21u;
  const unsigned lead = row / 2 + (row < 62 ? 0x81 : 0xC1);
  unsigned trail = (row % 2 == 0) ? cell + 0x40 : cell + 0x9F;
  if (row % 2 == 0 && trail >= 0x7F) ++trail;  // 0x7F is no trail byte
  out += static_cast<char>(lead);
  out += static_cast<char>(trail);
}

inline std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                                std::uint8_t(bytes[i + 2]);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += kDigits[group & 63];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t group = std::uint8_t(bytes[i]) << 16;
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t group = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += '=';
  }
  return out;
}

inline constexpr std::string_view kAsciiWords[] = {
    "Re:",     "Fw:",      "meeting", "2026", "report", "OK",     "(draft)", "v1.2",
    "minutes", "schedule", "-",       "...",  "[info]", "agenda", "10:30",   "ML"};

inline std::string_view AsciiWord(Random& random) {
  return kAsciiWords[random.Between(0, std::size(kAsciiWords) - 1)];
}

// Mail header lines whose ISO-2022-JP encoded words no reader decoded:
// "Subject: =?ISO-2022-JP?B?GyRC...GyhC?=" CR LF, long subjects folded onto
// continuation lines of one word each, as mail software writes them.
inline std::string EncodedWordHeaders(std::size_t size, std::uint64_t seed = 1) {
  static constexpr std::string_view kFields[] = {"Subject: ", "From: ", "To: ", "Cc: "};
  Random random(seed);
  std::string text;
  while (text.size() < size) {
    text += kFields[random.Between(0, 3)];
    const unsigned words = random.Between(1, 3);
    for (unsigned w = 0; w < words; ++w) {
      if (w > 0) text += "\r\n ";
      // At most 20 characters: 46 bytes of JIS, so the word stays within
      // the 75 characters a header word may take.
      const std::string jis = "\x1B$B" + JisRun(random, random.Between(4, 20)) + "\x1B(B";
      text += random.Between(0, 3) == 0 ? "=?iso-2022-jp?B?" : "=?ISO-2022-JP?B?";
      text += Base64(jis);
      text += "?=";
    }
    if (random.Between(0, 2) == 0) text += " <user@example.jp>";
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

// ISO-2022-JP text whose ESC bytes were lost, "$B...(B", or that shows them
// as `escape` ("^[" for the caret form), mixed with ASCII words, lines
// ending in CR LF.
inline std::string JisWithAscii(std::size_t size, std::string_view escape, std::uint64_t seed) {
  Random random(seed);
  std::string text;
  std::size_t lineStart = 0;
  while (text.size() < size) {
    if (random.Between(0, 2) == 0) {
      text += AsciiWord(random);
    } else {
      text += escape;
      text += "$B";
      text += JisRun(random, random.Between(2, 16));
      text += escape;
      text += "(B";
    }
    if (text.size() - lineStart >= 60) {
      text += "\r\n";
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  text.resize(size);
  return text;
}

inline std::string EscLostJis(std::size_t size, std::uint64_t seed = 2) {
  return JisWithAscii(size, "", seed);
}

inline std::string CaretJis(std::size_t size, std::uint64_t seed = 3) {
  return JisWithAscii(size, "^[", seed);
}

// Shift_JIS text as dense as Japanese prose (Debian's manpages-ja in
// Shift_JIS): about three quarters of its bytes in two-byte characters, an
// ASCII word now and then, wrapped every 76 bytes with CR LF whatever stands
// there, so that line breaks split two-byte characters.
inline std::string SplitShiftJis(std::size_t size, std::uint64_t seed = 4) {
  Random random(seed);
  std::string flat;
  while (flat.size() < size) {
    if (random.Between(0, 11) == 0) {
      flat += AsciiWord(random);
      flat += ' ';
    } else {
      AppendShiftJis(flat, JapaneseCharacter(random));
    }
  }
  std::string text;
  text.reserve(size + size / 38 + 2);
  for (std::size_t i = 0; i < flat.size() && text.size() < size; i += 76) {
    text.append(flat, i, 76);
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

// A JIS X 0208 character from JapaneseCharacter in UTF-8: hiragana and
// katakana by their rows, kanji as some character of the CJK block (the
// mapping does not matter to a text that is only read).
inline void AppendUtf8(std::string& out, Jis c) {
  unsigned code = 0x4E00 + (c.row - 0x30u) * 94 + (c.cell - 0x21u);
  if (c.row == 0x24) code = 0x3041 + (c.cell - 0x21u);
  if (c.row == 0x25) code = 0x30A1 + (c.cell - 0x21u);
  out += static_cast<char>(0xE0 | code >> 12);
  out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// A mailbox as the repair meets it: messages of a few kilobytes in UTF-8,
// mostly ASCII with lines of Japanese; one subject in two is an ISO-2022-JP
// encoded word that no reader decoded, one body in four holds a line of JIS
// with its ESC bytes or in the caret form.
inline std::string Mailbox(std::size_t size, std::uint64_t seed = 6) {
  Random random(seed);
  std::string text;
  while (text.size() < size) {
    text += "From sender@example.jp Mon Dec  1 10:30:00 2026\n";
    text += "From: Sender <sender@example.jp>\nTo: list@example.org\n";
    text += "Date: Mon, 1 Dec 2026 10:30:00 +0900\nSubject: ";
    if (random.Between(0, 1) == 0) {
      const std::string jis = "\x1B$B" + JisRun(random, random.Between(4, 20)) + "\x1B(B";
      text += "=?ISO-2022-JP?B?" + Base64(jis) + "?=";
    } else {
      for (unsigned i = random.Between(4, 20); i > 0; --i) AppendUtf8(text, JapaneseCharacter(random));
    }
    text += "\nContent-Type: text/plain; charset=UTF-8\n\n";
    const unsigned lines = random.Between(20, 80);
    const unsigned damaged = random.Between(0, 3) == 0 ? random.Between(0, lines - 1) : lines;
    for (unsigned line = 0; line < lines; ++line) {
      if (line == damaged) {
        const std::string_view escape = random.Between(0, 1) == 0 ? "\x1B" : "^[";
        text += std::string(escape) + "$B" + JisRun(random, random.Between(4, 30)) +
                std::string(escape) + "(B";
      } else if (random.Between(0, 2) == 0) {
        for (unsigned i = random.Between(10, 30); i > 0; --i) AppendUtf8(text, JapaneseCharacter(random));
      } else {
        for (unsigned i = random.Between(5, 12); i > 0; --i) {
          text += AsciiWord(random);
          text += ' ';
        }
      }
      text += '\n';
    }
    text += '\n';
  }
  text.resize(size);
  return text;
}

// Quoted-printable as mailers write it: bytes past ASCII, "=" and controls
// but the line break as "=XX", lines of at most 76 bytes ended by a soft
// break wherever they fill, inside a character too.
inline std::string QuotedPrintable(std::string_view bytes) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t column = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += '\n';
      column = 0;
      continue;
    }
    const bool escaped = byte >= 0x7F || byte < 0x20 || c == '=';
    if (column + (escaped ? 3 : 1) > 75) {
      out += "=\n";
      column = 0;
    }
    if (escaped) {
      out += '=';
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
      column += 3;
    } else {
      out += c;
      ++column;
    }
  }
  return out;
}

// A mailbox of MIME messages as mailers send them: each body in
// ISO-2022-JP, Shift_JIS, EUC-JP, UTF-8 or ISO-8859-1, in Base64 or
// quoted-printable (ISO-2022-JP in 7 bits too), one message in four
// multipart with a binary attachment in Base64.
inline std::string MimeMailbox(std::size_t size, std::uint64_t seed = 7) {
  Random random(seed);
  constexpr const char* kCharsets[] = {"ISO-2022-JP", "Shift_JIS", "EUC-JP", "UTF-8", "ISO-8859-1"};
  std::string text;
  while (text.size() < size) {
    const unsigned charset = random.Between(0, 4);
    std::string body;
    for (unsigned line = random.Between(20, 80); line > 0; --line) {
      if (charset == 4) {
        for (unsigned i = random.Between(5, 12); i > 0; --i) body += std::string(AsciiWord(random)) + "\xE9 ";
      } else {
        if (charset == 0) body += "\x1B$B";
        for (unsigned i = random.Between(10, 30); i > 0; --i) {
          Jis c = JapaneseCharacter(random);
          if (c.row == 0x4F) c.row = 0x4E;  // row 0x4F ends at cell 0x53: only real characters
          if (charset == 0) body += {static_cast<char>(c.row), static_cast<char>(c.cell)};
          if (charset == 1) AppendShiftJis(body, c);
          if (charset == 2) body += {static_cast<char>(c.row | 0x80), static_cast<char>(c.cell | 0x80)};
          if (charset == 3) AppendUtf8(body, c);
        }
        if (charset == 0) body += "\x1B(B";
      }
      body += '\n';
    }
    const unsigned encoding = random.Between(0, charset == 0 ? 2 : 1);
    std::string encoded;
    if (encoding == 0) {
      const std::string digits = Base64(body);
      for (std::size_t at = 0; at < digits.size(); at += 76) encoded += digits.substr(at, 76) + "\n";
    } else {
      encoded = encoding == 1 ? QuotedPrintable(body) : body;
    }
    text += "From sender@example.jp Mon Dec  1 10:30:00 2026\n";
    text += "From: Sender <sender@example.jp>\nTo: list@example.org\n";
    text += "Date: Mon, 1 Dec 2026 10:30:00 +0900\nSubject: =?ISO-2022-JP?B?" +
            Base64("\x1B$B" + JisRun(random, random.Between(4, 20)) + "\x1B(B") + "?=\nMIME-Version: 1.0\n";
    const std::string part = std::string("Content-Type: text/plain; charset=") + kCharsets[charset] +
                             "\nContent-Transfer-Encoding: " +
                             (encoding == 0 ? "base64" : encoding == 1 ? "quoted-printable" : "7bit") + "\n\n" +
                             encoded;
    if (random.Between(0, 3) != 0) {
      text += part + "\n";
      continue;
    }
    std::string attachment;
    for (unsigned i = random.Between(1024, 4096); i > 0; --i) attachment += static_cast<char>(random.Between(0, 255));
    const std::string digits = Base64(attachment);
    text += "Content-Type: multipart/mixed; boundary=\"=_part\"\n\n--=_part\n" + part + "--=_part\n" +
            "Content-Type: application/octet-stream; name=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n";
    for (std::size_t at = 0; at < digits.size(); at += 76) text += digits.substr(at, 76) + "\n";
    text += "--=_part--\n\n";
  }
  text.resize(size);
  return text;
}

// Bytes 0x01-0xFF uniformly: NUL would end the text at once.
inline std::string RandomBytes(std::size_t size, std::uint64_t seed = 5) {
  Random random(seed);
  std::string text(size, '\0');
  for (char& byte : text) byte = static_cast<char>(random.Between(1, 255));
  return text;
}

// The kinds by name, with the mode that repairs each (HalfWidthExclusive).
struct Kind {
  std::string_view name;
  std::string (*make)(std::size_t size, std::uint64_t seed);
  std::uint64_t seed;
  bool halfWidthExclusive;
};

inline constexpr Kind kKinds[] = {
    {"encoded-words", EncodedWordHeaders, 1, true},
    {"esc-lost-jis", EscLostJis, 2, true},
    {"caret-jis", CaretJis, 3, true},
    {"split-shift-jis", SplitShiftJis, 4, false},
    {"random-x", RandomBytes, 5, true},
    {"random", RandomBytes, 5, false},
    {"mailbox", Mailbox, 6, false},
    {"mime-mailbox", MimeMailbox, 7, false},
};

}  // namespace kotonami::texts
