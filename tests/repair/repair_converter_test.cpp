// The converters of the Japanese charsets read by their probed tables must
// give what iconv gives, call for call: the same UTF-8, the same bytes told
// as no character, the same bytes taken where a character is cut at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Charsets.h"
#include "Converter.h"
#include "Texts.h"

namespace {

using kotonami::repair::ByteReadings;
using kotonami::repair::Converter;
using kotonami::repair::TextOutput;

// A fallback that reads two high bytes as "#": the converters must call it
// where iconv stops, and go on after what it took.
std::size_t HashFallback(const std::uint8_t* at, std::size_t left, TextOutput& out) {
  if (left < 2 || at[0] < 0xA1 || at[1] < 0xA1) return 0;
  out.Append('#');
  return 2;
}

struct Converted {
  std::string utf8;
  std::vector<std::size_t> bad;
  std::size_t result = 0;  // outside characters, or bytes taken
  bool operator==(const Converted&) const = default;
};

Converted ConvertAll(const Converter& converter, std::string_view bytes, bool more, std::size_t block) {
  Converted converted;
  const TextOutput::Sink sink = [&converted](std::string_view piece) { converted.utf8 += piece; };
  TextOutput out(block, sink);
  const auto bad = [&converted](std::size_t offset) { converted.bad.push_back(offset); };
  converted.result = more ? converter.AppendCharacters(bytes, out, bad) : converter.Append(bytes, out, bad);
  out.Finish();
  return converted;
}

// Texts that meet every path: each byte and each pair alone and between
// ASCII, cut characters at the end, the three-byte codes of EUC-JP, random
// bytes, and Shift_JIS split by line breaks.
std::vector<std::string> Inputs() {
  std::vector<std::string> inputs;
  std::string pairs, singles;
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    singles += static_cast<char>(lead);
    singles += 'a';
    for (unsigned trail = 0; trail < 0x100; trail += 3) {
      pairs += static_cast<char>(lead);
      pairs += static_cast<char>(trail);
      pairs += trail % 2 ? "x" : "";
    }
    inputs.push_back(std::string(1, static_cast<char>(lead)));
    inputs.push_back("ab" + std::string(1, static_cast<char>(lead)));
    inputs.push_back(std::string("\x8F\xB0") + static_cast<char>(lead));
    inputs.push_back(std::string("\x8F") + static_cast<char>(lead) + "\xA1z");
  }
  inputs.push_back(pairs);
  inputs.push_back(singles);
  inputs.push_back("\x8F\xB0\xA1\xA4\xA2 \x8F\xA2\xAF \x8F");
  inputs.push_back("");
  inputs.push_back(kotonami::texts::RandomBytes(1 << 16, 9));
  inputs.push_back(kotonami::texts::SplitShiftJis(1 << 16, 4));
  return inputs;
}

TEST(RepairConverter, TableReadsAsIconvDoes) {
  for (const char* charset : {"CP932", "EUC-JP"}) {
    const std::optional<ByteReadings> readings = ByteReadings::Probe(charset);
    ASSERT_TRUE(readings) << charset;
    for (const Converter::Fallback fallback : {Converter::Fallback(nullptr), &HashFallback}) {
      const std::optional<Converter> byTable = Converter::Open(charset, fallback, *readings);
      const std::optional<Converter> byIconv = Converter::Open(charset, fallback);
      ASSERT_TRUE(byTable && byIconv);
      for (const std::string& input : Inputs()) {
        for (const bool more : {false, true}) {
          for (const std::size_t block : {std::size_t{1} << 20, std::size_t{7}}) {
            ASSERT_EQ(ConvertAll(*byTable, input, more, block), ConvertAll(*byIconv, input, more, block))
                << charset << " " << input.size() << " bytes, more " << more;
          }
        }
      }
    }
  }
}

}  // namespace
