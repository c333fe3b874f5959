// The dropped-file reader, over small files made in a temporary folder.
#include "DroppedFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "RestoreText.h"

namespace kotonami {
namespace {

namespace fs = std::filesystem;

std::string Hex(const std::optional<std::string>& bytes) {
  return bytes ? testing::Hex(*bytes) : "(could not open)";
}

// `count` bytes of 7-bit text without CR, LF, NUL or 0x1A, varied so that a
// shifted or repeated block shows.
std::string Text(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('!' + i % 90));
  return text;
}

// `lines` lines of `lineLength` bytes, each ended by CR LF.
std::string CrLfLines(std::size_t lines, std::size_t lineLength) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += Text(lineLength) + "\r\n";
  return text;
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

class DroppedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kotonami-drop-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path MakeFile(const fs::path& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

struct FileCase {
  const char* name;
  std::string bytes;                // the file as it lies on disk
  std::optional<std::string> want;  // what the window loads
};

TEST_F(DroppedFileTest, LoadsTheTextOfAFile) {
  const std::size_t k = 1234;
  const FileCase cases[] = {
      {"empty file", "", ""},
      {"0x1A first ends the file at once", "\x1A" "abc", ""},
      {"NUL first loads nothing", std::string("\0abc", 4), ""},
      {"CR LF breaks lose their CR", "one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n"},
      {"lone CR is dropped too", "a\rb\r", "ab"},
      {"LF, ESC and high bytes pass unchanged", "\x1B$B\n\x80\xFF\xA0", "\x1B$B\n\x80\xFF\xA0"},
      {"exactly BufferSize bytes", Text(BufferSize), Text(BufferSize)},
      {"longer than BufferSize: its first BufferSize bytes", Text(BufferSize + 5000),
       Text(BufferSize + 5000).substr(0, BufferSize)},
      // 100 lines of 326 bytes and CR LF: 32700 bytes once the CRs are gone.
      {"BufferSize + 100 bytes with 100 CR LF load whole", CrLfLines(100, 326),
       WithoutCr(CrLfLines(100, 326))},
      {"CRs do not count toward BufferSize, bytes after it are not read",
       CrLfLines(100, 326) + "tail", WithoutCr(CrLfLines(100, 326))},
      {"0x1A after k bytes gives exactly k", Text(k) + "\x1A" + Text(50), Text(k)},
      {"NUL after k bytes gives exactly k", Text(k) + '\0' + Text(50), Text(k)},
      {"CRs before a 0x1A are not counted", "ab\r\ncd\r\x1A" "ef", "ab\ncd"},
      {"0x1A across a block boundary", Text(20000) + "\x1A" + Text(20000), Text(20000)},
      {"a lead byte before CR LF keeps its LF", "\x82\r\n\xA0", "\x82\n\xA0"},
  };
  ASSERT_EQ(CrLfLines(100, 326).size(), BufferSize + 100);
  for (const FileCase& c : cases) {
    const fs::path path = MakeFile("case.txt", c.bytes);
    const std::optional<std::string> got = ReadDroppedFile(path);
    EXPECT_EQ(got, c.want) << c.name << "\n got: " << Hex(got).substr(0, 120)
                           << "\nwant: " << Hex(c.want).substr(0, 120);
  }
}

TEST_F(DroppedFileTest, ALeadByteSplitByCrLfIsRestoredOnOk) {
  const std::optional<std::string> loaded = ReadDroppedFile(MakeFile("split.txt", "\x82\r\n\xA0"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(RestoreText(*loaded, false), "\x82\xA0");  // あ
}

TEST_F(DroppedFileTest, WhatCannotBeOpenedAsAFileGivesNothing) {
  fs::create_directory(folder_ / "folder");
  const fs::path socketPath = folder_ / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  const struct {
    const char* name;
    fs::path path;
  } cases[] = {
      {"a folder", folder_ / "folder"},
      {"a missing file", folder_ / "missing.txt"},
      {"a file inside a missing folder", folder_ / "nowhere" / "mail.txt"},
      {"a socket", socketPath},
      {"a device", "/dev/null"},
      {"an empty path", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDroppedFile(c.path), std::nullopt) << c.name;
  }
  ::close(listener);
}

// A FIFO without a writer would block a plain open; the reader must refuse it
// at once. Should it block all the same, the test opens the writing end to set
// it free, so the failure shows instead of a hung test.
TEST_F(DroppedFileTest, AFifoGivesNothingAndDoesNotWait) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  auto reading = std::async(std::launch::async, ReadDroppedFile, fifo);
  if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "opening a FIFO waited for a writer";
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(reading.get(), std::nullopt);
}

TEST_F(DroppedFileTest, AFileWithoutReadPermissionGivesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const fs::path path = MakeFile("locked.txt", "secret");
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(ReadDroppedFile(path), std::nullopt);
}

// /proc/self/mem opens as a regular file, and reading it from offset 0 fails
// (nothing is mapped there): the text read so far, none, is loaded.
TEST_F(DroppedFileTest, AReadErrorLoadsTheBytesReadBeforeIt) {
  const fs::path mem = "/proc/self/mem";
  if (!fs::is_regular_file(mem)) GTEST_SKIP() << "no /proc/self/mem here";
  EXPECT_EQ(ReadDroppedFile(mem), std::optional<std::string>(""));
}

TEST_F(DroppedFileTest, LoadsAJapaneseNameInAFolderWithSpaces) {
  const fs::path path = MakeFile(fs::path(u8"受信 メール 2024") / u8"日本語 メール.txt", "\x82\xA0\r\n");
  EXPECT_EQ(ReadDroppedFile(path), std::optional<std::string>("\x82\xA0\n"));
}

// A path cut to its first 254 bytes would name another file, or none.
TEST_F(DroppedFileTest, OpensTheWholeOfALongPath) {
  fs::path name;
  for (int i = 0; i < 4; ++i) name /= std::string(90, static_cast<char>('a' + i));
  name /= "mail.txt";
  const fs::path path = MakeFile(name, "whole path");
  ASSERT_GT(path.string().size(), 254u);
  EXPECT_EQ(ReadDroppedFile(path), std::optional<std::string>("whole path"));
}

// Each load opens, reads and closes the file anew: the same file loads the
// same bytes a second time, and it is not left open.
TEST_F(DroppedFileTest, ASecondDropOfTheSameFileLoadsItAgain) {
  const fs::path path = MakeFile("again.txt", "first\r\nsecond");
  const std::optional<std::string> first = ReadDroppedFile(path);
  const std::optional<std::string> second = ReadDroppedFile(path);
  EXPECT_EQ(first, std::optional<std::string>("first\nsecond"));
  EXPECT_EQ(second, first);

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "changed";
  EXPECT_EQ(ReadDroppedFile(path), std::optional<std::string>("changed"));
}

TEST_F(DroppedFileTest, LeavesNoFileOpen) {
  const fs::path path = MakeFile("leak.txt", "text");
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
  const auto before = openDescriptors();
  for (int i = 0; i < 50; ++i) {
    ReadDroppedFile(path);
    ReadDroppedFile(folder_);
  }
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace kotonami
