// Every stage, and RestoreText as a whole, against the plain byte-at-a-time
// engine in reference/: random texts of every kind of damage (fixed seed), cut
// at every length, so that runs end on and around every block boundary of the
// loops that take sixteen or sixty-four bytes at a time. Whole buffers are compared,
// junk after the written part included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "EncodedWordDecoding.h"
#include "JisByteExtraction.h"
#include "PairAlignment.h"
#include "RestoreText.h"
#include "ShiftJisOutput.h"
#include "StreamedRestore.h"
#include "Bytes.h"
#include "ForcedKernel.h"
#include "TextMaker.h"
#include "Texts.h"
#include "kernels/Kernels.h"
#include "reference/ReferenceEngine.h"
#include "Stages.h"

namespace kotonami {
namespace {

using testing::ByteRange;
using testing::ForcedKernel;
using testing::Hex;
using testing::TextMaker;
using testing::kJunk;
using testing::U8;

// Hex dumps only on failure: building them for every call would dominate.
::testing::AssertionResult SameBytes(const std::uint8_t* got, const std::uint8_t* want,
                                     std::size_t size) {
  if (std::equal(got, got + size, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got  " << Hex(testing::Bytes(got, size))
                                       << "\nwant " << Hex(testing::Bytes(want, size));
}

constexpr std::uint32_t kSeed = 20261215;
constexpr int kTexts = 300;
constexpr std::size_t kTextSize = 160;

// Calls `check` once in each processor kernel that this machine runs, the
// portable one included, with that kernel forced.
template <typename Check>
void InEveryKernel(Check check) {
  for (const kernels::Kernel* kernel : kernels::Available()) {
    SCOPED_TRACE("kernel " + std::string(kernel->name));
    ForcedKernel use(*kernel);
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Calls `check` with every prefix of kTexts random texts, in every kernel.
template <typename Check>
void ForEveryPrefix(Check check, ByteRange bytes = ByteRange::Any) {
  InEveryKernel([&] {
    TextMaker maker(kSeed, bytes);
    for (int t = 0; t < kTexts; ++t) {
      const std::string text = maker.Text(kTextSize);
      for (std::size_t length = 0; length <= text.size(); ++length) {
        check(std::string_view(text).substr(0, length));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  });
}

TEST(Differential, DecodeEncodedWords) {
  ForEveryPrefix([](std::string_view text) {
    std::vector<std::uint8_t> want(text.size() + 9, kJunk), got(text.size() + 9, kJunk);
    const std::size_t d = reference::DecodeEncodedWords(U8(text), text.size(), want.data());
    ASSERT_EQ(DecodeEncodedWords(U8(text), text.size(), got.data()), d) << Hex(text);
    // The decoded text and its NUL; after them the stage may leave scratch,
    // but nothing past the len + 1 bytes the buffer is promised.
    ASSERT_TRUE(SameBytes(got.data(), want.data(), d + 1)) << "in " << Hex(text);
    const std::size_t promised = text.size() + 1;
    ASSERT_TRUE(SameBytes(got.data() + promised, want.data() + promised, got.size() - promised))
        << "in " << Hex(text);
  });
}

// Decoded in parts, each read up to a limit and carrying what it ended in
// (a word, a group's bits) into the next, the text decodes as it does whole.
TEST(Differential, DecodeEncodedWordsInParts) {
  ForEveryPrefix([](std::string_view text) {
    std::vector<std::uint8_t> want(text.size() + 1);
    const std::size_t d = DecodeEncodedWords(U8(text), text.size(), want.data());
    for (std::size_t part : {1, 2, 3, 5, 16}) {
      std::vector<std::uint8_t> got(text.size() + 17, kJunk);
      DecodingState state;
      std::size_t write = 0;
      while (state.read < text.size()) {
        const std::size_t until = std::min(text.size(), state.read + part);
        const std::size_t wrote = write;
        write = DecodeEncodedWordsPart(U8(text), text.size(), until, state, got.data(), write);
        ASSERT_LE(write - wrote, part + 1) << "part " << part << " in " << Hex(text);
      }
      ASSERT_EQ(write, d) << "part " << part << " in " << Hex(text);
      ASSERT_TRUE(SameBytes(got.data(), want.data(), d)) << "part " << part << " in " << Hex(text);
    }
  });
}

void CheckExtraction(std::string_view text) {
  // The stage reads what stage 1 leaves: decoded words may hold NULs.
  std::vector<std::uint8_t> work(text.size() + 1);
  const std::size_t d = reference::DecodeEncodedWords(U8(text), text.size(), work.data());
  for (bool halfWidthExclusive : {true, false}) {
    std::vector<std::uint8_t> want(d + 10, kJunk), got(d + 10, kJunk);
    const std::size_t n =
        reference::ExtractJisBytes(work.data(), d, halfWidthExclusive, want.data());
    ExtractionState state;
    ASSERT_EQ(ExtractJisBytes(work.data(), d, halfWidthExclusive, state, got.data()), n)
        << halfWidthExclusive << " work " << Hex(testing::Bytes(work.data(), d));
    // The run and its NUL; after them the stage may leave scratch, but
    // nothing at or past d + 2, the size the buffer is promised.
    ASSERT_TRUE(SameBytes(got.data(), want.data(), n + 2))
        << halfWidthExclusive << " work " << Hex(testing::Bytes(work.data(), d));
    ASSERT_TRUE(SameBytes(got.data() + d + 2, want.data() + d + 2, got.size() - d - 2));

    // The run with its votes counted as it is written, as RestoreText
    // takes it.
    const std::size_t textLength = std::find(work.begin(), work.begin() + d, 0) - work.begin();
    std::vector<std::uint8_t> jis(d + 10, kJunk);
    ExtractionState runState;
    PairVoteCounter votes;
    ASSERT_EQ(ExtractJisRun(work.data(), d, textLength, halfWidthExclusive, runState, jis.data(),
                            votes),
              n);
    ASSERT_TRUE(SameBytes(jis.data(), want.data(), n + 2));
    ASSERT_TRUE(SameBytes(jis.data() + d + 2, want.data() + d + 2, jis.size() - d - 2));
    ASSERT_EQ(votes.vote(), reference::Votes(want.data(), n + 1))
        << halfWidthExclusive << " work " << Hex(testing::Bytes(work.data(), d));
    // In Shift_JIS mode the votes also come without the run written.
    if (!halfWidthExclusive) {
      ASSERT_EQ(ShiftJisRunVotes(work.data(), d, textLength), votes.vote())
          << "work " << Hex(testing::Bytes(work.data(), d));
    }
  }
}

TEST(Differential, ExtractJisBytes) { ForEveryPrefix(CheckExtraction); }

TEST(Differential, ExtractJisBytesFromSevenBitTexts) {
  ForEveryPrefix(CheckExtraction, ByteRange::SevenBit);
}

// Reads the run as stage 2 hands it over into a block that each stretch is
// written over: keeps its bytes, and checks that each stretch stands at
// positions of the parity its bytes have in the whole run.
class RunRecorder final : public RunReader {
 public:
  std::size_t Read(std::uint8_t* jis, std::size_t from, std::size_t to) override {
    EXPECT_EQ(from % 2, (run.size() + 1) % 2) << "a stretch at " << from;
    run.insert(run.end(), jis + from, jis + to);
    return to % 2;
  }
  std::vector<std::uint8_t> run;
};

// Stage 2 over a text whose words are decoded a window at a time, windows
// of a byte or a few ending inside every prefix, word, escape sequence and
// pair, written over itself in a block of kRunBlockSize bytes: the run, the
// pass that counts and the votes are those of the whole decoded text.
void CheckExtractionInWindows(std::string_view text) {
  std::vector<std::uint8_t> work(text.size() + 1);
  const std::size_t d = DecodeEncodedWords(U8(text), text.size(), work.data());
  const std::size_t textLength = std::find(work.begin(), work.begin() + d, 0) - work.begin();
  for (bool halfWidthExclusive : {true, false}) {
    std::vector<std::uint8_t> want(d + 2);
    ExtractionState wantState;
    PairVoteCounter wantVotes;
    const std::size_t n = ExtractJisRun(work.data(), d, textLength, halfWidthExclusive, wantState,
                                        want.data(), wantVotes);
    // Windows of one byte end everywhere; three bytes are what an escape
    // sequence leaves of a window at most, sixteen a block.
    for (std::size_t window : {1, 3, 16}) {
      SCOPED_TRACE("window " + std::to_string(window) + (halfWidthExclusive ? ", -x" : "") +
                   " in " + Hex(text));
      DecodedWindows windows(U8(text), text.size(), window);
      const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBlockSize);
      ExtractionState state;
      RunRecorder recorder;
      ASSERT_EQ(ExtractJisRun(windows, halfWidthExclusive, state, block.get(), recorder), n);
      ASSERT_EQ(Hex(testing::Bytes(recorder.run.data(), recorder.run.size())),
                Hex(testing::Bytes(want.data() + 1, n)));
      ASSERT_EQ(state.countedFrom, wantState.countedFrom);

      ExtractionState votingState;
      PairVoteCounter votes(/*reusesBlock=*/true);
      ExtractJisRun(windows, halfWidthExclusive, votingState, block.get(), votes);
      ASSERT_EQ(votes.vote(), wantVotes.vote());
    }
  }
}

TEST(Differential, ExtractJisRunInWindows) { ForEveryPrefix(CheckExtractionInWindows); }

TEST(Differential, ExtractJisRunInWindowsFromSevenBitTexts) {
  ForEveryPrefix(CheckExtractionInWindows, ByteRange::SevenBit);
}

TEST(Differential, AlignPairsAndWriteShiftJis) {
  ForEveryPrefix([](std::string_view text) {
    // A run as stage 2 leaves it: the sentinel, then bytes without a NUL.
    std::vector<std::uint8_t> jis{kSentinel};
    for (char byte : text) jis.push_back(byte == 0 ? 0x24 : static_cast<std::uint8_t>(byte));
    const std::size_t start = reference::AlignPairs(jis.data(), jis.size());
    ASSERT_EQ(AlignPairs(jis.data(), jis.size()), start) << Hex(text);

    std::vector<std::uint8_t> wantJis = jis, gotJis = jis;
    std::vector<std::uint8_t> want(jis.size() + 9, kJunk), got(jis.size() + 9, kJunk);
    const std::size_t length =
        reference::WriteShiftJis(wantJis.data(), wantJis.size(), start, want.data());
    ASSERT_EQ(WriteShiftJis(gotJis.data(), gotJis.size(), start, got.data()), length)
        << Hex(text);
    ASSERT_TRUE(SameBytes(got.data(), want.data(), length + 1)) << Hex(text);
    ASSERT_TRUE(SameBytes(gotJis.data(), wantJis.data(), gotJis.size())) << Hex(text);
  });
}

// Stage 4 on a run handed over in stretches of every length, each written
// over the one before in a small block: a pair split between two stretches
// comes out whole, a pair with a zero trail byte ends the result wherever it
// stands, and the blocks joined are the run converted whole.
TEST(Differential, PairsConvertedStretchByStretch) {
  InEveryKernel([] {
    TextMaker maker(kSeed + 2);
    for (int t = 0; t < kTexts; ++t) {
      const std::string text = maker.Text(kTextSize);
      std::vector<std::uint8_t> run{kSentinel};
      for (char byte : text) run.push_back(byte == 0 ? 0x24 : static_cast<std::uint8_t>(byte));
      for (std::size_t start : {0, 1}) {
        std::vector<std::uint8_t> whole = run, want(run.size() + 1);
        const std::size_t length = WriteShiftJis(whole.data(), whole.size(), start, want.data());
        for (std::size_t stretch : {1, 2, 3, 4, 5, 8, 17}) {
          for (std::size_t blockSize : {1, 3, 64}) {
            std::string got;
            const std::function<void(std::string_view)> sink = [&got](std::string_view b) {
              got += b;
            };
            PairsToShiftJis pairs(start, blockSize, sink);
            const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBlockSize);
            block[0] = kSentinel;
            std::size_t w = 1;
            for (std::size_t at = 1; at < run.size(); at += stretch) {
              const std::size_t count = std::min(stretch, run.size() - at);
              std::copy_n(run.begin() + static_cast<std::ptrdiff_t>(at), count, block.get() + w);
              w = pairs.Read(block.get(), w, w + count);
              ASSERT_EQ(w % 2, (at + count) % 2);
            }
            pairs.Finish();
            ASSERT_EQ(Hex(got), Hex(testing::Bytes(want.data(), length)))
                << "start " << start << ", stretches of " << stretch << ", blocks of "
                << blockSize << " in " << Hex(text);
          }
        }
      }
    }
  });
}

// RestoreTextStreamed's blocks joined, each checked for its size: whole
// pairs of at most `blockSize` bytes (at least one pair), except that the
// last may hold one byte less.
struct StreamedRestore {
  std::string result;
  std::size_t textLength;
};
StreamedRestore RestoreStreamed(std::string_view text, bool halfWidthExclusive,
                                std::size_t blockSize, StreamLimits limits) {
  const std::size_t most = std::max<std::size_t>(2, blockSize - blockSize % 2);
  StreamedRestore streamed{};
  bool ended = false;
  streamed.textLength = RestoreTextStreamedWithin(
      text, halfWidthExclusive,
      [&](std::string_view block) {
        EXPECT_FALSE(ended) << "a block after a short one, block size " << blockSize;
        EXPECT_GE(block.size(), 1u);
        EXPECT_LE(block.size(), most) << "block size " << blockSize;
        ended = block.size() < most;
        streamed.result += block;
      },
      blockSize, limits);
  return streamed;
}

// The sizes the checks on short texts stream with. Blocks of a pair or two
// end on every pair of the result, the odd sizes round down, and 64 bytes
// hold a short result whole or end it in its middle. Nothing held whole,
// the text runs through stage 2 twice (in Shift_JIS mode a text without
// encoded words once, after a pass that only counts the votes), and its
// encoded words are decoded in windows of a byte or a few, which end inside
// every prefix, word, escape sequence and pair of the decoded text; with
// the filter's limits, once.
// Held bytes too few for the decoded text and its run, but enough to keep
// all of a short run after the first run through stage 2: no second run.
constexpr std::size_t kKeepsShortRuns = 4 * kRunBlockSize;
struct StreamSizes {
  std::size_t block;
  StreamLimits limits;
};
constexpr StreamSizes kTinySizes[] = {{1, {1, 0}}, {2, {2, 0}},  {3, {3, kKeepsShortRuns}},
                                      {4, {5, 0}}, {6, {16, 0}}, {64, kStreamLimits}};

void CheckStreamed(std::string_view text, bool halfWidthExclusive, const std::string& want,
                   std::size_t blockSize, StreamLimits limits = kStreamLimits) {
  const StreamedRestore streamed = RestoreStreamed(text, halfWidthExclusive, blockSize, limits);
  ASSERT_EQ(Hex(streamed.result), Hex(want))
      << "block size " << blockSize << ", window " << limits.window << ", held "
      << limits.heldWhole << ", " << halfWidthExclusive << " in " << Hex(text);
  ASSERT_EQ(streamed.textLength, std::min(text.find('\0'), text.size())) << Hex(text);
}

void CheckRestoreText(std::string_view text) {
  for (bool halfWidthExclusive : {true, false}) {
    const std::string got = RestoreText(text, halfWidthExclusive);
    const std::string want = reference::RestoreText(text, halfWidthExclusive);
    ASSERT_EQ(got.size(), want.size()) << halfWidthExclusive << " in " << Hex(text);
    ASSERT_TRUE(SameBytes(U8(got), U8(want), got.size()))
        << halfWidthExclusive << " in " << Hex(text);
    // The restore that hands the result over in blocks gives the same, at
    // every size, and reports where the text ends.
    for (const StreamSizes sizes : kTinySizes) {
      CheckStreamed(text, halfWidthExclusive, got, sizes.block, sizes.limits);
    }
  }
}

TEST(Differential, RestoreText) { ForEveryPrefix(CheckRestoreText); }

TEST(Differential, RestoreSevenBitTexts) { ForEveryPrefix(CheckRestoreText, ByteRange::SevenBit); }

// The stages convert through tables made from SjisToJis and JisToSjis;
// every pair of bytes must come out as the functions give it.
TEST(Differential, EveryPairThroughShiftJisOutput) {
  InEveryKernel([] {
    for (int row = 0; row < 256; ++row) {
      for (int cell = 0; cell < 256; ++cell) {
        std::uint8_t jis[] = {kSentinel, static_cast<std::uint8_t>(row),
                              static_cast<std::uint8_t>(cell)};
        std::uint8_t out[4];
        const SjisCode want = JisToSjis(jis[1], jis[2]);
        const std::size_t length = WriteShiftJis(jis, 3, 1, out);
        ASSERT_EQ(length, want.trail == 0 ? 1u : 2u) << row << " " << cell;
        ASSERT_EQ(out[0], want.lead) << row << " " << cell;
        if (length == 2) {
          ASSERT_EQ(out[1], want.trail) << row << " " << cell;
        }
      }
    }
  });
}

// Every pair that gives no zero trail byte, one after the other: the long
// run that the vector conversion takes whole.
struct LongRun {
  std::vector<std::uint8_t> jis{kSentinel};
  std::string want;
};

LongRun EveryPairInOneRun() {
  LongRun run;
  for (int row = 0; row < 256; ++row) {
    for (int cell = 0; cell < 256; ++cell) {
      const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(cell);
      const SjisCode code = JisToSjis(r, c);
      if (code.trail == 0) continue;
      run.jis.insert(run.jis.end(), {r, c});
      run.want += static_cast<char>(code.lead);
      run.want += static_cast<char>(code.trail);
    }
  }
  return run;
}

// Hiragana pairs with one pair that gives a zero trail byte, (0x24, 0x82).
std::vector<std::uint8_t> HiraganaWithZeroTrail(std::size_t pairs, std::size_t zeroAt) {
  std::vector<std::uint8_t> jis;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    jis.push_back(0x24);
    jis.push_back(pair == zeroAt ? 0x82 : 0x22);
  }
  return jis;
}

// The same in one long run, where pairs go through whole vectors, and a
// pair with a zero trail byte at every place of such a vector.
TEST(Differential, LongRunsThroughShiftJisOutput) {
  ASSERT_EQ(JisToSjis(0x24, 0x82).trail, 0);
  const LongRun every = EveryPairInOneRun();
  InEveryKernel([&] {
    std::vector<std::uint8_t> jis = every.jis;  // WriteShiftJis converts jis in place
    std::vector<std::uint8_t> out(jis.size() + 1);
    const std::size_t length = WriteShiftJis(jis.data(), jis.size(), 1, out.data());
    ASSERT_EQ(length, every.want.size());
    ASSERT_TRUE(SameBytes(out.data(), U8(every.want), length));

    // The kernel's vector loop alone: whole vectors of 8 or 16 pairs, up to
    // the first vector that gives a zero trail byte.
    const std::size_t pairs = (every.jis.size() - 1) / 2;
    std::vector<std::uint8_t> converted(every.jis.size());
    const std::size_t done =
        kernels::Active().convertPairVectors(every.jis.data() + 1, pairs, converted.data());
    ASSERT_EQ(done % 8, 0u);
    ASSERT_LT(pairs - done, 16u);
    ASSERT_TRUE(SameBytes(converted.data(), U8(every.want), 2 * done));
    for (std::size_t zeroAt = 0; zeroAt < 48; ++zeroAt) {
      const std::vector<std::uint8_t> hiragana = HiraganaWithZeroTrail(48, zeroAt);
      std::vector<std::uint8_t> sjis(hiragana.size());
      const std::size_t before =
          kernels::Active().convertPairVectors(hiragana.data(), 48, sjis.data());
      ASSERT_EQ(before % 8, 0u) << zeroAt;
      ASSERT_LE(before, zeroAt);
      ASSERT_LT(zeroAt - before, 16u);
    }

    for (std::size_t zeroAt = 0; zeroAt < 24; ++zeroAt) {
      std::vector<std::uint8_t> run{kSentinel};
      const std::vector<std::uint8_t> pairsOfRun = HiraganaWithZeroTrail(24, zeroAt);
      run.insert(run.end(), pairsOfRun.begin(), pairsOfRun.end());
      std::vector<std::uint8_t> result(run.size() + 1);
      ASSERT_EQ(WriteShiftJis(run.data(), run.size(), 1, result.data()), 2 * zeroAt + 1)
          << zeroAt;
    }
  });
}

TEST(Differential, EveryCharacterThroughJisByteExtraction) {
  InEveryKernel([] {
    for (int lead = 0x80; lead < 256; ++lead) {
      if (lead >= 0xA0 && lead <= 0xDF) continue;  // half-width katakana
      for (int trail = 0x20; trail < 256; ++trail) {
        const std::uint8_t work[] = {static_cast<std::uint8_t>(lead),
                                     static_cast<std::uint8_t>(trail), 'x', 0};
        std::uint8_t jis[6];
        ExtractionState state;
        ASSERT_EQ(ExtractJisBytes(work, 3, false, state, jis), 3u) << lead << " " << trail;
        const JisCode want = SjisToJis(work[0], work[1]);
        ASSERT_EQ(jis[1], want.row) << lead << " " << trail;
        ASSERT_EQ(jis[2], want.cell) << lead << " " << trail;
      }
    }
  });
}

// Every character again, now in texts long enough for the block loops: for
// each lead byte, every trail byte in turn, on both parities of a block, so
// that the votes counted without the run see every code in every lane.
TEST(Differential, EveryCharacterVotesInBlocks) {
  InEveryKernel([] {
    for (int lead = 0x80; lead < 256; ++lead) {
      if (lead >= 0xA0 && lead <= 0xDF) continue;
      for (std::size_t shift : {0, 1}) {
        std::string text(shift, 'x');
        for (int trail = 0x20; trail < 256; ++trail) {
          text += static_cast<char>(lead);
          text += static_cast<char>(trail);
        }
        text += "tail of the text, past the blocks";
        std::vector<std::uint8_t> jis(text.size() + 2);
        const std::size_t n =
            reference::ExtractJisBytes(U8(text), text.size(), false, jis.data());
        ASSERT_EQ(ShiftJisRunVotes(U8(text), text.size(), text.size()),
                  reference::Votes(jis.data(), n + 1))
            << "lead " << lead << ", shift " << shift;
      }
    }
  });
}

// A character split by control bytes, from one to past two blocks of them,
// with its lead byte at every place of a block, among pairs that cross
// block boundaries: the block loops stop at the lead byte and resume just
// past the trail byte, with no pair carried over from the block before.
TEST(Differential, CharactersSplitAtEveryPlace) {
  InEveryKernel([] {
    for (std::size_t place = 0; place < 48; ++place) {
      for (std::size_t controls = 1; controls <= 40; ++controls) {
        std::string text(place % 2, '.');
        for (std::size_t i = 0; i < place / 2; ++i) text += "\x82\xA0";
        text += '\x83';
        for (std::size_t i = 0; i < controls; ++i) text += (i % 2) ? '\n' : '\r';
        text += '\x45';
        for (std::size_t i = 0; i < 40; ++i) text += (i % 7 == 3) ? "\x81\r\n\x42" : "\x82\xA4";
        text += "end";
        SCOPED_TRACE("lead at " + std::to_string(place) + ", " + std::to_string(controls) +
                     " control bytes");
        CheckRestoreText(text);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<std::uint8_t> jis(text.size() + 2);
        const std::size_t n =
            reference::ExtractJisBytes(U8(text), text.size(), false, jis.data());
        ASSERT_EQ(ShiftJisRunVotes(U8(text), text.size(), text.size()),
                  reference::Votes(jis.data(), n + 1));
      }
    }
  });
}

// A NUL ends the text wherever it stands: before, inside or after a prefix,
// inside a word's digits, or beyond a whole block of text.
TEST(Differential, TextsCutByNul) {
  const std::string text =
      "Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?= \x1B$B$3$s\x1B(B \x82\xA0 tail";
  InEveryKernel([&] {
    for (std::size_t nul = 0; nul <= text.size(); ++nul) {
      std::string cut = text;
      cut.insert(nul, 1, '\0');
      for (bool halfWidthExclusive : {true, false}) {
        ASSERT_EQ(Hex(RestoreText(cut, halfWidthExclusive)),
                  Hex(reference::RestoreText(cut, halfWidthExclusive)))
            << "NUL at " << nul << (halfWidthExclusive ? " (half-width exclusive)" : "");
      }
    }
  });
}

// Longer texts, so that runs far longer than a block go through every
// stage, and votes are counted in many parts.
TEST(Differential, LongTexts) {
  InEveryKernel([] {
    for (ByteRange bytes : {ByteRange::Any, ByteRange::SevenBit}) {
      TextMaker maker(kSeed + 1, bytes);
      for (int t = 0; t < 20; ++t) {
        const std::string text = maker.Text(20000 + maker.Below(20000));
        const char* kind = bytes == ByteRange::SevenBit ? "7-bit " : "";
        for (bool halfWidthExclusive : {true, false}) {
          SCOPED_TRACE(std::string(kind) + "text " + std::to_string(t) +
                       (halfWidthExclusive ? " (half-width exclusive)" : ""));
          const std::string restored = RestoreText(text, halfWidthExclusive);
          ASSERT_EQ(restored, reference::RestoreText(text, halfWidthExclusive));
          // Held bytes for a part of the run only: the second run through
          // stage 2 stops where what the first kept begins.
          for (const StreamSizes sizes :
               {StreamSizes{2, {7, 0}}, StreamSizes{4095, {4095, 0}},
                StreamSizes{kStreamBlockSize, {1000, 0}}, StreamSizes{4095, {1000, 20000}},
                StreamSizes{3, {7, 2 * kRunBlockSize + 8}}, StreamSizes{4095, {1000, 30000}},
                StreamSizes{kStreamBlockSize, kStreamLimits}}) {
            CheckStreamed(text, halfWidthExclusive, restored, sizes.block, sizes.limits);
          }
          std::vector<std::uint8_t> want(text.size() + 2), got(text.size() + 2);
          const std::size_t n =
              reference::ExtractJisBytes(U8(text), text.size(), halfWidthExclusive, want.data());
          ExtractionState state;
          PairVoteCounter votes;
          const std::size_t textLength = std::min(text.find('\0'), text.size());
          ASSERT_EQ(ExtractJisRun(U8(text), text.size(), textLength, halfWidthExclusive, state,
                                  got.data(), votes),
                    n);
          ASSERT_EQ(votes.vote(), reference::Votes(want.data(), n + 1));
          if (!halfWidthExclusive) {
            ASSERT_EQ(ShiftJisRunVotes(U8(text), text.size(), textLength), votes.vote());
          }
        }
      }
    }
  });
}

// Texts of every kind, long enough that their runs fill the halves of the
// kept tail many times over: the second run through stage 2 stops where
// what the first kept begins, after stretches of every kind of boundary.
// (In Shift_JIS mode, a text decoded whole has its votes counted instead.)
// (Random bytes give a long run but a short result: a pair in them soon
// gives a zero trail byte.)
TEST(Differential, KindsStreamedWithinSmallLimits) {
  for (const texts::Kind& kind : texts::kKinds) {
    const std::string text = kind.make(300 * 1000, kind.seed);
    InEveryKernel([&] {
      SCOPED_TRACE(std::string(kind.name));
      const std::string restored = RestoreText(text, kind.halfWidthExclusive);
      for (const StreamSizes sizes :
           {StreamSizes{kStreamBlockSize, {kStreamLimits.window, 0}},
            StreamSizes{4095, {1000, 2 * kRunBlockSize + 8}},
            StreamSizes{kStreamBlockSize, {4095, 100000}}, StreamSizes{3, {7, 150000}},
            StreamSizes{kStreamBlockSize, kStreamLimits}}) {
        CheckStreamed(text, kind.halfWidthExclusive, restored, sizes.block, sizes.limits);
      }
    });
  }
}

}  // namespace
}  // namespace kotonami
