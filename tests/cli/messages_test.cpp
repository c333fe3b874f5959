// Values put into messages, and the Windows build's table of the Japanese
// catalogue: made from the same .po file as gettext's catalogue, it must
// hold the same translations, which the table is read against here (the
// .mo file that msgfmt made, where the build has one).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "MessageFormat.h"
#include "MessageTable.h"

namespace kotonami::cli {
namespace {

TEST(Format, ValuesInTheirPlaces) {
  const struct {
    const char* name;
    const char* pattern;
    std::string want;
  } cases[] = {
      {"in order", "%s: cannot write %s", "a: cannot write b"},
      {"by number, moved", "%2$s に %1$s", "b に a"},
      {"one value twice", "%1$s and %1$s", "a and a"},
      {"percent sign", "100%% of %s", "100% of a"},
      {"a value holding a directive is not read again", "[%s]", "[a]"},
      {"no directive: a lone %, another conversion", "50% %d %", "50% %d %"},
      {"a value that is not given", "%s %s %s %3$s", "a b %s %3$s"},
      {"number 0 is none", "%0$s", "%0$s"},
      {"nothing to put in", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.pattern, {"a", "b"}), c.want) << c.name;
  }
  EXPECT_EQ(Format("<%s>", {"%s%1$s%%"}), "<%s%1$s%%>");
}

// The translations of a .mo file: its header, then two tables of (length,
// offset) pairs, originals and translations in the same order. The
// catalogue's own description (the translation of "") is left out.
std::map<std::string, std::string> ReadMo(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string mo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto word = [&mo](std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, mo.data() + at, sizeof value);  // msgfmt writes the machine's order
    return static_cast<std::size_t>(value);
  };
  std::map<std::string, std::string> messages;
  if (mo.size() < 20 || word(0) != 0x950412DE) return messages;
  const std::size_t count = word(8), originals = word(12), translations = word(16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string english = mo.substr(word(originals + 8 * i + 4), word(originals + 8 * i));
    const std::string japanese =
        mo.substr(word(translations + 8 * i + 4), word(translations + 8 * i));
    if (!english.empty()) messages[english] = japanese;
  }
  return messages;
}

TEST(MessageTable, HoldsWhatMsgfmtMadeOfTheSameFile) {
#ifdef KOTONAMI_CATALOGUE
  const std::map<std::string, std::string> catalogue = ReadMo(KOTONAMI_CATALOGUE);
  ASSERT_GT(catalogue.size(), 50u) << KOTONAMI_CATALOGUE;
  std::map<std::string, std::string> table;
  for (const windows::MessagePair& pair : windows::JapaneseMessages()) {
    table[std::string(pair.english)] = pair.japanese;
  }
  EXPECT_EQ(table, catalogue);
#else
  GTEST_SKIP() << "no msgfmt in this build: the lookups below stand for it";
#endif
}

TEST(MessageTable, LooksUpByTheEnglish) {
  EXPECT_STREQ(windows::FindJapanese("standard input"), "標準入力");
  EXPECT_STREQ(windows::FindJapanese("invalid option character %s in %s"),
               "%2$s に無効なオプション文字 %1$s があります");
  EXPECT_EQ(std::string_view(windows::FindJapanese(
                "Try 'kotonami-cli --help' for more information.\n")),
            "詳しくは 'kotonami-cli --help' を実行してください。\n");
  const char* usage = windows::FindJapanese(std::string_view("Usage: kotonami-cli [OPTION]... [FILE]\n"
                                                             "       kotonami-cli -r"));
  EXPECT_EQ(usage, nullptr) << "only a whole message is found";
  EXPECT_EQ(windows::FindJapanese("a message of tomorrow"), nullptr);
  EXPECT_EQ(windows::FindJapanese(""), nullptr) << "the catalogue's description is no message";
}

TEST(MessageTable, JapaneseOfAnyRegion) {
  EXPECT_TRUE(windows::IsJapanese(0x0411));    // ja-JP
  EXPECT_TRUE(windows::IsJapanese(0x0011));    // Japanese, no region
  EXPECT_FALSE(windows::IsJapanese(0x0409));   // en-US
  EXPECT_FALSE(windows::IsJapanese(0x0804));   // zh-CN
  EXPECT_FALSE(windows::IsJapanese(0x0412));   // ko-KR
  EXPECT_FALSE(windows::IsJapanese(0x0000));   // neutral
}

}  // namespace
}  // namespace kotonami::cli
