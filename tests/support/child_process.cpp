// child_process.cpp: starting, reading, ending and reaping the programs of end-to-end tests.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

// Runs a program with its output on a pipe and turns the bytes into lines that a test can wait for
// or search. All reading goes through ReadAvailable, which WaitForLine, Lines and Wait call from
// the test's own thread, so output moves only during those calls. The stored exit status marks the
// child as reaped, and after that no signal is sent to its pid.
extern char** environ;

namespace morkel::test {

namespace {
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A normal exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
  int fds[2];
  // Both pipe ends close on exec, but the copies made by dup2 do not carry that flag, so the child
  // keeps just its standard output and error. On failure pid_ stays -1 and Started is false.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);

  std::vector<std::string> argStorage{program};
  argStorage.insert(argStorage.end(), args.begin(), args.end());
  // The pointers are taken once the strings are all in place, since a growing vector could move
  // them. The list must end with a null pointer.
  std::vector<char*> argv;
  for (auto& arg : argStorage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStorage;
  for (char** entry = environ; *entry; ++entry) envStorage.emplace_back(*entry);
  envStorage.insert(envStorage.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (auto& entry : envStorage) envp.push_back(entry.data());
  envp.push_back(nullptr);

  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end open, reading would never reach the end of the output.
  close(fds[1]);
  output_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    Signal(SIGTERM);
    if (Wait(3) < 0) {
      Signal(SIGKILL);
      Wait(10);
    }
  }
  if (output_ >= 0) close(output_);
}

// True means bytes arrived. False means a timeout or the end of the output, and callers tell these
// apart by output_ being -1.
bool ChildProcess::ReadAvailable(int timeoutMilliseconds) {
  if (output_ < 0) return false;
  pollfd pfd{output_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMilliseconds) <= 0) return false;
  char buffer[4096];
  ssize_t count = read(output_, buffer, sizeof buffer);
  if (count <= 0) {
    close(output_);
    output_ = -1;
    // Text without a final newline still becomes the last line.
    if (!partial_.empty()) lines_.push_back(std::exchange(partial_, ""));
    return false;
  }
  partial_.append(buffer, static_cast<size_t>(count));
  // With "ab\ncd" in the buffer, "ab" becomes a line and "cd" waits for the next read.
  for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    lines_.push_back(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
  return true;
}

std::optional<std::string> ChildProcess::WaitForLine(std::string_view needle, double timeoutSeconds) {
  auto start = Clock::now();
  size_t checked = 0;
  for (;;) {
    for (; checked < lines_.size(); ++checked)
      if (lines_[checked].find(needle) != std::string::npos) return lines_[checked];
    double left = timeoutSeconds - SecondsSince(start);
    if (left <= 0) return std::nullopt;
    // Adding 1 rounds up: with 0.4 ms left, poll waits 1 ms instead of returning at once and
    // spinning.
    if (!ReadAvailable(static_cast<int>(left * 1000) + 1) && output_ < 0) {
      // The end of the output may have just added a last unfinished line, so the new lines are
      // searched once more.
      for (; checked < lines_.size(); ++checked)
        if (lines_[checked].find(needle) != std::string::npos) return lines_[checked];
      return std::nullopt;
    }
  }
}

const std::vector<std::string>& ChildProcess::Lines() {
  while (ReadAvailable(0)) {
  }
  return lines_;
}

bool ChildProcess::Printed(std::string_view needle) {
  for (const auto& line : Lines())
    if (line.find(needle) != std::string::npos) return true;
  return false;
}

int ChildProcess::Wait(double timeoutSeconds) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (status_) return *status_;
  if (pid_ <= 0) return -1;
  auto start = Clock::now();
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(status);
      // Collects what the child wrote just before it ended.
      Lines();
      return *status_;
    }
    if (SecondsSince(start) >= timeoutSeconds) return -1;
    ReadAvailable(20);  // keep the pipe drained so the child never blocks on a full pipe
  }
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/morkel-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern then holds the real folder name; on
  // failure the path stays empty.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload reports a failed removal without throwing from the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

}  // namespace morkel::test
