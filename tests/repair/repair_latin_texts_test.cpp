// Real European names, from the machine's Debian copyright files (UTF-8),
// written in CP1252 as older mail and documents have them: the repair gives
// back each file's own UTF-8, alone and as the tail of a UTF-8 text.
#include <gtest/gtest.h>

#include <filesystem>

#include "Repair.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Whether `bytes` hold a valid UTF-8 character beyond ASCII: the CP1252 of
// a text that holds the UTF-8 of a character read as CP1252 ("Â§"), which
// the repair rightly reads as that character.
bool HoldsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xF4 ? (lead < 0xF0 ? 3 : 4) : 0;
    if (length == 0 || at + length > bytes.size()) continue;
    bool continued = true;
    for (std::size_t i = 1; i < length; ++i) continued = continued && (static_cast<unsigned char>(bytes[at + i]) & 0xC0) == 0x80;
    if (continued) return true;
  }
  return false;
}

// The copyright files that hold characters beyond ASCII, all of them in
// CP1252, as UTF-8 and in CP1252.
struct LatinText {
  fs::path path;
  std::string utf8;
  std::string cp1252;
};

std::vector<LatinText> LatinCopyrightFiles() {
  std::vector<LatinText> texts;
  if (!fs::is_directory("/usr/share/doc")) return texts;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator("/usr/share/doc")) {
    if (fs::is_regular_file(entry.path() / "copyright")) paths.push_back(entry.path() / "copyright");
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    std::string utf8 = ReadFile(path);
    if (!IsUtf8(utf8) || utf8.find_first_of(std::string(1, '\x80') + "\xC2\xC3\xC4\xC5") == std::string::npos) {
      continue;
    }
    std::optional<std::string> cp1252 = Convert(utf8, "UTF-8", "CP1252");
    if (!cp1252 || *cp1252 == utf8 || HoldsUtf8(*cp1252)) continue;
    texts.push_back({path, std::move(utf8), std::move(*cp1252)});
  }
  return texts;
}

// How far two texts agree, and what each has there, for a failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at > 30 ? at - 30 : 0;
  return "at byte " + std::to_string(at) + ":\n got:  " + got.substr(from, 80) + "\n want: " + want.substr(from, 80);
}

TEST(LatinTexts, CopyrightFilesInCp1252) {
  const std::vector<LatinText> texts = LatinCopyrightFiles();
  if (texts.empty()) GTEST_SKIP() << "no Debian copyright files with names beyond ASCII";
  for (const LatinText& text : texts) {
    const Repaired got = RepairText(text.cp1252);
    EXPECT_TRUE(got.text == text.utf8) << text.path << " " << FirstDifference(got.text, text.utf8);
    for (const Note& note : got.notes) {
      EXPECT_EQ(note.damage, Damage::OtherCharset) << text.path << " at byte " << note.offset << ": " << note.reason;
    }
  }
}

// A UTF-8 text with a Latin-1 tail: every UTF-8 character stays as it was.
TEST(LatinTexts, Utf8TextsWithACp1252Tail) {
  const std::vector<LatinText> texts = LatinCopyrightFiles();
  if (texts.size() < 2) GTEST_SKIP() << "no Debian copyright files with names beyond ASCII";
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    const Repaired got = RepairText(texts[i].utf8 + "\n" + texts[i + 1].cp1252);
    const std::string want = texts[i].utf8 + "\n" + texts[i + 1].utf8;
    EXPECT_TRUE(got.text == want) << texts[i].path << " + " << texts[i + 1].path << " "
                                  << FirstDifference(got.text, want);
  }
}

}  // namespace
}  // namespace kotonami::repair
