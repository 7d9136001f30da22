// day_night_cycle_test.cpp: the two ways a day advances and where each wraps, a frozen clock that
// still shows a time written from outside, the sun's turn, and contents that lack a part.
#include "game/environment/day_night_cycle.h"

#include "runtime/render/render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morkel {
namespace {

// Drives a DayNightCycle by hand-made frames and checks the time of day, the colours and the sun's
// pitch that come out of it. The fixture wires one cycle to a light and three two-colour ramps,
// then each test sets the fields it needs before its first step, because that step is where the
// cycle takes its starting values. The stepping loops stop at a frame or clock limit, so a cycle
// that stands still fails an expectation instead of hanging. Tests that compare several set-ups
// build a new runtime for each.
class DayNightCycleTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.1;

  void SetUp() override {
    GameObject& sunObject = runtime_.CreateGameObject("Sun");
    sun_ = &sunObject.AddComponent<Light>();
    GameObject& object = runtime_.CreateGameObject("Cycle");
    cycle_ = &object.AddComponent<DayNightCycle>();
    cycle_->DirectionLight = sun_;
    // Black to white makes each sky channel equal to the time of day, so a sampled 0.25 shows
    // directly that the ramp was read a quarter of the way.
    cycle_->SkyColors.colors = {Color(0, 0, 0, 1), Color(1, 1, 1, 1)};
    cycle_->AmbientColor.colors = {Color(0, 0, 1, 1), Color(1, 0, 0, 1)};
    cycle_->LightColor.colors = {Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  }

  void StepSeconds(double seconds) {
    // The quotient is rounded because 0.3 / 0.1 comes out just below 3 in floating point, and
    // truncating it would lose a frame.
    for (int i = 0, frames = static_cast<int>(std::lround(seconds / kFrame)); i < frames; ++i) runtime_.Step(kFrame);
  }
  RenderSettings& Settings() { return runtime_.Service<RenderSettings>(); }

  Runtime runtime_{{.name = "cycle", .echoLog = false}};
  RuntimeScope scope_{runtime_};
  Light* sun_ = nullptr;
  DayNightCycle* cycle_ = nullptr;
};

TEST_F(DayNightCycleTest, AContinuousDayReachesHalfWayAtHalfItsLengthAndWrapsTheFrameAfterPassingOne) {
  cycle_->FadeOnTime = false;
  cycle_->TimePerDay = 600;
  StepSeconds(300);
  EXPECT_NEAR(cycle_->Timer, 0.5f, 1e-3f);
  int frames = 0;
  // The timer is let run past 1 before it wraps. The second half needs about 3000 frames, so 4000
  // is only a stop for a day that never ends.
  while (cycle_->Timer <= 1 && frames < 4000) {
    runtime_.Step(kFrame);
    ++frames;
  }
  ASSERT_GT(cycle_->Timer, 1.0f);
  EXPECT_NEAR(frames * kFrame, 300, 0.3);
  // Wrapping takes a frame of its own: this one sets 0 and adds nothing, and the next one adds the
  // first 0.1 / 600.
  runtime_.Step(kFrame);
  EXPECT_EQ(cycle_->Timer, 0.0f) << "a new day";
  runtime_.Step(kFrame);
  EXPECT_NEAR(cycle_->Timer, kFrame / 600, 1e-6);
}

TEST_F(DayNightCycleTest, ASteppedDayMovesItsTargetByOneStepEveryThirtySecondsAndWrapsAtTheTwentiethStep) {
  cycle_->TimePerDay = 600;
  // 600 seconds over 20 steps gives a step of 0.05 every 30 seconds. FadeOnTime is left at its
  // default, which is the stepped day.
  cycle_->MaxFade = 20;
  runtime_.Step(kFrame);  // the start
  double start = runtime_.GetClock().time;
  int steps = 0;
  float last = cycle_->fade;
  while (runtime_.GetClock().time - start < 700) {
    float before = cycle_->Timer;
    runtime_.Step(kFrame);
    // An unchanged target means no step fell in this frame, so the timer may only creep up toward
    // it.
    if (cycle_->fade == last) {
      EXPECT_LE(cycle_->Timer, cycle_->fade + 1e-6f);
      EXPECT_GE(cycle_->Timer, before) << "eases toward the target";
      continue;
    }
    ++steps;
    last = cycle_->fade;
    // The twentieth step puts the target at 0 and not at 1.0, so it is counted but must leave
    // before the multiple of 0.05 is checked.
    if (cycle_->fade == 0) break;
    EXPECT_FLOAT_EQ(cycle_->fade, steps * 0.05f);
    // With the timer at 0 and the target just moved to 0.05, this frame brings the timer to 0.005.
    EXPECT_NEAR(cycle_->Timer, before + (cycle_->fade - before) / 10, 1e-6f) << "a tenth of the gap a frame";
  }
  EXPECT_EQ(steps, 20) << "the day begins again at the twentieth step";
  EXPECT_EQ(cycle_->Timer, 0.0f);
  // Each of the 20 steps may land up to one frame late, which adds up to 2 seconds.
  EXPECT_NEAR(runtime_.GetClock().time - start, 600, 20 * kFrame + 1e-6);
}

TEST_F(DayNightCycleTest, ASteppedDayStartedPartWayEndsAtTheStepThatTakesItsTargetToOne) {
  struct Case {
    float start;
    int steps;
  };
  // From 0.5, ten steps of 0.05 reach 1. From 0.125, seventeen reach 0.975 and the eighteenth
  // passes 1. From 0.95 a single step is enough.
  for (Case c : {Case{0.5f, 10}, Case{0.125f, 18}, Case{0.95f, 1}}) {
    Runtime runtime({.name = "case", .echoLog = false});
    RuntimeScope scope(runtime);
    auto& cycle = runtime.CreateGameObject("Cycle").AddComponent<DayNightCycle>();
    cycle.TimePerDay = 20;  // a step a second
    cycle.Timer = c.start;
    runtime.Step(kFrame);
    EXPECT_EQ(cycle.fade, c.start) << "the target starts at the time of day";
    int steps = 0;
    for (int frame = 0; frame < 400 && cycle.fade != 0; ++frame) {
      float before = cycle.fade;
      runtime.Step(kFrame);
      steps += cycle.fade != before ? 1 : 0;
    }
    EXPECT_EQ(steps, c.steps) << c.start;
    EXPECT_EQ(cycle.Timer, 0.0f) << c.start;
  }
}

TEST_F(DayNightCycleTest, AFrozenClockKeepsItsTimeButTheSkyLightAndSunFollowAWrittenTime) {
  cycle_->Freeze = true;
  cycle_->LightRotation = true;
  cycle_->FadeOnTime = false;
  cycle_->Timer = 0.2f;
  StepSeconds(5);
  EXPECT_EQ(cycle_->Timer, 0.2f);
  cycle_->Timer = 0.25f;
  runtime_.Step(kFrame);
  EXPECT_EQ(cycle_->Timer, 0.25f);
  Color sky = cycle_->SkyColors.Sample(0.25f);
  EXPECT_NEAR(sky.r, 0.25f, 0.02f) << "the ramp read a quarter of the way";
  // Exact equality holds because the cycle samples the same ramp at the same time as the test
  // does.
  EXPECT_EQ(Settings().skyTint, sky);
  EXPECT_EQ(Settings().fogColor, sky);
  EXPECT_EQ(Settings().ambientLight, cycle_->AmbientColor.Sample(0.25f));
  EXPECT_EQ(sun_->GetColor(), cycle_->LightColor.Sample(0.25f));
  // A quarter of the day pitches the sun 90 degrees: straight down at noon.
  EXPECT_NEAR(sun_->GetTransform().EulerAngles().x, 90, 1e-3);
  Vec3 down = sun_->Direction();
  EXPECT_NEAR(down.y, -1, 1e-5);
  // 0.75 of a turn is 270 degrees, which points the light straight up.
  cycle_->Timer = 0.75f;
  runtime_.Step(kFrame);
  EXPECT_NEAR(sun_->Direction().y, 1, 1e-5) << "at midnight it is under the ground";
}

// What content may lack: each lack stops only its own part, and nothing turns into NaN.
TEST_F(DayNightCycleTest, AZeroLengthOrStepCountAndMissingRampsOrSunRunWithoutNaN) {
  struct Case {
    const char* what;
    bool stepped;
    float timePerDay, maxFade;
    bool ramps, sun;
  };
  const Case cases[] = {
      {"continuous, TimePerDay 0", false, 0, 20, true, true},
      {"stepped, TimePerDay 0", true, 0, 20, true, true},
      {"stepped, MaxFade 0", true, 600, 0, true, true},
      {"continuous, no ramps", false, 2, 20, false, true},
      {"stepped, no ramps, no sun", true, 2, 20, false, false},
  };
  for (const Case& c : cases) {
    Runtime runtime({.name = "case", .echoLog = false});
    RuntimeScope scope(runtime);
    RenderSettings& settings = runtime.Service<RenderSettings>();
    // Taken before the cycle exists, so that a later difference can only come from the cycle
    // writing the tint.
    const Color before = settings.skyTint;
    GameObject& sunObject = runtime.CreateGameObject("Sun");
    Light& sun = sunObject.AddComponent<Light>();
    const Color sunBefore = sun.GetColor();
    auto& cycle = runtime.CreateGameObject("Cycle").AddComponent<DayNightCycle>();
    cycle.FadeOnTime = c.stepped;
    cycle.TimePerDay = c.timePerDay;
    cycle.MaxFade = c.maxFade;
    cycle.LightRotation = true;
    cycle.Timer = 0.3f;
    if (c.sun) cycle.DirectionLight = &sun;
    // A single white key gives white at any time. The comparisons below need the starting tint and
    // light colour to be something other than white.
    if (c.ramps) cycle.SkyColors.colors = cycle.LightColor.colors = cycle.AmbientColor.colors = {Color(1, 1, 1, 1)};
    // Five seconds is more than two whole days at TimePerDay 2, so the continuous case without
    // ramps also passes through its wrap.
    for (int i = 0; i < 50; ++i) runtime.Step(0.1);
    EXPECT_TRUE(std::isfinite(cycle.Timer) && std::isfinite(cycle.fade)) << c.what;
    // A zero day length stops both modes, while a zero step count matters only to the stepped one.
    bool advances = c.timePerDay > 0 && (!c.stepped || c.maxFade > 0);
    if (!advances) {
      EXPECT_EQ(cycle.Timer, 0.3f) << c.what << ": no advance";
    }
    EXPECT_EQ(settings.skyTint == before, !c.ramps) << c.what;
    Vec3 euler = sun.GetTransform().EulerAngles();
    EXPECT_TRUE(std::isfinite(euler.x)) << c.what;
    EXPECT_EQ(sun.GetColor() == sunBefore, !c.ramps || !c.sun) << c.what;
  }
}

TEST_F(DayNightCycleTest, AStartTimeGivenToTheRuntimeReplacesTheScenesTimer) {
  runtime_.Service<StartTimeOfDay>().timer = 0.8f;
  cycle_->Timer = 0.1f;
  // Frozen, so that the step which takes the start time adds nothing to it and the values can be
  // compared exactly.
  cycle_->Freeze = true;
  runtime_.Step(kFrame);
  EXPECT_EQ(cycle_->Timer, 0.8f);
  EXPECT_EQ(cycle_->fade, 0.8f);
}

}  // namespace
}  // namespace morkel
