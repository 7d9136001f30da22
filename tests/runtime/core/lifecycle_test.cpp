// lifecycle_test.cpp: the order of creation, start, steps, activation, enabling and destruction.
#include "runtime/core/core.h"
#include "tests/runtime/core/recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace morkel::test {
namespace {

using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  // The journal is a single static vector for the whole process. The previous test's runtime is
  // torn down after its body ends and journals OnDisable and OnDestroy for its live recorders, so
  // without this clear those lines would open the next test's list.
  void SetUp() override { Journal().clear(); }
  Runtime runtime{{.name = "t", .randomSeed = 1, .captureLog = true, .echoLog = false}};
};

TEST_F(LifecycleTest, SceneObjectsAllExistBeforeTheFirstAwakeAndEarlyClassesWakeFirst) {
  // A component that, when woken, looks for an object defined after it in the scene.
  ASSERT_TRUE(runtime.LoadSceneFromText("s", R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder"}]},
    {"name": "B", "components": [{"type": "Recorder"}], "children": [
      {"name": "C", "components": [{"type": "EarlyRecorder"}]}]},
    {"name": "D", "active": false, "components": [{"type": "Recorder"}]}
  ]})"));
  // C is nested under B and defined after A, yet wakes first because EarlyRecorder has execution
  // order -100. A and B share an order and keep that of the scene text. D is inactive, so it has
  // no line at all.
  EXPECT_EQ(JournalWith("Awake"), (Lines{"C.Awake", "A.Awake", "B.Awake"}));
  // OnEnable follows its own component's Awake at once. There is no separate pass that enables
  // everything after all have woken.
  EXPECT_EQ(Journal(), (Lines{"C.Awake", "C.OnEnable", "A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
  EXPECT_TRUE(JournalWith("Start").empty()) << "Start waits for the first frame";

  Journal().clear();
  runtime.Step(0.02);
  // Each step goes through all components before the next step begins, and the early class leads
  // in every one of them. Start comes before the first FixedUpdate, so a fixed step can rely on
  // what Start has set up.
  EXPECT_EQ(Journal(), (Lines{"C.Start", "A.Start", "B.Start", "C.FixedUpdate", "A.FixedUpdate", "B.FixedUpdate",
                              "C.Update", "A.Update", "B.Update", "C.LateUpdate", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenFirstActivatedAndStartBeforeTheirFirstUpdate) {
  RuntimeScope scope(runtime);
  GameObject& parent = runtime.CreateGameObject("P");
  parent.SetActive(false);
  // The child's own active flag is never touched here. It is the inactive parent that keeps it
  // asleep, so what counts is the state of the whole chain above an object.
  GameObject& child = runtime.CreateGameObject("K", &parent);
  child.AddComponent<Recorder>();
  runtime.Step(0.02);
  EXPECT_TRUE(Journal().empty()) << "an inactive object gets no steps, not even Awake";

  parent.SetActive(true);
  // Both hooks run inside SetActive, before any frame. Start is still missing because it waits for
  // the next Step.
  EXPECT_EQ(Journal(), (Lines{"K.Awake", "K.OnEnable"}));
  Journal().clear();
  runtime.Step(0.05);  // two fixed steps and a half
  EXPECT_EQ(Journal(), (Lines{"K.Start", "K.FixedUpdate", "K.FixedUpdate", "K.Update", "K.LateUpdate"}));

  Journal().clear();
  parent.SetActive(false);
  runtime.Step(0.02);
  parent.SetActive(true);
  EXPECT_EQ(Journal(), (Lines{"K.OnDisable", "K.OnEnable"})) << "Awake and Start run once only";
}

TEST_F(LifecycleTest, DisabledComponentsAreNotSteppedAndStartIsDeferredUntilEnabled) {
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("X");
  auto& recorder = object.AddComponent<Recorder>();
  recorder.SetEnabled(false);
  // Adding a component to an active object wakes and enables it within AddComponent, so
  // SetEnabled(false) comes too late to prevent those two hooks and adds an OnDisable instead.
  EXPECT_EQ(Journal(), (Lines{"X.Awake", "X.OnEnable", "X.OnDisable"}));
  Journal().clear();
  runtime.Step(0.02);
  EXPECT_TRUE(Journal().empty());

  recorder.SetEnabled(true);
  recorder.SetEnabled(true);  // no second OnEnable
  runtime.Step(0.02);
  // OnEnable was journaled by SetEnabled itself, the rest by the frame. The frame passed while
  // disabled did not use up Start.
  EXPECT_EQ(Journal(), (Lines{"X.OnEnable", "X.Start", "X.FixedUpdate", "X.Update", "X.LateUpdate"}));
}

// Steps only its Update: the lifecycle leaves it out of the other steps.
class UpdateOnly : public Component {
  MORKEL_COMPONENT(UpdateOnly, Component)
 public:
  void Update() override { Journal().push_back(Name() + ".Update"); }
};

// Overrides nothing itself: it is stepped in what its base overrides.
class InheritsUpdate : public UpdateOnly {
  MORKEL_COMPONENT(InheritsUpdate, UpdateOnly)
};
MORKEL_REGISTER_COMPONENT(UpdateOnly);
MORKEL_REGISTER_COMPONENT(InheritsUpdate);

TEST_F(LifecycleTest, AClassIsSteppedInTheStepsThatItOrABaseOverrides) {
  // The mask covers the repeated steps alone: Recorder also overrides Awake, Start and other
  // hooks, and none of them adds a bit. EarlyRecorder and InheritsUpdate override nothing
  // themselves, so their masks show that inherited overrides count too.
  EXPECT_EQ(OverriddenSteps<Recorder>(), kStepFixedUpdate | kStepUpdate | kStepLateUpdate);
  EXPECT_EQ(OverriddenSteps<EarlyRecorder>(), kStepFixedUpdate | kStepUpdate | kStepLateUpdate);
  EXPECT_EQ(OverriddenSteps<UpdateOnly>(), kStepUpdate);
  EXPECT_EQ(OverriddenSteps<InheritsUpdate>(), kStepUpdate);

  RuntimeScope scope(runtime);
  runtime.CreateGameObject("U").AddComponent<UpdateOnly>();
  runtime.CreateGameObject("I").AddComponent<InheritsUpdate>();
  runtime.Step(0.02);
  EXPECT_EQ(Journal(), (Lines{"U.Update", "I.Update"}));
}

TEST_F(LifecycleTest, FixedStepsFollowTheFixedRateWhateverTheFrameTime) {
  RuntimeScope scope(runtime);
  runtime.CreateGameObject("F").AddComponent<Recorder>();
  // Unused time carries over to the next frame. The sums before each frame's fixed steps are 0.01,
  // 0.02, 0.03, 0.015, 0.03 and 0.11 s, and taking out whole steps of 0.02 s gives 0, 1, 1, 0, 1
  // and 5 of them. The last frame leaves 0.01 s over.
  const double frames[] = {0.01, 0.01, 0.03, 0.005, 0.015, 0.1};
  const size_t expected[] = {0, 1, 1, 0, 1, 5};
  for (size_t i = 0; i < std::size(frames); ++i) {
    Journal().clear();
    runtime.Step(frames[i]);
    EXPECT_EQ(JournalWith("FixedUpdate").size(), expected[i]) << "frame " << i;
  }
}

class TimeProbe : public Component {
  MORKEL_COMPONENT(TimeProbe, Component)
 public:
  // The same call gives a different answer depending on the step it is made from, so code shared
  // by both hooks needs no switch of its own.
  void FixedUpdate() override { fixedDelta = Time::DeltaTime(); }
  void Update() override { frameDelta = Time::DeltaTime(); }
  double fixedDelta = 0, frameDelta = 0;
};
MORKEL_REGISTER_COMPONENT(TimeProbe);

TEST_F(LifecycleTest, InsideTheFixedStepTheFrameTimeIsTheFixedTime) {
  RuntimeScope scope(runtime);
  auto& probe = runtime.CreateGameObject("T").AddComponent<TimeProbe>();
  // This frame is long enough for two fixed steps, so FixedUpdate writes fixedDelta twice and the
  // second value is the one compared.
  runtime.Step(0.05);
  EXPECT_DOUBLE_EQ(probe.fixedDelta, 0.02);
  EXPECT_DOUBLE_EQ(probe.frameDelta, 0.05);
}

// Only Update is replaced, so the hooks inherited from Recorder go on writing to the journal and
// show whether the component is still stepped after it throws.
class Thrower : public Recorder {
  MORKEL_COMPONENT(Thrower, Recorder)
 public:
  void Update() override { throw std::runtime_error("boom"); }
};
MORKEL_REGISTER_COMPONENT(Thrower);

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedWithClassAndObjectAndTheFrameGoesOn) {
  RuntimeScope scope(runtime);
  runtime.CreateGameObject("Bad").AddComponent<Thrower>();
  runtime.CreateGameObject("Good").AddComponent<Recorder>();
  runtime.Step(0.02);
  EXPECT_TRUE(runtime.GetLog().Contains("Exception in Thrower.Update on 'Bad': boom"));
  EXPECT_EQ(JournalWith("Good.LateUpdate").size(), 1u);
  // The exception ends that one hook call. The component itself is not dropped: its LateUpdate
  // still runs in the same frame.
  EXPECT_EQ(JournalWith("Bad.LateUpdate").size(), 1u);
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrameAndRefsTurnMissing) {
  RuntimeScope scope(runtime);
  GameObject& parent = runtime.CreateGameObject("Parent");
  GameObject& child = runtime.CreateGameObject("Child", &parent);
  auto& recorder = child.AddComponent<Recorder>();
  Ref<GameObject> parentRef(parent);
  Ref<Recorder> recorderRef(recorder);
  runtime.Step(0.02);

  // This is a request and changes nothing yet. References, the parent link and lookup by name all
  // keep working until a Step reaches its end.
  Destroy(&parent);
  EXPECT_TRUE(parentRef) << "still alive until the end of the frame";
  EXPECT_EQ(child.Parent(), &parent);
  EXPECT_EQ(runtime.FindGameObject("Parent"), &parent);
  Journal().clear();
  runtime.Step(0.02);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(recorderRef.Get(), nullptr);
  EXPECT_EQ(runtime.FindGameObject("Parent"), nullptr);
  // The needle "OnD" matches both OnDisable and OnDestroy and leaves out the steps that the child
  // may still get in its last frame. The child goes because its parent was destroyed, and it is
  // disabled before it is destroyed.
  EXPECT_EQ(JournalWith("OnD"), (Lines{"Child.OnDisable", "Child.OnDestroy"}));
}

TEST_F(LifecycleTest, DelayedDestructionWaitsForItsTimeAndAComponentCanBeDestroyedAlone) {
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("Later");
  auto& recorder = object.AddComponent<Recorder>();
  Ref<GameObject> ref(object);
  Ref<Recorder> recorderRef(recorder);
  // Given a component instead of an object, Destroy removes just that component. The object stays
  // alive and no longer finds it.
  Destroy(&recorder);
  runtime.Step(0.02);
  EXPECT_FALSE(recorderRef);
  EXPECT_TRUE(ref);
  EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);

  Destroy(&object, 0.1);
  for (int frame = 0; frame < 4; ++frame) runtime.Step(0.02);
  EXPECT_TRUE(ref) << "0.08 s after the request";
  // Five frames add up to 0.10 s, right on the delay, where rounding could decide either way. The
  // sixth reaches 0.12 s and puts the check clearly past it.
  runtime.Step(0.02);
  runtime.Step(0.02);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ApplicationQuitReachesEveryLiveComponentBeforeTeardown) {
  {
    // The inner block exists to run this runtime's destructor before the journal is compared. The
    // fixture's runtime holds no components here and adds no lines.
    Runtime local({.name = "q", .echoLog = false});
    RuntimeScope scope(local);
    local.CreateGameObject("Q").AddComponent<Recorder>();
    local.Step(0.02);
    // Clearing last, after the frame, leaves only what the teardown writes.
    Journal().clear();
  }
  EXPECT_EQ(Journal(), (Lines{"Q.OnApplicationQuit", "Q.OnDisable", "Q.OnDestroy"}));
}

}  // namespace
}  // namespace morkel::test
