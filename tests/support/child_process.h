// child_process.h: programs started by end-to-end tests. Each child's standard output and error share
// one pipe that the test reads line by line; a child still running when its guard goes away is ended
// (SIGTERM, then SIGKILL) and reaped, also when the test fails.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel::test {

class ChildProcess {
 public:
  // Starts `program` with `args`; `environment` entries ("NAME=value") are added to this process's.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Reads output until a line contains `needle`; that line, or nothing after `timeoutSeconds`.
  std::optional<std::string> WaitForLine(std::string_view needle, double timeoutSeconds);
  // Every line read so far, and whether any contains `needle` (reading what is waiting first).
  const std::vector<std::string>& Lines();
  bool Printed(std::string_view needle);
  // Waits for the child to end: its exit status (128 + signal when killed), or -1 after the timeout.
  int Wait(double timeoutSeconds);
  void Signal(int signal);

 private:
  bool ReadAvailable(int timeoutMilliseconds);

  pid_t pid_ = -1;
  int output_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the guard goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace morkel::test
