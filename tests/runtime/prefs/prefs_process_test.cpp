// prefs_process_test.cpp: the store across real processes: what one program commits another
// reads, and a program killed in the middle of its frames leaves every reported frame, whole.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/prefs/prefs.h"
#include "tests/runtime/prefs/prefs_frames.h"
#include "tests/runtime/prefs/prefs_test_util.h"

extern char** environ;

namespace morkel::prefs_test {
namespace {

// The writer program with its standard output on a pipe. It is killed and reaped when the guard
// goes, so a failing test never leaves it running.
class WriterProcess {
 public:
  WriterProcess(const std::string& path, int lastFrame) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::string program = MORKEL_PREFS_WRITER;
    std::string last = std::to_string(lastFrame);
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), last.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
  ~WriterProcess() {
    Kill();
    if (output_ >= 0) close(output_);
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Reads "committed N" lines until one reports at least `frame`; the last N read, or -1 when the
  // output ended first.
  int WaitForCommitted(int frame) {
    while (last_ < frame) {
      size_t end = pending_.find('\n');
      if (end == std::string::npos) {
        char buffer[4096];
        ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) return -1;
        pending_.append(buffer, static_cast<size_t>(got));
        continue;
      }
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      EXPECT_EQ(line.rfind("committed ", 0), 0u) << line;
      last_ = std::atoi(line.c_str() + 10);
    }
    return last_;
  }

  // Waits for a normal exit; its status, or -1.
  int Wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  int last_ = 0;
};

using PreferenceProcessTest = PrefsTest;

// The store must hold frames 1..frame whole and nothing of a later frame.
void ExpectWholeFrames(const PreferenceStore& store, int frame) {
  ASSERT_EQ(store.GetInt("frame"), frame);
  for (int n = 1; n <= frame + 1; ++n) {
    for (int index = 0; index < kKeysPerFrame; ++index) {
      if (n <= frame)
        ASSERT_EQ(store.GetString(FrameKey(n, index), "missing"), FrameValue(n, index)) << FrameKey(n, index);
      else
        ASSERT_FALSE(store.HasKey(FrameKey(n, index))) << FrameKey(n, index);
    }
    ASSERT_EQ(store.HasKey(MarkerKey(n)), n == frame) << MarkerKey(n);
  }
  EXPECT_EQ(store.GetFloat(MarkerKey(frame)), MarkerValue(frame));
}

TEST_F(PreferenceProcessTest, AnotherProcessReadsWhatOneCommitted) {
  std::string path = PathIn("saves/prefs.sqlite3");
  WriterProcess writer(path, 30);
  ASSERT_TRUE(writer.Started());
  EXPECT_EQ(writer.WaitForCommitted(30), 30);
  ASSERT_EQ(writer.Wait(), 0);
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  ExpectWholeFrames(*store, 30);
  EXPECT_EQ(store->GetString("tail"), "written at exit");
  EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(PreferenceProcessTest, KilledWriterLeavesEveryReportedFrameWhole) {
  std::string path = PathIn("prefs.sqlite3");
  int reported = 0;
  {
    WriterProcess writer(path, 0);
    ASSERT_TRUE(writer.Started());
    reported = writer.WaitForCommitted(200);
    ASSERT_GE(reported, 200);
    writer.Kill();  // mid-stream: the writer never stops on its own
  }
  int frame = 0;
  {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ErrorCount(), 0u);
    EXPECT_FALSE(log_.Contains("damaged"));
    frame = store->GetInt("frame");
    EXPECT_GE(frame, reported);
    ExpectWholeFrames(*store, frame);
  }
  // A new process carries on from there, and its frames land whole too.
  WriterProcess resumed(path, frame + 20);
  ASSERT_TRUE(resumed.Started());
  EXPECT_EQ(resumed.WaitForCommitted(frame + 20), frame + 20);
  ASSERT_EQ(resumed.Wait(), 0);
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log_);
  ASSERT_NE(store, nullptr);
  ExpectWholeFrames(*store, frame + 20);
  EXPECT_EQ(ErrorCount(), 0u);
}

}  // namespace
}  // namespace morkel::prefs_test
