// RepairTextStreamed beside RepairText: the blocks joined and the notes must
// be RepairText's, at block sizes that cut every character and every note.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "Repair.h"

namespace kotonami::repair::testing {

// 1, 2 and 3 cut every UTF-8 character at each of its bytes; 7 and 64 fall
// anywhere; the last is the filter's own.
inline constexpr std::size_t kBlockSizes[] = {1, 2, 3, 7, 64, kRepairBlockSize};

// What RepairTextStreamed hands over at `blockSize`, gathered; every block
// but the last must be exactly `blockSize` bytes.
inline Repaired GatherStreamed(std::string_view text, std::size_t blockSize, bool notes = true) {
  Repaired got;
  std::size_t blocks = 0, wrongSizes = 0;
  auto takeBlock = [&](std::string_view block) {
    // A block of another size is wrong unless it is the last, nonempty one.
    wrongSizes += got.text.size() != blocks * blockSize || block.empty() || block.size() > blockSize;
    ++blocks;
    got.text += block;
  };
  auto takeNote = [&got](const Note& note) { got.notes.push_back(note); };
  if (notes) {
    RepairTextStreamed(text, takeBlock, takeNote, blockSize);
  } else {
    RepairTextStreamed(text, takeBlock, {}, blockSize);
  }
  EXPECT_EQ(wrongSizes, 0u) << "blocks of " << blockSize << " bytes";
  return got;
}

// RepairTextStreamed gives `whole`, RepairText's result for `text`, at every
// block size, and the same text when no notes are asked for.
inline void ExpectStreamedSame(std::string_view text, const Repaired& whole, const std::string& name) {
  for (const std::size_t blockSize : kBlockSizes) {
    const Repaired got = GatherStreamed(text, blockSize);
    EXPECT_TRUE(got.text == whole.text)
        << name << ", blocks of " << blockSize << "\n got:  " << kotonami::testing::Hex(got.text.substr(0, 200))
        << "\n want: " << kotonami::testing::Hex(whole.text.substr(0, 200));
    ASSERT_EQ(got.notes.size(), whole.notes.size()) << name << ", blocks of " << blockSize;
    for (std::size_t i = 0; i < got.notes.size(); ++i) {
      EXPECT_TRUE(got.notes[i] == whole.notes[i])
          << name << ", blocks of " << blockSize << ": note " << i << " at byte " << whole.notes[i].offset;
    }
  }
  EXPECT_TRUE(GatherStreamed(text, 7, false).text == whole.text) << name << ", without notes";
}

}  // namespace kotonami::repair::testing
