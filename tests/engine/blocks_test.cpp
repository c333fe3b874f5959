// The block functions the block loops skip and copy with, in every set,
// against a plain loop over the sixteen bytes: the portable set runs on
// every machine, so it is checked here even where SSE2 serves the engine.
#include "kernels/Blocks.h"

#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace kotonami::kernels {
namespace {

using Bytes = std::array<std::uint8_t, kBlockSize>;

template <typename Test>
Mask Plain(const Bytes& bytes, Test test) {
  Mask mask = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    if (test(bytes[i])) mask |= Mask{1} << i;
  }
  return mask;
}

// Blocks of random bytes drawn from the values where the tests change their
// answer, with now and then a block of one value repeated, and every value
// at every place.
std::vector<Bytes> SampleBlocks() {
  static constexpr std::uint8_t kEdges[] = {0x00, 0x01, 0x1A, 0x1B, 0x1C, 0x1F, 0x20, 0x21,
                                            0x22, 0x23, 0x24, 0x25, 0x26, 0x5D, 0x5E, 0x5F,
                                            0x7E, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xDE,
                                            0xDF, 0xE0, 0xE1, 0xFE, 0xFF};
  std::mt19937 random(20261215);
  std::vector<Bytes> samples;
  for (int n = 0; n < 20000; ++n) {
    Bytes bytes;
    for (auto& byte : bytes) {
      byte = (random() % 2) ? kEdges[random() % std::size(kEdges)]
                            : static_cast<std::uint8_t>(random());
    }
    samples.push_back(bytes);
  }
  for (unsigned value = 0; value < 256; ++value) {
    for (std::size_t place = 0; place < kBlockSize; ++place) {
      Bytes bytes;
      bytes.fill(static_cast<std::uint8_t>(place * 17 + 3));
      bytes[place] = static_cast<std::uint8_t>(value);
      samples.push_back(bytes);
    }
  }
  return samples;
}

template <typename Impl>
void ExpectAgreesWithPlainLoop() {
  for (const Bytes& bytes : SampleBlocks()) {
    const typename Impl::Block block = Impl::Load(bytes.data());
    for (std::uint8_t byte : {0x00, 0x1B, 0x24, 0x25, 0x5E, 0xFF}) {
      ASSERT_EQ(Impl::Equal(block, byte), Plain(bytes, [&](std::uint8_t b) { return b == byte; }))
          << int(byte);
    }
    for (std::uint8_t n : {1, 0x20, 0x21, 0x7F, 0x80}) {
      ASSERT_EQ(Impl::Below(block, n), Plain(bytes, [&](std::uint8_t b) { return b < n; }))
          << int(n);
    }
    ASSERT_EQ(Impl::High(block), Plain(bytes, [](std::uint8_t b) { return b >= 0x80; }));
    ASSERT_EQ(Impl::InRange(block, 0xA0, 0x40),
              Plain(bytes, [](std::uint8_t b) { return b >= 0xA0 && b <= 0xDF; }));
    // A range that wraps past 0xFF.
    ASSERT_EQ(Impl::InRange(block, 0xF0, 0x20),
              Plain(bytes, [](std::uint8_t b) { return b >= 0xF0 || b < 0x10; }));
    Bytes stored;
    Impl::Store(stored.data(), block);
    ASSERT_EQ(stored, bytes);
  }
}

TEST(Blocks, PortableAgreesWithPlainLoop) { ExpectAgreesWithPlainLoop<Portable>(); }

#if defined(__SSE2__)
TEST(Blocks, Sse2AgreesWithPlainLoop) { ExpectAgreesWithPlainLoop<Sse2>(); }
#endif

// StoreKept of each implementation: the kept bytes in text order, their
// count, and nothing written past the sixteen bytes it may use.
template <typename Impl>
void ExpectStoresKeptBytes() {
  std::mt19937 random(4242);
  for (const Bytes& bytes : SampleBlocks()) {
    const typename Impl::Block block = Impl::Load(bytes.data());
    for (Mask keep : {Mask{0}, Mask{0xFFFF}, Mask{0x8001}, Mask{0x00FF}, Mask{0xFF00},
                      static_cast<Mask>(random() & 0xFFFF)}) {
      std::vector<std::uint8_t> want;
      for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (keep >> i & 1) want.push_back(bytes[i]);
      }
      std::array<std::uint8_t, kBlockSize + 4> out;
      out.fill(0xCC);
      ASSERT_EQ(Impl::StoreKept(out.data(), block, keep), want.size()) << keep;
      ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << keep;
      for (std::size_t i = kBlockSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << keep;
    }
  }
}

TEST(Blocks, StoreKeptKeepsTheMarkedBytesInOrder) {
  ExpectStoresKeptBytes<Portable>();
#if defined(__SSE2__)
  ExpectStoresKeptBytes<Sse2>();
  if (Named("ssse3")->runsHere()) {
    ExpectStoresKeptBytes<Ssse3>();
  } else {
    GTEST_LOG_(INFO) << "no SSSE3 here: the byte shuffle is not checked";
  }
#endif
}

// StorePairs: the 16-bit lanes marked, in order, twice as many bytes as
// lanes, and nothing written past the sixteen bytes it may use. Every mask
// of eight lanes.
template <typename Impl>
void ExpectStoresMarkedPairs() {
  const std::vector<Bytes> samples = SampleBlocks();
  for (unsigned pairs = 0; pairs < 256; ++pairs) {
    for (std::size_t n = 0; n < 40; ++n) {
      const Bytes& bytes = samples[(pairs * 40 + n) % samples.size()];
      std::vector<std::uint8_t> want;
      for (std::size_t lane = 0; lane < kBlockSize / 2; ++lane) {
        if (pairs >> lane & 1) want.insert(want.end(), {bytes[2 * lane], bytes[2 * lane + 1]});
      }
      std::array<std::uint8_t, kBlockSize + 4> out;
      out.fill(0xCC);
      // Bits above the eight lanes are not the block's.
      ASSERT_EQ(Impl::StorePairs(out.data(), Impl::Load(bytes.data()), pairs | 0x5A00),
                want.size())
          << pairs;
      ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << pairs;
      for (std::size_t i = kBlockSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << pairs;
    }
  }
}

#if defined(__SSE2__)
TEST(Blocks, StorePairsKeepsTheMarkedLanesInOrder) {
  ExpectStoresMarkedPairs<Sse2>();
  if (Named("ssse3")->runsHere()) {
    ExpectStoresMarkedPairs<Ssse3>();
  } else {
    GTEST_LOG_(INFO) << "no SSSE3 here: the pair shuffle is not checked";
  }
}

// The masks of the 32-byte blocks of AVX2, worked out inside the AVX2
// region: a 32-byte vector crosses no call between AVX and other code.
struct WideMasks {
  Mask equal[6], below[5], high, katakana, wrapped;
};
static constexpr std::uint8_t kEqualBytes[] = {0x00, 0x1B, 0x24, 0x25, 0x5E, 0xFF};
static constexpr std::uint8_t kBelowLimits[] = {1, 0x20, 0x21, 0x7F, 0x80};

KOTONAMI_TARGET_REGION("avx2,ssse3,popcnt")
WideMasks Avx2Masks(const std::uint8_t* bytes) {
  const Avx2::Block block = Avx2::Load(bytes);
  WideMasks masks{};
  for (std::size_t i = 0; i < std::size(kEqualBytes); ++i) {
    masks.equal[i] = Avx2::Equal(block, kEqualBytes[i]);
  }
  for (std::size_t i = 0; i < std::size(kBelowLimits); ++i) {
    masks.below[i] = Avx2::Below(block, kBelowLimits[i]);
  }
  masks.high = Avx2::High(block);
  masks.katakana = Avx2::InRange(block, 0xA0, 0x40);
  masks.wrapped = Avx2::InRange(block, 0xF0, 0x20);  // a range that wraps past 0xFF
  return masks;
}
KOTONAMI_END_TARGET_REGION

// Two sample blocks side by side: each test's mask is the two plain masks
// joined.
TEST(Blocks, Avx2AgreesWithPlainLoop) {
  if (!Named("avx2")->runsHere()) GTEST_SKIP() << "no AVX2 here";
  const std::vector<Bytes> samples = SampleBlocks();
  for (std::size_t n = 0; n + 1 < samples.size(); ++n) {
    std::array<std::uint8_t, 2 * kBlockSize> wide;
    std::copy(samples[n].begin(), samples[n].end(), wide.begin());
    std::copy(samples[n + 1].begin(), samples[n + 1].end(), wide.begin() + kBlockSize);
    const auto joined = [&](auto test) {
      return Plain(samples[n], test) | Plain(samples[n + 1], test) << kBlockSize;
    };
    const WideMasks masks = Avx2Masks(wide.data());
    for (std::size_t i = 0; i < std::size(kEqualBytes); ++i) {
      const std::uint8_t byte = kEqualBytes[i];
      ASSERT_EQ(masks.equal[i], joined([&](std::uint8_t b) { return b == byte; })) << int(byte);
    }
    for (std::size_t i = 0; i < std::size(kBelowLimits); ++i) {
      const std::uint8_t limit = kBelowLimits[i];
      ASSERT_EQ(masks.below[i], joined([&](std::uint8_t b) { return b < limit; })) << int(limit);
    }
    ASSERT_EQ(masks.high, joined([](std::uint8_t b) { return b >= 0x80; }));
    ASSERT_EQ(masks.katakana, joined([](std::uint8_t b) { return b >= 0xA0 && b <= 0xDF; }));
    ASSERT_EQ(masks.wrapped, joined([](std::uint8_t b) { return b >= 0xF0 || b < 0x10; }));
  }
}
#endif

TEST(Blocks, FirstByteIsTheLowestSetBit) {
  EXPECT_EQ(FirstByte(0x0001), 0u);
  EXPECT_EQ(FirstByte(0x8000), 15u);
  EXPECT_EQ(FirstByte(0x0110), 4u);
}

}  // namespace
}  // namespace kotonami::kernels
