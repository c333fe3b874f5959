#include "RunCli.h"

#include <fcntl.h>
#include <poll.h>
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

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child's standard streams: ends of the pipes, or /dev/full for stdout.
class Spawner {
 public:
  Spawner(const Pipe& in, const Pipe& out, const Pipe& err, Stdout kind) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, in.read, STDIN_FILENO);
    if (kind == Stdout::DevFull) {
      posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, out.write, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions_, err.write, STDERR_FILENO);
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

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string_view input, Stdout kind) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  pid_t pid;
  {
    Spawner spawner(in, out, err, kind);
    pid = spawner.Start(program, args);
  }
  Close(in.read);
  Close(out.write);
  Close(err.write);
  if (kind != Stdout::Captured) Close(out.read);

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

Outcome RunCli(const std::vector<std::string>& args, std::string_view input, Stdout out) {
  return RunProgram(KOTONAMI_CLI_PATH, args, input, out);
}

}  // namespace kotonami::cli_test
