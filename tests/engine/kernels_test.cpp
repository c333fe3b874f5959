// The one place that knows the processor kernels: what it lists, what it
// chooses, and forcing a kernel; and the repair's scan for signs of damage
// and its UTF-8 check, which no stage of the restore checks, and the
// decoding of Base64 digits by vectors, in every kernel against a plain loop.
#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "ForcedKernel.h"
#include "EncodedWordDecoding.h"
#include "kernels/Blocks.h"

namespace kotonami::kernels {
namespace {

TEST(Kernels, PortableIsAlwaysAvailableAndLast) {
  ASSERT_FALSE(Available().empty());
  EXPECT_EQ(Available().back()->name, "portable");
  EXPECT_EQ(AllKernels().back()->name, "portable");
#if defined(__x86_64__)
  EXPECT_NE(Named("sse2"), nullptr) << "SSE2 is part of x86-64";
  EXPECT_TRUE(Named("sse2")->runsHere());
#endif
}

// Available is AllKernels less those this processor cannot run, in the same
// order, each named once and found by its name.
TEST(Kernels, AvailableAreTheRunnableKernelsInOrder) {
  std::set<std::string> names;
  auto available = Available().begin();
  for (const Kernel* kernel : AllKernels()) {
    EXPECT_TRUE(names.insert(std::string(kernel->name)).second) << kernel->name << " twice";
    EXPECT_EQ(Named(kernel->name), kernel);
    if (kernel->runsHere()) {
      ASSERT_NE(available, Available().end());
      EXPECT_EQ(*available++, kernel);
    }
  }
  EXPECT_EQ(available, Available().end());
  EXPECT_EQ(Named("mmx"), nullptr);
}

TEST(Kernels, TheBestIsActiveUntilOneIsForced) {
  EXPECT_EQ(&Active(), Available().front());
  for (const Kernel* kernel : Available()) {
    {
      testing::ForcedKernel use(*kernel);
      EXPECT_EQ(&Active(), kernel);
    }
    EXPECT_EQ(&Active(), Available().front()) << "the forced kernel outlived its scope";
  }
}

// Where a plain loop finds the first sign of damage from `at` on: ESC, SO, or
// "=?", "^[", "$B" or "$@" with both bytes in the text; `size` if none.
std::size_t PlainDamageSign(const std::vector<std::uint8_t>& text, std::size_t at) {
  for (; at < text.size(); ++at) {
    const std::uint8_t next = at + 1 < text.size() ? text[at + 1] : 0;
    if (text[at] == 0x1B || text[at] == 0x0E || (text[at] == '=' && next == '?') || (text[at] == '^' && next == '[') ||
        (text[at] == '$' && (next == 'B' || next == '@'))) {
      return at;
    }
  }
  return text.size();
}

// The kernel stops at the first sign, or before it where its blocks end (a
// block and the byte after it must lie in the text): never past it, never
// early within its blocks. Texts of the signs' bytes and their near misses,
// read from every start, each half of a sign at the end of a block.
TEST(Kernels, FindDamageSignStopsWhereAPlainLoopDoes) {
  static constexpr std::uint8_t kBytes[] = {0x1B, '=',  '?',  '^',  '[',  '$', 'B', '@', 'A',
                                            '>',  0x00, 0x9B, 0xDB, 0xA4, ']', 'C', 0x0E, 0x0F};
  std::mt19937 random(20261217);
  for (const Kernel* kernel : Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    for (int n = 0; n < 3000; ++n) {
      std::vector<std::uint8_t> text(random() % 70);
      // Mostly letters, so that blocks without a sign come too.
      for (auto& byte : text) byte = random() % 4 ? 'a' : kBytes[random() % std::size(kBytes)];
      for (std::size_t from = 0; from <= text.size(); ++from) {
        const std::size_t want = PlainDamageSign(text, from);
        const std::size_t got = kernel->findDamageSign(text.data(), from, text.size());
        ASSERT_LE(got, want) << "from " << from << " in " << n;
        ASSERT_GE(got, from);
        if (got < want) {
          // The widest kernel's vectors are 32 bytes.
          EXPECT_GE(got + 32, text.size()) << "stopped early at " << got << " in " << n;
        }
      }
    }
  }
}

// The plain check, from the table of well-formed byte sequences: where the
// first character that is not valid UTF-8 starts; text.size() if none.
std::size_t PlainUtf8Fault(const std::vector<std::uint8_t>& text) {
  struct Row {
    std::uint8_t leadLow, leadHigh, secondLow, secondHigh;
    std::size_t length;
  };
  static constexpr Row kRows[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] < 0x80) {
      ++at;
      continue;
    }
    const Row* row = nullptr;
    for (const Row& r : kRows) {
      if (text[at] >= r.leadLow && text[at] <= r.leadHigh) row = &r;
    }
    if (row == nullptr || at + row->length > text.size()) return at;
    if (text[at + 1] < row->secondLow || text[at + 1] > row->secondHigh) return at;
    for (std::size_t i = 2; i < row->length; ++i) {
      if (text[at + i] < 0x80 || text[at + i] > 0xBF) return at;
    }
    at += row->length;
  }
  return text.size();
}

// A kernel's answer is right when it stops at the start of a character no
// later than the first fault, and, with no fault, no earlier than a block
// and a group of 64 bytes before the end (the most any kernel leaves).
void ExpectValidUtf8(const Kernel& kernel, const std::vector<std::uint8_t>& text, const std::string& what) {
  const std::size_t fault = PlainUtf8Fault(text);
  const std::size_t got = kernel.validUtf8(text.data(), text.size());
  ASSERT_LE(got, fault) << what;
  const std::vector<std::uint8_t> before(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(got));
  EXPECT_EQ(PlainUtf8Fault(before), got) << what << ": stopped within a character, at " << got;
  if (fault == text.size()) {
    EXPECT_GT(got + 64 + 4, text.size()) << what << ": stopped early";
  }
}

std::vector<std::uint8_t> Utf8Bytes(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// Each edge of the well-formed table, put at every place in and around a
// block's and a group's end among ASCII and among valid characters, in
// every kernel.
TEST(Kernels, ValidUtf8StopsNoLaterThanAPlainCheck) {
  static constexpr std::string_view kPieces[] = {
      "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xE3\x81\x82",   // the shortest and longest of each row
      "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",  // overlong
      "\xED\xA0\x80", "\xED\xBF\xBF",                           // surrogates
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE",    // past U+10FFFF, no UTF-8 byte
      "\x80", "\xBF", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xE3\x81\x82\x80",  // cut short, left over
      "\xC3\xE3\x81\x82", "\xE3\x41\x82",
  };
  static constexpr std::string_view kFillers[] = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80"};
  for (const Kernel* kernel : Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    for (const std::string_view filler : kFillers) {
      for (const std::string_view piece : kPieces) {
        for (std::size_t place = 0; place < 140; ++place) {
          std::string text;
          while (text.size() < place) text += filler;
          text += piece;
          while (text.size() < 200) text += filler;
          ExpectValidUtf8(*kernel, Utf8Bytes(text), "piece at " + std::to_string(text.size() - 200 + place));
          ExpectValidUtf8(*kernel, Utf8Bytes(text.substr(0, place + piece.size())), "piece at the end");
        }
      }
    }
  }
}

// Random texts: valid characters of every length with now and then a byte
// changed, dropped or cut, read in every kernel.
TEST(Kernels, ValidUtf8AgreesOnRandomTexts) {
  static constexpr std::string_view kCharacters[] = {
      "a", "\n", "\xC3\xA9", "\xCE\xB1", "\xE3\x81\x82", "\xE7\xB8\xBA", "\xEF\xBD\xB1",
      "\xED\x9F\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
  std::mt19937 random(20261218);
  for (const Kernel* kernel : Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    for (int n = 0; n < 4000; ++n) {
      std::string text;
      const std::size_t length = random() % 300;
      while (text.size() < length) text += kCharacters[random() % std::size(kCharacters)];
      if (!text.empty() && random() % 2) {
        const std::size_t at = random() % text.size();
        if (random() % 2) {
          text[at] = static_cast<char>(random() % 256);
        } else {
          text.erase(at, 1);
        }
      }
      ExpectValidUtf8(*kernel, Utf8Bytes(text), "text " + std::to_string(n));
    }
  }
}

// Every pair and triple of the bytes that decide a fault, after a lead
// byte of each length and among ASCII, at the end of a vector: the lookup
// sees each byte with the three before it.
TEST(Kernels, ValidUtf8AgreesOnEveryShortSequence) {
  static constexpr std::uint8_t kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                            0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4,
                                            0xF5, 0xFF};
  for (const Kernel* kernel : Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    for (const std::uint8_t a : kBytes) {
      for (const std::uint8_t b : kBytes) {
        for (const std::uint8_t c : kBytes) {
          for (const std::size_t place : {std::size_t{14}, std::size_t{30}, std::size_t{62}, std::size_t{63}}) {
            std::vector<std::uint8_t> text(130, 'a');
            text[place] = a;
            text[place + 1] = b;
            text[place + 2] = c;
            text[place + 3] = 0x80;
            ExpectValidUtf8(*kernel, text, "bytes at " + std::to_string(place));
          }
        }
      }
    }
  }
}

// Texts of `bytes`, mostly letters, so that blocks without any of them come
// too: every kernel's loop is read from every start of each.
template <typename Check>
void ForRandomTexts(std::span<const std::uint8_t> bytes, std::size_t longest, Check check) {
  std::mt19937 random(20261218);
  for (int n = 0; n < 3000; ++n) {
    std::vector<std::uint8_t> text(random() % longest);
    for (auto& byte : text) byte = random() % 4 ? 'a' : bytes[random() % bytes.size()];
    for (const Kernel* kernel : Available()) {
      SCOPED_TRACE(std::string(kernel->name) + " text " + std::to_string(n));
      check(*kernel, text);
    }
  }
}

// The first scan: the first NUL or "=?" from `at` on, or before it where its
// blocks end (a block and the byte after it must lie in the text), blocks of
// up to 32 bytes.
TEST(Kernels, FindPrefixOrNulStopsWhereAPlainLoopDoes) {
  static constexpr std::uint8_t kBytes[] = {'=', '?', 0x00, '>', 0x1B, 0xBD, 0x3F};
  ForRandomTexts(kBytes, 100, [](const Kernel& kernel, const std::vector<std::uint8_t>& text) {
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t want = from;
      while (want < text.size() && text[want] != 0 &&
             !(text[want] == '=' && want + 1 < text.size() && text[want + 1] == '?')) {
        ++want;
      }
      const std::size_t got = kernel.findPrefixOrNul(text.data(), from, text.size());
      ASSERT_LE(got, want) << "from " << from;
      ASSERT_GE(got, from);
      if (got < want) {
        EXPECT_GE(got + 2 * kBlockSize + 1, text.size()) << "stopped early at " << got;
      }
    }
  });
}

// Whether a kanji escape sequence (ESC "$B", ESC "$J", "^[$B", "^[$J") stands
// anywhere in the text: the bytes of every sequence and their near misses,
// each cut at every place by the text's end.
TEST(Kernels, HasKanjiEscapeAgreesWithAPlainLoop) {
  static constexpr std::uint8_t kBytes[] = {0x1B, '^', '[', '$', 'B', 'J', '(', '@', 0x00, 0xA4};
  ForRandomTexts(kBytes, 90, [](const Kernel& kernel, const std::vector<std::uint8_t>& text) {
    for (std::size_t end = 0; end <= text.size(); ++end) {
      bool want = false;
      for (std::size_t at = 0; at < end && !want; ++at) {
        const JisEscape* escape = MatchEscape(text.data(), at, end);
        want = escape != nullptr && escape->mode == Mode::Kanji;
      }
      ASSERT_EQ(kernel.hasKanjiEscape(text.data(), end), want) << "end " << end;
    }
  });
}

// The votes of the run's blocks: +1 for each "$" or "%" at an odd position,
// -1 at an even one, over [from, where the blocks end).
TEST(Kernels, VoteBlocksCountAsAPlainLoop) {
  static constexpr std::uint8_t kBytes[] = {'$', '%', '#', '&', 0xA4, 0xA5};
  ForRandomTexts(kBytes, 100, [](const Kernel& kernel, const std::vector<std::uint8_t>& run) {
    for (std::size_t from = 0; from <= run.size(); ++from) {
      long vote = 0;
      const std::size_t end = kernel.voteBlocks(run.data(), from, run.size(), vote);
      ASSERT_GE(end, from);
      ASSERT_LE(end, run.size());
      EXPECT_GT(end + 2 * kBlockSize, run.size()) << "blocks ended early at " << end;
      long want = 0;
      for (std::size_t k = from; k < end; ++k) {
        if (IsKanaRow(run[k])) want += (k % 2 == 1) ? 1 : -1;
      }
      ASSERT_EQ(vote, want) << "from " << from;
    }
  });
}

// Base64 digits as encoded-word decoding reads them: the digit's value, the
// pad "=" as 0, -1 for any other byte.
int DigitValue(std::uint8_t byte) {
  for (int value = 0; value < 64; ++value) {
    if (Base64Alphabet[value] == byte) return value;
  }
  return byte == '=' ? 0 : -1;
}

// The plain group loop: whole groups of four digits from r on, none past
// `until`, three bytes each into `work`; returns where it stops.
std::size_t PlainGroups(const std::uint8_t* source, std::size_t r, std::size_t until,
                        std::vector<std::uint8_t>& work) {
  for (; r + 4 <= until; r += 4) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int value = DigitValue(source[r + k]);
      if (value < 0) return r;
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    work.push_back(static_cast<std::uint8_t>(bits >> 16));
    work.push_back(static_cast<std::uint8_t>(bits >> 8));
    work.push_back(static_cast<std::uint8_t>(bits));
  }
  return r;
}

// decodeDigitVectors against the plain group loop from `from` to `until`:
// it stops at a group's start no later than the loop, writes the same
// bytes, stores nothing at or past `until`, and where it has vectors at all
// stops early only when the next vector would reach past `until`.
void ExpectDigitVectorsAsPlain(const Kernel& kernel, const std::vector<std::uint8_t>& text,
                               std::size_t from, std::size_t until) {
  std::vector<std::uint8_t> want;
  const std::size_t plainStop = PlainGroups(text.data(), from, until, want);
  constexpr std::uint8_t kUntouched = 0xA5;
  std::vector<std::uint8_t> work(until + 64, kUntouched);
  std::size_t o = 0;
  const std::size_t got = kernel.decodeDigitVectors(text.data(), from, until, work.data(), o);
  ASSERT_GE(got, from);
  ASSERT_LE(got, plainStop) << "from " << from << " until " << until;
  ASSERT_EQ((got - from) % 4, 0u);
  ASSERT_EQ(o, (got - from) / 4 * 3);
  EXPECT_TRUE(std::equal(work.begin(), work.begin() + o, want.begin())) << "from " << from;
  for (std::size_t k = until; k < work.size(); ++k) ASSERT_EQ(work[k], kUntouched) << k;
  // A kernel with vectors decodes sixteen "A" digits; one without, none.
  const std::vector<std::uint8_t> probe(16, 'A');
  std::size_t probeWrite = 0;
  std::vector<std::uint8_t> probeWork(16);
  const bool vectors = kernel.decodeDigitVectors(probe.data(), 0, 16, probeWork.data(), probeWrite) != 0;
  if (vectors && got != plainStop) {
    EXPECT_GT(got + 16, until) << "stopped early at " << got << " from " << from;
  }
}

// Three vectors of digits, the whole alphabet and "=" in turn, with every
// byte value in turn at each position: the ranges' edges ("@" "[" "`" "{"
// "*" "," "." ":" "<" ">"), high bytes, the "?" that ends a word.
TEST(Kernels, DecodeDigitVectorsAgreesWithAPlainLoopOnEveryByteAtEveryLane) {
  std::vector<std::uint8_t> digits(48);
  for (std::size_t k = 0; k < digits.size(); ++k) digits[k] = Base64Alphabet[(k * 7) % 65];
  for (const Kernel* kernel : Available()) {
    SCOPED_TRACE(kernel->name);
    ExpectDigitVectorsAsPlain(*kernel, digits, 0, digits.size());
    for (std::size_t lane = 0; lane < digits.size(); ++lane) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        std::vector<std::uint8_t> text = digits;
        text[lane] = static_cast<std::uint8_t>(byte);
        SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(lane));
        ExpectDigitVectorsAsPlain(*kernel, text, 0, text.size());
      }
    }
  }
}

// Words of digits and pads broken by other bytes now and then, from every
// start and to every end of the text.
TEST(Kernels, DecodeDigitVectorsAgreesWithAPlainLoopOnRandomTexts) {
  std::mt19937 random(20261218);
  for (int n = 0; n < 300; ++n) {
    std::vector<std::uint8_t> text(random() % 80);
    for (auto& byte : text) {
      byte = random() % 40 ? Base64Alphabet[random() % 65] : static_cast<std::uint8_t>(random());
    }
    for (const Kernel* kernel : Available()) {
      SCOPED_TRACE(std::string(kernel->name) + " text " + std::to_string(n));
      for (std::size_t from = 0; from <= text.size(); ++from) {
        for (std::size_t until = from; until <= text.size(); until += 1 + random() % 5) {
          ExpectDigitVectorsAsPlain(*kernel, text, from, until);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kotonami::kernels
