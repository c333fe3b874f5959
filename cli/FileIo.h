// The filter's dealings with the system: reading its input whole, checked
// output, and the process set-up around them. Everything that differs from
// one system to another sits behind this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kotonami::cli {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// The input's text: its bytes up to and including its first NUL, or all of
// them (see TextEnd). What follows a NUL is read (the input is consumed whole, as any
// filter does) but not kept, since the text ends there. The bytes live in
// pages of their own: a regular file is mapped from where its offset
// stands, anything else is read into pages that grow without being copied.
// A mapped file is kept whole, NUL or not: mapping reads nothing, and the
// restore ends the text at its first NUL itself.
// Move-only; the pages are released with the Input.
class Input {
 public:
  Input() = default;
  Input(Input&& other) noexcept;
  Input& operator=(Input&& other) noexcept;
  ~Input();

  std::string_view bytes() const { return {pages_ + start_, length_}; }
  int error = 0;         // errno of the failed open or read; 0 when all was read
  bool tooLong = false;  // the input passed the limit; nothing is kept

 private:
  friend class InputPages;
  // Gives the pages back to the system, each system its own way.
  static void ReleasePages(char* pages, std::size_t length);

  char* pages_ = nullptr;
  std::size_t pagesLength_ = 0;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
};

// Where the text of an input ends: the restore stops at the first NUL, the
// repair keeps NUL bytes as text.
enum class TextEnd { FirstNul, InputEnd };

// Reads the named file whole, "-" standard input from where it stands, and
// leaves standard input's offset at the end of what was read, as cat does.
// An input of more than `maxInput` bytes is refused (tooLong) once that
// many bytes are passed. With TextEnd::InputEnd the bytes after a NUL are
// kept too. Throws std::bad_alloc when memory runs out.
Input ReadInput(const std::string& file, std::uint64_t maxInput,
                TextEnd end = TextEnd::FirstNul);

// The program's arguments as UTF-8 (or as the system passed them, where its
// file names are bytes), the program's name first.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Sets the process up for the filter: a closed pipe on the output shows as
// a failed write instead of ending the process, and a mapped input file
// that shrinks while it is read ends the process with `shrunkMessage` on
// standard error and `shrunkExitCode`. `shrunkMessage` must outlive the
// process (a string literal).
void PrepareProcess(const char* shrunkMessage, int shrunkExitCode);

// Whether `fd` is a terminal, where a person reads the output.
bool IsTerminal(int fd);

// Writes all of `bytes` to `fd`; returns 0, or errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Opens the named file for writing, made if missing (with the mode that
// the umask leaves of 0666) and emptied if not; returns its descriptor, or
// -1 with `error` set to errno.
int OpenForWriting(const std::string& file, int& error);

// Closes `fd`, which reports a write the system had deferred; returns 0 or errno.
int CloseOutput(int fd);

}  // namespace kotonami::cli
