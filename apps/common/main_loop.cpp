// main_loop.cpp: the programs' frame loop.
#include "apps/common/main_loop.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace morkel {

namespace {
// Steps the runtime one frame at a time until a signal, the runtime's quit, a frame or time limit,
// or the launcher ends the run. Each pass checks the limits, steps, lets the launcher look at the
// result and then sleeps when paced. Every way out of the loop leads through the same callback,
// shutdown and final log line.
std::atomic<bool> stopRequested{false};
void RequestStop(int) { stopRequested = true; }
}  // namespace

void InstallStopSignals() {
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
}

int RunMainLoop(Runtime& runtime, const LoopOptions& options, SessionLauncher* launcher) {
  using Clock = std::chrono::steady_clock;
  double fixedFrame = options.frameTime > 0 ? options.frameTime : 1.0 / 60.0;
  auto last = Clock::now();
  auto next = last;
  uint64_t frames = 0;
  int status = 0;
  double lastFrameTime = fixedFrame;
  while (!stopRequested && !runtime.QuitRequested()) {
    if (options.frames && frames >= options.frames) break;
    // The slack of 1e-9 keeps a sum of fractional frame times that lands a hair under the limit
    // from costing one more frame.
    if (options.seconds > 0 && runtime.GetClock().time + 1e-9 >= options.seconds) break;
    double frameTime = fixedFrame;
    if (options.measured && options.frameTime <= 0) {
      auto now = Clock::now();
      frameTime = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    runtime.Step(frameTime);
    lastFrameTime = frameTime;
    ++frames;
    if (launcher) {
      SessionLauncher::Status session = launcher->AfterFrame(runtime);
      if (session == SessionLauncher::Status::Done) break;
      if (session == SessionLauncher::Status::Failed) {
        status = launcher->ExitCode();
        break;
      }
    }
    if (options.paced) {
      // The deadline grows from the previous deadline, not from the wake-up, so late wake-ups do
      // not add up.
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fixedFrame));
      if (next < Clock::now()) next = Clock::now();  // never try to catch up after a stall
      std::this_thread::sleep_until(next);
    }
  }
  if (options.afterLastFrame) options.afterLastFrame(runtime, lastFrameTime);
  runtime.Shutdown();
  runtime.GetLog().Info("Stopped after " + std::to_string(frames) + " frames");
  return status;
}

}  // namespace morkel
