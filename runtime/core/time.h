// time.h: the clocks of the runtime being stepped. Game time accumulates in double; inside a fixed
// step (and in physics callbacks) Now() is the fixed time and DeltaTime() the fixed step.
#pragma once

#include <cstdint>

namespace morkel {

struct Clock {
  double time = 0;              // game time at the start of this frame
  double deltaTime = 0;         // duration of this frame
  double fixedTime = 0;         // time of the latest fixed step
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;  // a longer frame is simulated as this long
  double sceneLoadTime = 0;     // game time when the active scene finished loading
  double realtimeSinceStartup = 0;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
};

// Static access to the clock of the current runtime.
class Time {
 public:
  static double Now();                 // "time": seconds of game time
  static double DeltaTime();
  static double FixedTime();
  static double FixedDeltaTime();
  static double TimeSinceLevelLoad();
  static double RealtimeSinceStartup();
  static uint64_t FrameCount();
  static bool InFixedStep();
};

}  // namespace morkel
