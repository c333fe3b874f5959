// Texts without damage come back unchanged, with no note: real texts of the
// machine in UTF-8, Shift_JIS and EUC-JP, the project's own sources, and
// text that uses the signs of damage in their ordinary sense.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "Repair.h"
#include "Streamed.h"
#include "TestTexts.h"

namespace kotonami::repair {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Checks one text: `utf8` is what it must come back as.
void ExpectClean(const std::string& text, const std::string& utf8, const std::string& name) {
  const Repaired got = RepairText(text);
  EXPECT_TRUE(got.text == utf8) << name << ": changed";
  for (const Note& note : got.notes) {
    ADD_FAILURE() << name << ": " << DamageName(note.damage) << " at byte " << note.offset << ": "
                  << text.substr(note.offset, std::min<std::size_t>(note.length, 60));
  }
  ExpectStreamedSame(text, got, name);
}

std::vector<fs::path> FilesUnder(const fs::path& root, bool recursive) {
  std::vector<fs::path> files;
  if (!fs::is_directory(root)) return files;
  auto add = [&](const fs::directory_entry& entry) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(root)) add(entry);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CleanCorpus, DebianTexts) {
  std::vector<fs::path> files = FilesUnder("/usr/share/common-licenses", false);
  for (const fs::path& doc : FilesUnder("/usr/share/doc", false)) files.push_back(doc);
  for (const auto& entry : fs::directory_iterator("/usr/share/doc")) {
    if (fs::is_regular_file(entry.path() / "copyright")) files.push_back(entry.path() / "copyright");
  }
  std::size_t checked = 0;
  for (const fs::path& file : files) {
    const std::string text = ReadFile(file);
    if (!IsUtf8(text)) continue;  // a few are in Latin-1, which is no clean Japanese mail
    ExpectClean(text, text, file.string());
    ++checked;
  }
  EXPECT_GT(checked, 20u);
}

TEST(CleanCorpus, JapaneseManPagesInEachCharset) {
  const std::vector<fs::path> pages = JapaneseManPages();
  ASSERT_GT(pages.size(), 100u) << "is manpages-ja installed?";
  for (std::size_t i = 0; i < pages.size(); i += 3) {
    const std::string utf8 = ManPageText(pages[i]);
    ExpectClean(utf8, utf8, pages[i].string());
    for (const char* charset : {"CP932", "EUC-JP"}) {
      // Pages with a character the charset lacks are left out in it.
      const std::optional<std::string> text = Convert(utf8, "UTF-8", charset);
      if (!text || Convert(*text, charset, "UTF-8") != utf8) continue;
      ExpectClean(*text, utf8, pages[i].string() + " in " + charset);
    }
  }
}

// A short paragraph of a clean Japanese text reads in the text's own
// charset, which reads all of it, though its bytes fit another reading too:
// one or two kanji that are valid UTF-8 in EUC-JP ("文" is CA B8, U+02B8),
// two kanji that EUC-JP reads as two half-width katakana in CP932 ("謝辞",
// 8E D3 8E AB), kanji whose CP932 bytes are half valid UTF-8 ("の背景").
TEST(CleanCorpus, ShortParagraphsInTheTextsCharset) {
  const struct {
    const char* charset;
    std::string utf8;
  } cases[] = {
      {"EUC-JP", ".SH 名前\nindent \\- C プログラムを整形する\n\n.SH 文\n\n"
                 "\\-br または \\-bl オプションは、ブレースをどのように整形するかを指定する。\n"},
      {"EUC-JP", "この機能を用いれば、通常の標準的な文字集合を使える。\n\n文法:\n.nf\n"
                 "    \\fBXC=\\fP\\fI<charset\\-mapping>\\fP\n.fi\n"},
      {"CP932", ".SH バグ\n\n.SH 謝辞\n\n.SH メーリングリスト\n"},
      {"CP932", "\\fBpppoe\\fR は使用法を表示して終了する。\n\n.SH PPPOE の背景\n\n"
                "PPPoE は RFC 2516 に記述されている。\n\n.SH 設計の目標\n\n"
                "この PPPoE クライアントの設計目標は以下の通りである。\n"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> text = Convert(c.utf8, "UTF-8", c.charset);
    ASSERT_TRUE(text) << c.utf8;
    ExpectClean(*text, c.utf8, c.utf8 + " in " + c.charset);
  }
}

// The manual pages of Debian's manpages-de, -fr and -es: accented letters,
// „quotes“, «guillemets», ¿questions?, all of which misread text is made of,
// and none of it misread. Their sources and some rendered by man.
std::vector<fs::path> EuropeanManPages(const char* language) {
  std::vector<fs::path> pages;
  for (const fs::path& page : FilesUnder(fs::path("/usr/share/man") / language, true)) {
    if (page.extension() == ".gz") pages.push_back(page);
  }
  return pages;
}

// No stretch of `text` taken for misread. A few pages hold real misread
// text ("â" and C1 controls for a dash, UTF-8 read as Latin-1): such a
// stretch may be reported, never changed. Other stages' notes (encoded
// words given as examples) are not this test's matter.
void ExpectNoMisreading(const std::string& text, const std::string& name) {
  const Repaired got = RepairText(text);
  bool others = false;
  for (const Note& note : got.notes) {
    if (note.damage != Damage::MisreadText) {
      others = true;
      continue;
    }
    const std::string stretch = text.substr(note.offset, note.length);
    const bool c1 = stretch.find("\xC2\x80") != std::string::npos || stretch.find("\xC2\x94") != std::string::npos ||
                    stretch.find("\xC2\x9C") != std::string::npos;
    EXPECT_TRUE(!note.repaired && c1) << name << ": misread text at byte " << note.offset << ": " << stretch;
  }
  if (!others) {
    EXPECT_TRUE(got.text == text) << name << ": changed";
  }
}

TEST(CleanCorpus, EuropeanManPages) {
  for (const char* language : {"de", "fr", "es"}) {
    const std::vector<fs::path> pages = EuropeanManPages(language);
    ASSERT_GT(pages.size(), 100u) << "is manpages-" << language << " installed?";
    for (std::size_t i = 0; i < pages.size(); i += 3) {
      const std::string text = ManPageText(pages[i]);
      if (IsUtf8(text)) ExpectNoMisreading(text, pages[i].string());
    }
    for (std::size_t i = 0; i < pages.size(); i += pages.size() / 8) {
      const std::string rendered =
          CommandOutput("MANWIDTH=80 man -E UTF-8 -l '" + pages[i].string() + "' 2>/dev/null");
      ExpectNoMisreading(rendered, pages[i].string() + " rendered");
    }
  }
}

// European text in Latin-1, declared as such in encoded words: decoded,
// and nothing in it taken for misread.
TEST(CleanCorpus, LatinOneDeclared) {
  std::size_t checked = 0;
  for (const char* language : {"de", "fr", "es"}) {
    const std::vector<fs::path> pages = EuropeanManPages(language);
    for (std::size_t i = 0; i < pages.size(); i += 25) {
      std::istringstream text(ManPageText(pages[i]));
      for (std::string line; std::getline(text, line);) {
        const std::optional<std::string> latin1 = Convert(line, "UTF-8", "ISO-8859-1");
        if (line.empty() || line.size() > 60 || !latin1 || *latin1 == line) continue;
        const std::string header = "Subject: =?iso-8859-1?B?" + Base64(*latin1) + "?=\n";
        const Repaired got = RepairText(header);
        // The encoded words' repair may read bytes that fit CP932 better
        // in it, against the label: its own matter, not this one's.
        bool relabelled = false;
        for (const Note& note : got.notes) {
          EXPECT_EQ(note.damage, Damage::EncodedWord) << line;
          relabelled = relabelled || note.reason.find("not iso-8859-1") != std::string::npos;
        }
        if (!relabelled) {
          EXPECT_EQ(got.text, "Subject: " + line + "\n");
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100u);
}

TEST(CleanCorpus, ProjectSources) {
  // The code, not the tests, scripts and documents, which hold damaged texts
  // on purpose; nor the filter's help text, which gives examples of damage.
  std::size_t checked = 0;
  for (const char* folder : {"engine", "repair", "ui", "cli", "bench", "fuzz", "tests/support"}) {
    for (const fs::path& file : FilesUnder(fs::path(KOTONAMI_SOURCE_DIR) / folder, true)) {
      const std::string extension = file.extension().string();
      if (extension != ".cpp" && extension != ".h" && file.filename() != "CMakeLists.txt") continue;
      if (file.filename() == "CommandLine.cpp") continue;
      const std::string text = ReadFile(file);
      ExpectClean(text, text, file.string());
      ++checked;
    }
  }
  EXPECT_GT(checked, 60u);
}

// The directory of the Python standard library of the machine's python3,
// or nothing when there is none.
fs::path PythonLibrary() {
  const std::string out =
      CommandOutput("python3 -c 'import sysconfig; print(sysconfig.get_paths()[\"stdlib\"])' 2>/dev/null");
  const std::string path = out.substr(0, out.find('\n'));
  return path.empty() ? fs::path() : fs::path(path);
}

// Python's own sources: code and docstrings that speak of mail, with
// encoded words and escapes as examples. Its tests hold damaged texts on
// purpose and are left out, as are the packages installed beside it.
TEST(CleanCorpus, PythonStandardLibrary) {
  const fs::path library = PythonLibrary();
  if (library.empty() || !fs::is_directory(library)) GTEST_SKIP() << "no python3";
  std::size_t checked = 0;
  for (auto entry = fs::recursive_directory_iterator(library); entry != fs::recursive_directory_iterator();
       ++entry) {
    const std::string name = entry->path().filename().string();
    const bool skipped = name == "test" || name == "tests" || name == "idle_test" ||
                         name == "site-packages" || name == "dist-packages" || name == "__pycache__";
    if (entry->is_directory() && skipped) {
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file() || entry->path().extension() != ".py") continue;
    const std::string text = ReadFile(entry->path());
    ExpectClean(text, text, entry->path().string());
    ++checked;
  }
  EXPECT_GT(checked, 100u) << library;
}

TEST(CleanCorpus, Base64Blobs) {
  std::mt19937 random(1468);
  for (int blob = 0; blob < 200; ++blob) {
    std::string bytes(1 + random() % 3000, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::string text = Base64(bytes);
    for (std::size_t at = 76; at < text.size(); at += 78) text.insert(at, "\r\n");
    ExpectClean(text, text, "blob " + std::to_string(blob));
  }
}

TEST(CleanCorpus, SignsInTheirOrdinarySense) {
  const std::string texts[] = {
      "It costs US$B 3 (B share); $@ is an array in Perl.\n",
      "In vi, press ^[ (Escape) to leave insert mode; ^[[A is the up arrow.\n",
      "if (a =? b) then ?= means nothing here\n",
      "Usage: printf '=?%s?B?%s?=' \"$charset\" \"$payload\"\n",
      "echo \"$BASH_VERSION\" \"$@\" | grep '^[0-9]' # (B)\n",
      "https://example.org/search?q=%E6%97%A5&x=?=\n",
      "$B$ and (B( and ?$B? with spaces in between\n",
  };
  for (const std::string& text : texts) ExpectClean(text, text, text);
}

}  // namespace
}  // namespace kotonami::repair
