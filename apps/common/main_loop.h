// main_loop.h: the frame loop of the programs: simulated time as fast as it can (headless) or paced to
// the wall clock, until a frame or time limit, a stop signal, or the runtime's quit.
#pragma once

#include "apps/common/session_launcher.h"
#include "runtime/core/runtime.h"

#include <cstdint>
#include <functional>

namespace morkel {

struct LoopOptions {
  uint64_t frames = 0;     // 0: no limit
  double seconds = 0;      // 0: no limit (game time)
  double frameTime = 0;    // 0: 1/60 s, or the measured frame time when `measured`
  bool paced = false;      // sleep so that frames follow the wall clock
  bool measured = false;   // each frame lasts as long as the previous one really took (windowed play)
  // Runs once when the loop has ended, before the shutdown (with the frame time of the last frame).
  std::function<void(Runtime&, double frameTime)> afterLastFrame;
};

// Installs SIGINT and SIGTERM handlers that end the loop after the current frame.
void InstallStopSignals();

// Runs frames, letting `launcher` (when given) start and follow the command line's session; then runs
// the runtime's shutdown. Returns the program's exit status.
int RunMainLoop(Runtime& runtime, const LoopOptions& options, SessionLauncher* launcher);

}  // namespace morkel
