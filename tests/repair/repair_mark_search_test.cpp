// The search for the marks of a misreading: its block test finds what the
// byte-by-byte test finds, in every processor kernel, from every start,
// with marks and their near misses at every place in and around a block's
// end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Blocks.h"
#include "ForcedKernel.h"
#include "Misreadings.h"
#include "kernels/Kernels.h"

namespace kotonami::repair {
namespace {

std::size_t PlainFirstMark(const std::vector<std::uint8_t>& text, std::size_t at) {
  for (; at < text.size(); ++at) {
    if (IsMisreadMark(text.data(), at, text.size())) return at;
  }
  return text.size();
}

// A sign of damage at `at`, by the bytes themselves: ESC, SO, or "=?", "^[",
// "$B" or "$@" with both bytes in the text.
bool PlainSign(const std::vector<std::uint8_t>& text, std::size_t at) {
  const std::uint8_t next = at + 1 < text.size() ? text[at + 1] : 0;
  return text[at] == 0x1B || text[at] == 0x0E || (text[at] == '=' && next == '?') ||
         (text[at] == '^' && next == '[') || (text[at] == '$' && (next == 'B' || next == '@'));
}

std::size_t PlainFirstSignOrMark(const std::vector<std::uint8_t>& text, std::size_t at) {
  for (; at < text.size(); ++at) {
    if (PlainSign(text, at) || IsMisreadMark(text.data(), at, text.size())) return at;
  }
  return text.size();
}

// Pieces of UTF-8 that are marks in some company and not in other: C1 and
// Latin-1 signs and letters, alone, side by side and with ASCII between;
// CP1252's signs; the kanji of UTF-8's kana read as CP932 and their
// neighbours; half-width katakana and the full-width forms beside them; and
// bytes cut off, as a stretch's edge leaves them.
constexpr std::string_view kPieces[] = {
    "a", "A", "0", " ", "?", "\n", "\xC2\x80", "\xC2\x9F", "\xC2\xA0", "\xC2\xBF", "\xC3\xA9",
    "\xC3\x80", "\xC5\x93", "\xC6\x92", "\xCB\x86", "\xE7\xB8\xBA", "\xE7\xB9\xA7", "\xE7\xB9\x9D",
    "\xE7\xB8\xBB", "\xE7\xB9\x9E", "\xE7\x8C\xAB", "\xEF\xBD\xA0", "\xEF\xBD\xA1", "\xEF\xBD\xBF",
    "\xEF\xBE\x80", "\xEF\xBE\x9F", "\xEF\xBE\xA0", "\xE3\x81\x82", "\xE2\x80\x99", "\xC2", "\xC3",
    "\xE7\xB9", "\xEF\xBD", "\xEF\xBE", "\x80", "\xFF"};

TEST(MarkSearch, FindsWhatTheByteTestFinds) {
  for (const kernels::Kernel* kernel : kernels::Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    const testing::ForcedKernel use(*kernel);
    std::mt19937 random(20261218);
    for (int n = 0; n < 3000; ++n) {
      std::string text;
      const std::size_t length = random() % 100;
      // Mostly ASCII letters, so that blocks without a mark come too.
      while (text.size() < length) text += random() % 3 ? "e" : kPieces[random() % std::size(kPieces)];
      const std::vector<std::uint8_t> bytes(text.begin(), text.end());
      for (std::size_t from = 0; from <= bytes.size(); ++from) {
        ASSERT_EQ(FindMisreadMark(bytes.data(), from, bytes.size()), PlainFirstMark(bytes, from))
            << "from " << from << " in text " << n;
      }
    }
  }
}

// Each piece after each piece, at every place around the end of the first
// block and of the bytes that the block test leaves to the byte test.
TEST(MarkSearch, FindsEachPairOfPiecesAtEveryPlace) {
  for (const kernels::Kernel* kernel : kernels::Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    const testing::ForcedKernel use(*kernel);
    for (const std::string_view first : kPieces) {
      for (const std::string_view second : kPieces) {
        for (std::size_t place = 0; place < 40; ++place) {
          for (const std::size_t size : {std::size_t{22}, std::size_t{40}, std::size_t{72}}) {
            std::string text(place, 'x');
            text += first;
            text += second;
            text.resize(std::max(text.size(), size), 'x');
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            ASSERT_EQ(FindMisreadMark(bytes.data(), 0, bytes.size()), PlainFirstMark(bytes, 0))
                << "at " << place << ": " << text;
          }
        }
      }
    }
  }
}

// Signs of damage, their halves, and the bytes they share with marks' company.
constexpr std::string_view kSignPieces[] = {"\x1B", "\x0E", "=?", "^[", "$B", "$@", "=", "?", "^", "$", "B"};

// The one-pass search finds the first of either, in every kernel, from every
// start; its kernel never stops before it but where its blocks end (the
// widest vector, 32 bytes, and the three bytes after it).
TEST(MarkSearch, JointSearchFindsTheFirstSignOrMark) {
  for (const kernels::Kernel* kernel : kernels::Available()) {
    SCOPED_TRACE(std::string(kernel->name));
    const testing::ForcedKernel use(*kernel);
    std::mt19937 random(20261219);
    for (int n = 0; n < 3000; ++n) {
      std::string text;
      const std::size_t length = random() % 120;
      while (text.size() < length) {
        const unsigned pick = random() % 8;
        text += pick < 5 ? "e" : pick < 7 ? kPieces[random() % std::size(kPieces)]
                                           : kSignPieces[random() % std::size(kSignPieces)];
      }
      const std::vector<std::uint8_t> bytes(text.begin(), text.end());
      for (std::size_t from = 0; from <= bytes.size(); ++from) {
        const std::size_t want = PlainFirstSignOrMark(bytes, from);
        ASSERT_EQ(FindDamageSignOrMark(bytes.data(), from, bytes.size()), want) << "from " << from << " in text " << n;
        const std::size_t stop = kernel->findSignOrMark(bytes.data(), from, bytes.size());
        ASSERT_GE(stop, from);
        ASSERT_LE(stop, want) << "from " << from << " in text " << n;
        if (stop < want) {
          EXPECT_GE(stop + 35, bytes.size()) << "stopped early at " << stop << " in text " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kotonami::repair
