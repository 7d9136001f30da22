// schedule_test.cpp: routines and invocations at a fixed frame time.
#include "runtime/core/core.h"
#include "runtime/core/scheduler.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Keeps a record of when its methods run: invocations note the time in seconds, routines the frame
// number. The tests compare these records instead of watching the scheduler.
class Timed : public Component {
  MORKEL_COMPONENT(Timed, Component)
 public:
  void Tick() { ticks.push_back(Time::Now()); }
  void Once() { once.push_back(Time::Now()); }

  // Passes through each kind of wait in turn. Started in frame 1, it resumes in frame 2. Then 0.1
  // s at 0.02 s a frame is five frames, giving frame 7. The end of that frame still counts as 7,
  // and the fixed step falls in frame 8.
  Routine Waits() {
    events.push_back("start " + std::to_string(Time::FrameCount()));
    co_await NextFrame{};
    events.push_back("next frame " + std::to_string(Time::FrameCount()));
    co_await WaitForSeconds(0.1);
    events.push_back("0.1 s later " + std::to_string(Time::FrameCount()));
    co_await WaitForEndOfFrame{};
    events.push_back("end of frame " + std::to_string(Time::FrameCount()));
    co_await WaitForFixedUpdate{};
    events.push_back("fixed step " + std::to_string(Time::FrameCount()));
    // Awaiting another routine holds this one until the inner one has finished. It then goes on in
    // the same frame, so both events carry the number 9.
    co_await Inner();
    events.push_back("after inner " + std::to_string(Time::FrameCount()));
  }
  Routine Inner() {
    co_await NextFrame{};
    events.push_back("inner " + std::to_string(Time::FrameCount()));
  }
  Routine Forever() {
    for (;;) {
      // Counting before the wait means that StartRoutine itself already adds one, as a routine
      // runs up to its first wait at once.
      ++loops;
      co_await NextFrame{};
    }
  }
  Routine Fails() {
    // The wait moves the throw out of StartRoutine and into a later frame, where it is the
    // scheduler that resumes the routine and has to catch it.
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  }

  std::vector<double> ticks, once;
  std::vector<std::string> events;
  int loops = 0;
};
// Invoke looks methods up by name just as messages do, so the invoked methods need entries here.
MORKEL_REGISTER_COMPONENT(Timed, Receive("Tick", &Timed::Tick), Receive("Once", &Timed::Once));

class ScheduleTest : public ::testing::Test {
 protected:
  void Frames(int count) {
    for (int i = 0; i < count; ++i) runtime.Step(0.02);
  }
  Runtime runtime{{.name = "s", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
  // Must stay below the runtime and its scope, since its initialiser already creates an object in
  // them.
  Timed& timed = runtime.CreateGameObject("Timer").AddComponent<Timed>();
};

TEST_F(ScheduleTest, RoutinesResumeAfterEachKindOfWait) {
  runtime.Step(0.02);  // frame 1
  timed.StartRoutine(timed.Waits());
  Frames(12);
  EXPECT_EQ(timed.events, (std::vector<std::string>{"start 1", "next frame 2", "0.1 s later 7", "end of frame 7",
                                                     "fixed step 8", "inner 9", "after inner 9"}));
}

TEST_F(ScheduleTest, RoutinesStopWithTheirComponentOrObjectButNotWhenDisabled) {
  timed.StartRoutine(timed.Forever());
  Frames(3);
  // One pass at the start and one in each of three frames.
  EXPECT_EQ(timed.loops, 4);
  timed.SetEnabled(false);
  Frames(2);
  EXPECT_EQ(timed.loops, 6) << "disabling a component does not stop its routines";
  timed.GetGameObject().SetActive(false);
  Frames(2);
  EXPECT_EQ(timed.loops, 6) << "deactivating the object does";
  timed.GetGameObject().SetActive(true);
  timed.SetEnabled(true);
  RoutineId id = timed.StartRoutine(timed.Forever());
  Frames(1);
  timed.StopRoutine(id);
  Frames(2);
  // Six passes from before, one from the new start and one from the single frame before the stop.
  // The first routine does not come back when the object is activated again, or the count would be
  // higher.
  EXPECT_EQ(timed.loops, 8);
}

TEST_F(ScheduleTest, AFailingRoutineIsLoggedAndEnds) {
  timed.StartRoutine(timed.Fails());
  Frames(3);
  EXPECT_TRUE(runtime.GetLog().Contains("Exception in Timed.routine on 'Timer': routine broke"));
  // The failed routine is also removed from the scheduler, so it is not resumed in the frames that
  // follow.
  EXPECT_EQ(runtime.GetScheduler().RoutineCount(), 0u);
}

TEST_F(ScheduleTest, InvocationsFireOnTimeAndRepeatUntilCancelled) {
  // The first number is the delay before the first call, the second the time between calls. With
  // both at 1.0, the 3.5 s below contain calls at 1, 2 and 3 s.
  timed.InvokeRepeating("Tick", 1.0, 1.0);
  timed.Invoke("Once", 0.5);
  EXPECT_TRUE(timed.IsInvoking("Tick"));
  Frames(175);  // 3.5 s
  ASSERT_EQ(timed.ticks.size(), 3u);
  EXPECT_NEAR(timed.ticks[0], 1.0, 1e-9);
  EXPECT_NEAR(timed.ticks[2], 3.0, 1e-9);
  ASSERT_EQ(timed.once.size(), 1u);
  EXPECT_NEAR(timed.once[0], 0.5, 1e-9);
  EXPECT_FALSE(timed.IsInvoking("Once"));

  timed.CancelInvoke("Tick");
  // Two more seconds take the time to 5.5 s, past the calls that would have come at 4 and 5 s.
  Frames(100);
  EXPECT_EQ(timed.ticks.size(), 3u);
}

TEST_F(ScheduleTest, AnUnknownInvokedMethodIsReported) {
  timed.Invoke("Missing", 0);
  Frames(1);
  EXPECT_TRUE(runtime.GetLog().Contains("Trying to Invoke method: Timed.Missing couldn't be called."));
}

TEST_F(ScheduleTest, InvocationsEndWithTheirComponent) {
  timed.InvokeRepeating("Tick", 0.02, 0.02);
  Frames(3);
  // The count is copied now because the component is gone after the next frames, and reading ticks
  // through the old reference would then touch a destroyed object. The Ref can still be asked.
  size_t before = timed.ticks.size();
  Ref<Timed> ref(timed);
  Destroy(&timed);
  Frames(3);
  EXPECT_FALSE(ref);
  EXPECT_EQ(before, 3u);
}

}  // namespace
}  // namespace morkel::test
