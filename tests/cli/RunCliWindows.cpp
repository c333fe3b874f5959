// RunCli on Windows: the child started with CreateProcessW, its standard
// streams on pipes that threads of the test feed and drain.
#include <windows.h>

#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "RunCli.h"
#include "WideText.h"

namespace kotonami::cli_test {
namespace {

// GetLastError is read on entry, so call this straight after the failed call, before another one
// can replace the error.
[[noreturn]] void Fail(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// Owns a handle and closes it on every path out.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    return *this;
  }
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  // Nulling the handle lets Run close an end early and the destructor run later without closing it
  // twice.
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose `childEnd` the child inherits.
struct Pipe {
  Handle read;
  Handle write;
};

// Both ends are created inheritable, then the test's end is taken back. A child that inherited the
// writing end of its own standard input would never see end of file there.
Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read, write;
  if (!CreatePipe(&read, &write, &inherit, 0)) Fail("CreatePipe");
  // Only the child's end is inherited.
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
  return {Handle(read), Handle(write)};
}

// One argument as the child's CommandLineToArgvW reads it back: in quotes,
// with the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: a\"b has one there, so 2 * 1 + 1 = 3 are
    // written, then the quote. Before another character they stay as counted.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = Quoted(windows::Widen(program));
  for (const std::string& arg : args) line += L" " + Quoted(windows::Widen(arg));
  return line;
}

void Drain(HANDLE from, std::string& bytes) {
  char chunk[64 * 1024];
  // Ends when ReadFile fails, which on a pipe happens once every writing end is closed, the test's
  // own copy included.
  DWORD got;
  while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
}

void Feed(HANDLE to, std::string_view input) {
  while (!input.empty()) {
    DWORD wrote;
    // Pieces of at most 1 MiB keep the count within a DWORD.
    const auto count = static_cast<DWORD>(std::min<std::size_t>(input.size(), 1 << 20));
    if (!WriteFile(to, input.data(), count, &wrote, nullptr)) return;  // the child stopped reading
    input.remove_prefix(wrote);
  }
}

// `in` is null when `stdinHandle` is the caller's file; then nothing is fed.
Outcome Run(const std::string& program, const std::vector<std::string>& args, HANDLE stdinHandle,
            Pipe* in, std::string_view input, Stdout kind) {
  if (kind == Stdout::DevFull || kind == Stdout::Terminal) {
    throw std::logic_error("no such standard output on Windows");
  }
  Pipe out = MakePipe(false);
  Pipe err = MakePipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = stdinHandle;
  startup.hStdOutput = out.write.get();
  startup.hStdError = err.write.get();
  if (kind == Stdout::ClosedPipe) out.read.Close();

  // CreateProcessW may write to its command line, so it gets a buffer of its own. With no
  // application name given, it takes the program from the first quoted word.
  std::wstring line = CommandLine(program, args);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    Fail("CreateProcessW");
  }
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  out.write.Close();
  err.write.Close();

  Outcome run;
  std::thread feeder;
  if (in != nullptr) {
    // With the test's copy gone, Feed's write fails once the child stops reading, instead of
    // blocking on a full pipe.
    in->read.Close();
    feeder = std::thread([&] {
      Feed(in->write.get(), input);
      // This is the child's end of file.
      in->write.Close();
    });
  }
  // Both outputs are drained at once, since a child blocked on one full pipe would never finish
  // the other. Waiting for the process comes after, for the same reason.
  std::thread errors([&] { Drain(err.read.get(), run.err); });
  if (kind == Stdout::Captured) Drain(out.read.get(), run.out);
  errors.join();
  if (feeder.joinable()) feeder.join();

  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  // A crash code turns negative: 0xC0000005 becomes -1073741819.
  run.exitCode = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) {
    run.peakRssKib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  return run;
}

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input, Stdout kind) {
  // Outlives the feeder thread, which Run joins before it returns.
  Pipe in = MakePipe(true);
  return Run(program, args, in.read.get(), &in, input, kind);
}

Outcome RunCli(const std::vector<std::string>& args, std::string_view input, Stdout out) {
  return RunProgram(KOTONAMI_CLI_PATH, args, input, out);
}

Outcome RunCliOnFd(const std::vector<std::string>& args, int fd) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // The handle stays the caller's: it is not closed here, and remains inheritable afterwards.
  SetHandleInformation(file, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return Run(KOTONAMI_CLI_PATH, args, file, nullptr, {}, Stdout::Captured);
}

}  // namespace kotonami::cli_test
