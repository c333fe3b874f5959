// Real Japanese text (Debian's manual pages), each line damaged by each
// misreading, as converters with and without replacement make it: the
// repair gives it back, and where bytes were lost, nothing comes out that
// the line does not hold at that place.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "Repair.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using namespace testing;

constexpr std::string_view kLost = "\xEF\xBF\xBD";

// Lines of the manual pages with Japanese in them that CP932 and EUC-JP
// hold, without the signs the lossy readings write ("?", "・").
std::vector<std::string> JapaneseLines(std::size_t wanted) {
  std::vector<std::string> lines;
  const std::vector<std::filesystem::path> pages = JapaneseManPages();
  for (std::size_t i = 0; i < pages.size() && lines.size() < wanted; i += 11) {
    std::istringstream text(ManPageText(pages[i]));
    for (std::string line; std::getline(text, line) && lines.size() < wanted;) {
      const bool japanese = line.find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9") != std::string::npos;
      if (!japanese || line.find_first_of("$^=?\x1B\r") != std::string::npos) continue;
      if (line.find("・") != std::string::npos || line.find("□") != std::string::npos) continue;
      const auto cp932 = Convert(line, "UTF-8", "CP932");
      if (cp932 && Convert(*cp932, "CP932", "UTF-8") == line && Convert(line, "UTF-8", "EUC-JP")) {
        lines.push_back(line);
      }
    }
  }
  return lines;
}

// `bytes` read in `charset` by a converter that writes `replacement` for
// each byte that starts no character (nothing: it drops it) and reads on
// at the next byte, as Python's and Windows' converters do.
std::string ReadAs(std::string_view bytes, const char* charset, std::string_view replacement) {
  static std::map<std::string, std::unique_ptr<kotonami::testing::Iconv>> converters;
  auto& converter = converters[charset];
  if (!converter) converter = std::make_unique<kotonami::testing::Iconv>("UTF-8", charset);
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::optional<std::string> character;
    std::size_t length = 1;
    for (; length <= 2 && at + length <= bytes.size() && !character; ++length) {
      character = converter->Convert(bytes.substr(at, length));
    }
    if (character) {
      out += *character;
      at += length - 1;
    } else {
      out += replacement;
      ++at;
    }
  }
  return out;
}

std::string Encode(const std::string& utf8, const char* charset) { return *Convert(utf8, "UTF-8", charset); }

struct Damage {
  const char* name;  // the reading, as the note names it
  std::string (*damage)(const std::string& line);
  // Of the lines damaged, how many per cent come back whole (each damaged
  // word repaired, losses as U+FFFD): the rest is left, as it must be where
  // the bytes do not tell (a word of kanji alone in EUC-JP read as Latin-1,
  // with a kanji of JIS level 2 or only letters in its reading, is accented
  // letters, as French is; most hiragana lose their 0x81 to CP1252; see the
  // table test for bytes dropped from CP932).
  int leastPercent;
  // CP1252 dropped or replaced bytes of CP932: a character may vanish whole
  // ("刻" is 0x8D 0x8F), an ASCII trail byte beside ASCII letters cannot be
  // told from a letter (0x81 of "、" leaves "A", or "?A"). What comes back
  // must still be the line's characters in order, or U+FFFD, or ASCII.
  bool asciiUnsure = false;
};

// Converters without replacement are marked "\xFF": the line is skipped
// where they refuse it.
const Damage kDamages[] = {
    {"UTF-8 read as CP932", [](const std::string& l) { return ReadAs(l, "CP932", "\xFF"); }, 60},
    {"UTF-8 read as CP932", [](const std::string& l) { return ReadAs(l, "CP932", "・"); }, 70},
    {"UTF-8 read as CP932", [](const std::string& l) { return ReadAs(l, "CP932", "?"); }, 70},
    {"UTF-8 read as Latin-1", [](const std::string& l) { return ReadAs(l, "ISO-8859-1", "\xFF"); }, 95},
    {"UTF-8 read as CP1252", [](const std::string& l) { return ReadAs(l, "CP1252", ""); }, 45},
    {"UTF-8 read as CP1252", [](const std::string& l) { return ReadAs(l, "CP1252", "?"); }, 45},
    {"CP932 read as CP1252", [](const std::string& l) { return ReadAs(Encode(l, "CP932"), "CP1252", ""); }, 0,
     true},
    {"CP932 read as CP1252", [](const std::string& l) { return ReadAs(Encode(l, "CP932"), "CP1252", "?"); }, 25,
     true},
    {"CP932 read as CP850", [](const std::string& l) { return ReadAs(Encode(l, "CP932"), "CP850", "\xFF"); }, 70},
    {"EUC-JP read as Latin-1",
     [](const std::string& l) { return ReadAs(Encode(l, "EUC-JP"), "ISO-8859-1", "\xFF"); }, 85},
    {"EUC-JP read as CP932", [](const std::string& l) { return ReadAs(Encode(l, "EUC-JP"), "CP932", "\xFF"); }, 25},
    // Past a lost byte of EUC-JP nothing tells where characters start.
    {"EUC-JP read as CP932", [](const std::string& l) { return ReadAs(Encode(l, "EUC-JP"), "CP932", "・"); }, 0},
    {"UTF-8 read as Latin-1, then UTF-8 read as CP1252",
     [](const std::string& l) { return ReadAs(ReadAs(l, "ISO-8859-1", "\xFF"), "CP1252", ""); }, 45},
    {"UTF-8 read as CP1252, then UTF-8 read as CP1252",
     [](const std::string& l) { return ReadAs(ReadAs(l, "CP1252", ""), "CP1252", ""); }, 45},
};

// Whether `got` is `original` with some of its characters, any number at
// a time, replaced by U+FFFD: nothing in it that `original` lacks there.
bool OnlyLosses(std::string_view got, std::string_view original, bool asciiForAny = false) {
  // reach[j]: `got` read so far matches original[0, j).
  std::vector<char> reach(original.size() + 1, 0);
  reach[0] = 1;
  for (std::size_t i = 0; i < got.size();) {
    std::vector<char> next(original.size() + 1, 0);
    if (asciiForAny && (got[i] & 0xC0) != 0x80) {
      // Whole characters may have vanished with their bytes.
      for (std::size_t j = 0, any = 0; j <= original.size(); ++j) {
        any = any || reach[j];
        reach[j] = any != 0 && (j == original.size() || (original[j] & 0xC0) != 0x80);
      }
    }
    if (got.substr(i, kLost.size()) == kLost) {
      for (std::size_t j = 0, any = 0; j <= original.size(); ++j) {
        any = any || reach[j];
        next[j] = any != 0 && (j == original.size() || (original[j] & 0xC0) != 0x80);
      }
      i += kLost.size();
    } else if (asciiForAny && static_cast<unsigned char>(got[i]) < 0x80 && got[i] != ' ') {
      // An ASCII character for one character of the original, whatever it
      // was, or for none.
      next = reach;
      for (std::size_t j = 0; j < original.size(); ++j) {
        if (!reach[j] || (original[j] & 0xC0) == 0x80) continue;
        std::size_t k = j + 1;
        while (k < original.size() && (original[k] & 0xC0) == 0x80) ++k;
        next[k] = 1;
      }
      ++i;
    } else {
      for (std::size_t j = 0; j < original.size(); ++j) next[j + 1] = reach[j] && original[j] == got[i];
      ++i;
    }
    reach.swap(next);
  }
  return reach[original.size()] != 0;
}

std::string Western(std::string reading) {
  for (std::size_t at; (at = reading.find("Latin-1")) != std::string::npos;) reading.replace(at, 7, "CP1252");
  return reading;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words(1);
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  return words;
}

// Whether each word (between blanks) of `got` is the damaged word, left, or
// the original word with losses at most.
bool LeftOrOnlyLosses(const std::string& got, const std::string& original, const std::string& damaged,
                      bool asciiForAny) {
  const std::vector<std::string> gotWords = Words(got), originalWords = Words(original),
                                 damagedWords = Words(damaged);
  if (gotWords.size() != originalWords.size() || gotWords.size() != damagedWords.size()) {
    return OnlyLosses(got, original, asciiForAny) || got == damaged;  // a blank was lost with a byte
  }
  for (std::size_t i = 0; i < gotWords.size(); ++i) {
    if (gotWords[i] != damagedWords[i] && !OnlyLosses(gotWords[i], originalWords[i], asciiForAny)) return false;
  }
  return true;
}

TEST(MisreadRoundTrip, ManPageLines) {
  const std::vector<std::string> lines = JapaneseLines(400);
  ASSERT_GE(lines.size(), 300u) << "too few Japanese lines: is manpages-ja installed?";
  for (const Damage& damage : kDamages) {
    std::size_t tried = 0, whole = 0;
    for (const std::string& line : lines) {
      const std::string damaged = damage.damage(line);
      if (damaged.find('\xFF') != std::string::npos || damaged == line) continue;
      ++tried;
      const Repaired got = RepairText(damaged);
      for (const Note& note : got.notes) {
        // A stretch without CP1252's own signs reads as Latin-1 as well.
        if (note.repaired) {
          EXPECT_EQ(Western(note.reason).substr(0, Western(damage.name).size()), Western(damage.name));
        }
      }
      // A word left as it was is a miss; one repaired wrongly, a fault.
      EXPECT_TRUE(LeftOrOnlyLosses(got.text, line, damaged, damage.asciiUnsure))
          << damage.name << "\n line:     " << line << "\n damaged:  " << damaged << "\n repaired: " << got.text
          << "\n first:    " << (got.notes.empty() ? "" : got.notes[0].reason);
      const auto gotWords = Words(got.text), damagedWords = Words(damaged), lineWords = Words(line);
      bool all = gotWords.size() == damagedWords.size();
      for (std::size_t i = 0; all && i < gotWords.size(); ++i) {
        all = gotWords[i] != damagedWords[i] || damagedWords[i] == lineWords[i];
      }
      whole += all;
    }
    std::printf("%-50s %zu of %zu lines repaired\n", damage.name, whole, tried);
    EXPECT_GE(tried, 25u) << damage.name;
    EXPECT_GE(whole * 100, tried * static_cast<std::size_t>(damage.leastPercent)) << damage.name;
  }
}

// CP932's NEC and IBM kanji, which Shift_JIS-2004 reads as kanji CP932
// lacks: each as CP932 reads it, and as Shift_JIS-2004 does.
struct ExtensionKanji {
  std::string cp932, sjis2004;
};

std::vector<ExtensionKanji> Extensions(bool astral) {
  std::vector<ExtensionKanji> found;
  for (const unsigned lead : {0xEDu, 0xEEu, 0xFAu, 0xFBu, 0xFCu}) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const auto cp932 = Convert(std::string_view(pair, 2), "CP932", "UTF-8");
      const auto sjis2004 = Convert(std::string_view(pair, 2), "SHIFT_JISX0213", "UTF-8");
      // Only the bytes a converter writes for the character (NEC's rows
      // and IBM's repeat each other): those are what a damaged text has.
      if (!cp932 || !sjis2004 || *cp932 == *sjis2004 || Convert(*sjis2004, "UTF-8", "CP932") ||
          Convert(*cp932, "UTF-8", "CP932") != std::string(pair, 2)) {
        continue;
      }
      if ((sjis2004->size() == 4) == astral) found.push_back({*cp932, *sjis2004});
    }
  }
  return found;
}

// Each line with three of CP932's extension kanji in it (one read beyond
// the BMP), read as Shift_JIS-2004: given back whole, or left as it is;
// never another text. The line itself, without them, comes back as it is.
TEST(MisreadRoundTrip, Cp932ReadAsShiftJis2004) {
  const std::vector<ExtensionKanji> astral = Extensions(true), others = Extensions(false);
  ASSERT_FALSE(astral.empty());
  ASSERT_GE(others.size(), 100u);
  const std::vector<std::string> lines = JapaneseLines(200);
  std::size_t whole = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const ExtensionKanji& a = astral[i % astral.size()];
    const ExtensionKanji& b = others[i * 7 % others.size()];
    const ExtensionKanji& c = others[(i * 13 + 5) % others.size()];
    // Into the first Japanese word, at its start.
    const std::size_t at = line.find_first_of("\xE3\xE4\xE5\xE6\xE7\xE8\xE9");
    const std::string original = line.substr(0, at) + b.cp932 + a.cp932 + c.cp932 + line.substr(at);
    const std::string damaged = ReadAs(Encode(original, "CP932"), "SHIFT_JISX0213", "\xFF");
    ASSERT_EQ(damaged.find('\xFF'), std::string::npos) << original;
    const Repaired got = RepairText(damaged);
    // Words apart from the kanji have nothing that tells ("\\" read as the
    // yen sign): each word is repaired whole or left.
    EXPECT_TRUE(LeftOrOnlyLosses(got.text, original, damaged, false))
        << "\n original: " << original << "\n damaged:  " << damaged << "\n repaired: " << got.text;
    const bool repaired = got.text.find(b.cp932 + a.cp932 + c.cp932) != std::string::npos;
    whole += repaired;
    EXPECT_EQ(RepairText(ReadAs(Encode(line, "CP932"), "SHIFT_JISX0213", "\xFF")).notes.size(), 0u) << line;
  }
  std::printf("CP932 read as Shift_JIS-2004: %zu of %zu lines repaired\n", whole, lines.size());
  EXPECT_GE(whole * 100, lines.size() * 95);
}

}  // namespace
}  // namespace kotonami::repair
