#include "RunCli.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace kotonami::cli_test {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
  return {fds[0], fds[1]};
}

// A pseudo-terminal as a pipe: what is written to the child's end is read
// from the other. Raw mode passes the bytes unchanged (no CR before LF).
Pipe MakeTerminal() {
  int controller, child;
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&controller, &child, nullptr, &raw, nullptr) != 0) Fail("openpty");
  fcntl(controller, F_SETFD, FD_CLOEXEC);
  fcntl(child, F_SETFD, FD_CLOEXEC);
  return {controller, child};
}

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's standard streams: ends of the pipes, or /dev/full for stdout
// or stderr, or no stderr at all.
class Spawner {
 public:
  Spawner(const Pipe& in, const Pipe& out, const Pipe& err, Stdout kind, Stdout errKind) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, in.read, STDIN_FILENO);
    if (kind == Stdout::DevFull) {
      posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, out.write, STDOUT_FILENO);
    }
    if (errKind == Stdout::DevFull) {
      posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/full", O_WRONLY, 0);
    } else if (errKind == Stdout::Closed) {
      posix_spawn_file_actions_addclose(&actions_, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, err.write, STDERR_FILENO);
    }
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }
  ~Spawner() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  Spawner(const Spawner&) = delete;
  Spawner& operator=(const Spawner&) = delete;

  pid_t Start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int error = posix_spawn(&pid, program.c_str(), &actions_, &attributes_,
                                  argv.data(), environ);
    if (error != 0) {
      errno = error;
      Fail("posix_spawn");
    }
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Reads what the child wrote to `fd`, if poll found anything; closes `fd` at
// its end.
void Drain(const pollfd& polled, int& fd, std::string& bytes) {
  if (polled.revents == 0) return;
  std::array<char, 64 * 1024> chunk;
  const ssize_t n = read(fd, chunk.data(), chunk.size());
  if (n > 0) {
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    Close(fd);
  }
}

// Feeds `input` to `in` and drains `out` and `err` at the same time, so a
// child that writes much before it has read all never blocks for good.
void Exchange(int& in, std::string_view input, int& out, std::string& outBytes,
              int& err, std::string& errBytes) {
  if (input.empty()) Close(in);
  if (in >= 0) fcntl(in, F_SETFL, O_NONBLOCK);
  while (in >= 0 || out >= 0 || err >= 0) {
    std::array<pollfd, 3> fds{{{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (fds[0].revents != 0) {
      const ssize_t n = write(in, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // EPIPE: the child stopped reading (it refused its arguments).
      if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) Close(in);
    }
    Drain(fds[1], out, outBytes);
    Drain(fds[2], err, errBytes);
  }
}

// The child starts on the test's own memory (posix_spawn shares it until
// exec), and the kernel counts the peak of that memory as the child's. The
// test's peak is set back to what it holds now, its freed memory given back
// first, so that an earlier test's large buffers do not show in this
// child's figure.
void ResetPeakMemory() {
  malloc_trim(0);
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t written = write(fd, "5", 1);
  (void)written;  // without it, the figure is only too high
  close(fd);
}

// Runs `program` with standard input from `inputFd` when it is given, else
// from a pipe fed with `input`.
Outcome Run(const std::string& program, const std::vector<std::string>& args,
            std::string_view input, int inputFd, Stdout kind, Stdout errKind = Stdout::Captured) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  Pipe in = inputFd >= 0 ? Pipe{inputFd, -1} : MakePipe();
  Pipe out = kind == Stdout::Terminal ? MakeTerminal() : MakePipe();
  Pipe err = MakePipe();
  pid_t pid;
  ResetPeakMemory();
  {
    Spawner spawner(in, out, err, kind, errKind);
    pid = spawner.Start(program, args);
  }
  if (inputFd < 0) Close(in.read);
  Close(out.write);
  Close(err.write);
  if (kind == Stdout::ClosedPipe || kind == Stdout::DevFull) Close(out.read);
  if (errKind != Stdout::Captured) Close(err.read);

  Outcome run;
  Exchange(in.write, input, out.read, run.out, err.read, run.err);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail("wait4");
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakRssKib = usage.ru_maxrss;
  return run;
}

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string_view input, Stdout kind) {
  return Run(program, args, input, -1, kind);
}

Outcome RunCli(const std::vector<std::string>& args, std::string_view input, Stdout out) {
  return RunProgram(KOTONAMI_CLI_PATH, args, input, out);
}

Outcome RunCliWithStderr(const std::vector<std::string>& args, std::string_view input, Stdout err) {
  return Run(KOTONAMI_CLI_PATH, args, input, -1, Stdout::Captured, err);
}

Outcome RunCliOnFd(const std::vector<std::string>& args, int fd) {
  return Run(KOTONAMI_CLI_PATH, args, {}, fd, Stdout::Captured);
}

}  // namespace kotonami::cli_test
