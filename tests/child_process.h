// A program the test starts and talks to through its stdin and stdout (a
// helper built beside the test binary, or a tool such as dbus-daemon), and
// the event loop turned while the test waits on something outside.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lumbra {

// A program built beside the test binary.
inline std::string BuiltProgram(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Runs the event loop until `done` says so or `limit` has passed; true when done.
inline bool TurnEventLoopUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(nullptr, 0, 1);  // a turn of the loop, not a wait for any timer
  }
}

class ChildProcess {
 public:
  // Starts `argv` (a path, or a name looked up in PATH) with this process's
  // environment; its stderr is the test's.
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int r = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (r != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + argv[0]);
    }
  }
  ~ChildProcess() {
    closeInput();
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  void writeLine(const std::string& line) {
    const std::string bytes = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(input_, bytes.data(), bytes.size());
  }
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // The next line it prints, waiting at most `limit` while the event loop
  // turns; nullopt when none came (or it ended).
  std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::optional<std::string> line;
    TurnEventLoopUntil(
        [&] {
          if (takeLine(line)) return true;
          pollfd p{output_, POLLIN, 0};
          if (poll(&p, 1, 0) <= 0) return false;
          char chunk[256];
          const ssize_t n = ::read(output_, chunk, sizeof chunk);
          if (n <= 0) return true;  // it ended
          buffer_.append(chunk, static_cast<std::size_t>(n));
          return takeLine(line);
        },
        limit);
    return line;
  }

  void kill(int signo) {
    if (pid_ > 0) ::kill(pid_, signo);
  }
  // Waits for its end; the wait status.
  int wait() {
    int status = 0;
    if (pid_ > 0) {
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status;
  }

 private:
  bool takeLine(std::optional<std::string>& line) {
    const std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) return false;
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

}  // namespace lumbra
