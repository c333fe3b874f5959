// The dropped-file reader, over small files made in a temporary folder.
#include "DroppedFile.h"
#include "DroppedFileLoad.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "RestoreText.h"

namespace kotonami {
namespace {

namespace fs = std::filesystem;

using Status = DroppedFile::Status;

std::string Describe(const DroppedFile& file) {
  switch (file.status) {
    case Status::Loaded: return testing::Hex(file.text).substr(0, 120);
    case Status::CannotOpen: return "(could not open)";
    case Status::TooLarge: return "(too large)";
  }
  return "(?)";
}

DroppedFile Loaded(std::string text) { return {Status::Loaded, std::move(text)}; }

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

// A small limit stands for the real one, so that the cases stay small.
constexpr std::size_t kLimit = 1000;
const DroppedFile kTooLarge{Status::TooLarge, {}};

struct FileCase {
  const char* name;
  std::string bytes;  // the file as it lies on disk
  DroppedFile want;   // what the window loads
};

TEST_F(DroppedFileTest, LoadsTheTextOfAFile) {
  const std::size_t k = 234;
  const FileCase cases[] = {
      {"empty file", "", Loaded("")},
      {"0x1A first ends the file at once", "\x1A" "abc", Loaded("")},
      {"NUL first loads nothing", std::string("\0abc", 4), Loaded("")},
      {"CR LF breaks lose their CR", "one\r\ntwo\r\nthree\r\n", Loaded("one\ntwo\nthree\n")},
      {"lone CR is dropped too", "a\rb\r", Loaded("ab")},
      {"LF, ESC and high bytes pass unchanged", "\x1B$B\n\x80\xFF\xA0",
       Loaded("\x1B$B\n\x80\xFF\xA0")},
      {"exactly the limit loads whole", Text(kLimit), Loaded(Text(kLimit))},
      {"a byte more is refused, not cut", Text(kLimit + 1), kTooLarge},
      {"a 0x1A right after the limit ends the text in time", Text(kLimit) + "\x1A" + Text(9),
       Loaded(Text(kLimit))},
      {"a NUL right after the limit too", Text(kLimit) + '\0' + Text(9), Loaded(Text(kLimit))},
      // 9 lines of 99 bytes and CR LF: 909 bytes read, 900 loaded.
      {"CR LF text within the limit loads whole", CrLfLines(9, 99), Loaded(WithoutCr(CrLfLines(9, 99)))},
      // 10 lines: 1010 bytes on disk, only 1000 of text, refused all the same.
      {"CRs count toward the limit", CrLfLines(10, 99), kTooLarge},
      {"nothing but CRs past the limit is refused", std::string(3 * kLimit, '\r'), kTooLarge},
      {"0x1A after k bytes gives exactly k", Text(k) + "\x1A" + Text(5000), Loaded(Text(k))},
      {"NUL after k bytes gives exactly k", Text(k) + '\0' + Text(5000), Loaded(Text(k))},
      {"CRs before a 0x1A are not counted", "ab\r\ncd\r\x1A" "ef", Loaded("ab\ncd")},
      {"a lead byte before CR LF keeps its LF", "\x82\r\n\xA0", Loaded("\x82\n\xA0")},
  };
  for (const FileCase& c : cases) {
    const fs::path path = MakeFile("case.txt", c.bytes);
    const DroppedFile got = ReadDroppedFile(path, kLimit);
    EXPECT_EQ(got, c.want) << c.name << "\n got: " << Describe(got)
                           << "\nwant: " << Describe(c.want);
  }
}

// The window's own limit: 16 MiB of text loads whole, across many reads; a
// byte more is refused.
TEST_F(DroppedFileTest, SixteenMebibytesLoadWholeAndNoMore) {
  const std::string text = Text(MaxDroppedFileBytes);
  EXPECT_EQ(MaxDroppedFileBytes, 16u * 1024 * 1024);
  const DroppedFile whole = ReadDroppedFile(MakeFile("whole.txt", text));
  EXPECT_EQ(whole.status, Status::Loaded);
  EXPECT_TRUE(whole.text == text) << "loaded " << whole.text.size() << " bytes";
  EXPECT_EQ(ReadDroppedFile(MakeFile("more.txt", text + "x")), kTooLarge);
  EXPECT_EQ(ReadDroppedFile(MakeFile("ended.txt", Text(200000) + "\x1A" + text)),
            Loaded(Text(200000)));
}

TEST_F(DroppedFileTest, ALeadByteSplitByCrLfIsRestoredOnOk) {
  const DroppedFile loaded = ReadDroppedFile(MakeFile("split.txt", "\x82\r\n\xA0"));
  ASSERT_EQ(loaded.status, Status::Loaded);
  EXPECT_EQ(RestoreText(loaded.text, false), "\x82\xA0");  // あ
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
    EXPECT_EQ(ReadDroppedFile(c.path).status, Status::CannotOpen) << c.name;
  }
  ::close(listener);
}

// Holds the writing end of a FIFO open, so that its reader waits for data.
class FifoWriter {
 public:
  explicit FifoWriter(const fs::path& fifo) {
    // Opening for reading and writing never waits for a reader.
    fd_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~FifoWriter() { Close(); }
  bool ok() const { return fd_ >= 0; }
  void Write(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A FIFO without a writer would block a plain open; the reader opens it at
// once and finds it at its end. Should it block all the same, the test opens
// the writing end to set it free, so the failure shows instead of a hung test.
TEST_F(DroppedFileTest, AFifoWithoutAWriterIsAnEmptyTextAtOnce) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  auto reading = std::async(std::launch::async, [&fifo] { return ReadDroppedFile(fifo); });
  if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "opening a FIFO waited for a writer";
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(reading.get(), Loaded(""));
}

// A read that stalls (here a FIFO whose writer sends nothing yet) holds up
// only the thread of the load: the window sees an unfinished load, may give
// up on it at once, and a load that finishes later gives the text.
TEST_F(DroppedFileTest, AStalledReadHoldsUpOnlyItsThread) {
  const fs::path stalled = folder_ / "stalled";
  const fs::path later = folder_ / "later";
  for (const fs::path& fifo : {stalled, later}) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  }
  FifoWriter stalledWriter(stalled);
  FifoWriter laterWriter(later);
  ASSERT_TRUE(stalledWriter.ok() && laterWriter.ok()) << std::strerror(errno);
  const auto read = [](const fs::path& path) { return ReadDroppedFile(path); };

  DroppedFileLoad finishedLater(later, read);
  EXPECT_FALSE(finishedLater.Finished(std::chrono::milliseconds(200)));
  {
    DroppedFileLoad abandoned(stalled, read);
    EXPECT_FALSE(abandoned.Finished());
  }  // given up on while its read waits: this returns at once

  laterWriter.Write("mail\r\n\x1A");  // ends the text; the writer stays open
  ASSERT_TRUE(finishedLater.Finished(std::chrono::seconds(20)));
  EXPECT_EQ(finishedLater.Take(), Loaded("mail\n"));
  stalledWriter.Close();  // the abandoned read ends, its result unseen
}

// A FIFO that never ends is read only up to the limit, CRs or not.
TEST_F(DroppedFileTest, AnEndlessStreamOfCrsIsRefusedAtTheLimit) {
  const fs::path fifo = folder_ / "endless";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // Non-blocking, so that the flood stops when told even with the FIFO full.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  std::atomic<bool> done = false;
  std::thread flood([writer, &done] {
    const std::string crs(64 * 1024, '\r');
    while (!done) {
      if (::write(writer, crs.data(), crs.size()) < 0) std::this_thread::yield();
    }
  });
  EXPECT_EQ(ReadDroppedFile(fifo), kTooLarge);
  done = true;
  flood.join();
  ::close(writer);
}

// The window on Windows is told, instead of looking in: by then the result
// is there to take, the reader's exception included.
TEST_F(DroppedFileTest, TheFinishingCallComesWhenTheResultIsThere) {
  const fs::path path = MakeFile("told.txt", "mail\r\n");
  const auto read = [](const fs::path& file) { return ReadDroppedFile(file); };
  const auto fail = [](const fs::path&) -> DroppedFile { throw std::runtime_error("failed"); };
  for (const bool failing : {false, true}) {
    std::promise<void> told;
    DroppedFileLoad load(path, failing ? DroppedFileLoad::Reader(fail) : read,
                         [&told] { told.set_value(); });
    ASSERT_EQ(told.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(load.Finished());
    if (failing) {
      EXPECT_THROW(load.Take(), std::runtime_error);
    } else {
      EXPECT_EQ(load.Take(), Loaded("mail\n"));
    }
  }
}

// Both windows hand a finished load over alike: the text to the box, a file
// past the limit to the error box, nothing for one that did not open, and an
// empty box where anything failed.
TEST(HandOver, PutsEachResultWhereItBelongs) {
  struct Case {
    const char* name;
    std::optional<DroppedFile> result;
    bool showFails;
    std::string shown;  // each text shown, after a '|'
    bool refused;
  };
  const Case cases[] = {
      {"loaded", Loaded("mail"), false, "|mail", false},
      {"cannot open", DroppedFile{Status::CannotOpen, {}}, false, "", false},
      {"too large", kTooLarge, false, "", true},
      {"the read failed", std::nullopt, false, "|", false},
      {"showing failed", Loaded("mail"), true, "|mail|", false},
  };
  for (const Case& c : cases) {
    std::string shown;
    bool refused = false;
    HandOver(
        c.result,
        [&](std::string_view text) {
          shown += "|" + std::string(text);
          if (c.showFails && !text.empty()) throw std::bad_alloc();
        },
        [&] { refused = true; });
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

TEST_F(DroppedFileTest, AnExceptionOfTheReaderReachesWhoTakesTheResult) {
  DroppedFileLoad load("any", [](const fs::path&) -> DroppedFile {
    throw std::runtime_error("read failed");
  });
  ASSERT_TRUE(load.Finished(std::chrono::seconds(20)));
  EXPECT_THROW(load.Take(), std::runtime_error);
}

TEST_F(DroppedFileTest, AFileWithoutReadPermissionGivesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const fs::path path = MakeFile("locked.txt", "secret");
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(ReadDroppedFile(path).status, Status::CannotOpen);
}

// /proc/self/mem opens as a regular file, and reading it from offset 0 fails
// (nothing is mapped there): the text read so far, none, is loaded.
TEST_F(DroppedFileTest, AReadErrorLoadsTheBytesReadBeforeIt) {
  const fs::path mem = "/proc/self/mem";
  if (!fs::is_regular_file(mem)) GTEST_SKIP() << "no /proc/self/mem here";
  EXPECT_EQ(ReadDroppedFile(mem), Loaded(""));
}

TEST_F(DroppedFileTest, LoadsAJapaneseNameInAFolderWithSpaces) {
  const fs::path path = MakeFile(fs::path(u8"受信 メール 2024") / u8"日本語 メール.txt", "\x82\xA0\r\n");
  EXPECT_EQ(ReadDroppedFile(path), Loaded("\x82\xA0\n"));
}

// A path cut to its first 254 bytes would name another file, or none.
TEST_F(DroppedFileTest, OpensTheWholeOfALongPath) {
  fs::path name;
  for (int i = 0; i < 4; ++i) name /= std::string(90, static_cast<char>('a' + i));
  name /= "mail.txt";
  const fs::path path = MakeFile(name, "whole path");
  ASSERT_GT(path.string().size(), 254u);
  EXPECT_EQ(ReadDroppedFile(path), Loaded("whole path"));
}

// Each load opens, reads and closes the file anew: the same file loads the
// same bytes a second time, and it is not left open.
TEST_F(DroppedFileTest, ASecondDropOfTheSameFileLoadsItAgain) {
  const fs::path path = MakeFile("again.txt", "first\r\nsecond");
  const DroppedFile first = ReadDroppedFile(path);
  const DroppedFile second = ReadDroppedFile(path);
  EXPECT_EQ(first, Loaded("first\nsecond"));
  EXPECT_EQ(second, first);

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "changed";
  EXPECT_EQ(ReadDroppedFile(path), Loaded("changed"));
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

// How GoogleTest shows a DroppedFile in a failure.
void PrintTo(const DroppedFile& file, std::ostream* out) { *out << Describe(file); }

}  // namespace kotonami
