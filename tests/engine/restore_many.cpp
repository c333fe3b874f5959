// Writes what RestoreText gives, in both modes, one line of hex each, to the
// named file: for every pair of bytes, alone and inside a kanji run, and for
// a few thousand random texts (fixed seed). Builds for different platforms
// run it and compare the files byte for byte.
#include <cstdio>
#include <fstream>
#include <string>

#include "Bytes.h"
#include "RestoreText.h"
#include "TextMaker.h"

namespace {

using kotonami::testing::ByteRange;
using kotonami::testing::TextMaker;

constexpr std::uint32_t kSeed = 20261216;
constexpr int kTexts = 4000;

void WriteRestored(std::ofstream& out, const std::string& text) {
  for (const bool halfWidthExclusive : {false, true}) {
    out << kotonami::testing::Hex(kotonami::RestoreText(text, halfWidthExclusive)) << '\n';
  }
}

// The conversions both ways, over every pair the engine can meet.
void WriteEveryPair(std::ofstream& out) {
  for (unsigned pair = 0; pair < 0x10000; ++pair) {
    const std::string bytes{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    WriteRestored(out, bytes);
    WriteRestored(out, "\x1B$B" + bytes + "\x1B(B");
  }
}

// Mostly short texts; every hundredth is long, past BufferSize now and then.
void WriteRandomTexts(std::ofstream& out) {
  for (const ByteRange bytes : {ByteRange::Any, ByteRange::SevenBit}) {
    TextMaker maker(kSeed, bytes);
    for (int t = 0; t < kTexts / 2; ++t) {
      const std::size_t size = t % 100 == 99 ? 1000 + maker.Below(40000) : maker.Below(600);
      WriteRestored(out, maker.Text(size));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: restore_many OUTPUT_FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  WriteEveryPair(out);
  WriteRandomTexts(out);
  out.close();
  if (!out) {
    std::fprintf(stderr, "restore_many: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
