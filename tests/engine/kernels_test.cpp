// The one place that knows the processor kernels: what it lists, what it
// chooses, and forcing a kernel; and the repair's scan for signs of damage,
// which no stage of the restore checks, in every kernel against a plain loop.
#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ForcedKernel.h"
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
          EXPECT_GE(got + kBlockSize, text.size()) << "stopped early at " << got << " in " << n;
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

}  // namespace
}  // namespace kotonami::kernels
