// time.cpp: static access to the clocks of the current runtime.
#include "runtime/core/time.h"

#include "runtime/core/runtime.h"

namespace morkel {

namespace {
// Answers each query from the clock of the runtime that is current at the call and keeps no state
// of its own. Now and DeltaTime pick the fixed or the frame value by inFixedStep.
const Clock& Current() { return Runtime::Current().GetClock(); }
}  // namespace

double Time::Now() {
  const Clock& clock = Current();
  return clock.inFixedStep ? clock.fixedTime : clock.time;
}
double Time::DeltaTime() {
  const Clock& clock = Current();
  return clock.inFixedStep ? clock.fixedDeltaTime : clock.deltaTime;
}
double Time::FixedTime() { return Current().fixedTime; }
double Time::FixedDeltaTime() { return Current().fixedDeltaTime; }
// Uses frame time even inside a fixed step, where Now() returns fixedTime.
double Time::TimeSinceLevelLoad() { return Current().time - Current().sceneLoadTime; }
double Time::RealtimeSinceStartup() { return Current().realtimeSinceStartup; }
uint64_t Time::FrameCount() { return Current().frameCount; }
bool Time::InFixedStep() { return Current().inFixedStep; }

}  // namespace morkel
