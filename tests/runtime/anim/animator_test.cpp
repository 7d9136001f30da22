// animator_test.cpp: the animator on a small puppet (fixtures/Puppet.json): triggers, the speed blend,
// an upper-body layer, clip events, the joint pass, the rest pose and a runtime whose poses nobody reads.
#include "runtime/anim/animation_poses.h"
#include "runtime/anim/animator.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace morkel::test {
namespace {

// Drives a small puppet in 1/60 s frames and checks which animation states it reaches and where
// its parts end up. The fixture makes a live copy of the puppet's template in a runtime of its own
// and adds a probe component to the same object, so clip events and the joint pass reach the
// probe. Tests set parameters or the probe's bend, step the runtime, and then read state names,
// part transforms or the log.
constexpr double kFrame = 1.0 / 60;

// Counts the clip event "OnAction" and bends the torso in the joint pass while `bend` is set.
class PuppetProbe : public Component {
  MORKEL_COMPONENT(PuppetProbe, Component)
 public:
  void OnAction() { ++actions; }
  // The argument is ignored, so a repeated call within one frame would only set the same torso
  // rotation again.
  void OnAnimatorIK(int) override {
    if (bend) GetComponent<Animator>()->SetBoneLocalRotation("Torso", *bend);
  }
  int actions = 0;
  // Empty leaves the torso to the clips.
  std::optional<Quat> bend;
};
MORKEL_REGISTER_COMPONENT(PuppetProbe, Receive("OnAction", &PuppetProbe::OnAction));

std::string ReadFixture(const char* name) {
  std::ifstream file(std::string(MORKEL_TEST_FIXTURES) + "/fixtures/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

::testing::AssertionResult Turned(const Transform& part, Vec3 euler) {
  // One angle between the two rotations is compared, so different Euler triples for the same turn
  // count as equal. Half a degree absorbs blending and rounding error.
  float angle = Angle(part.LocalRotation(), Euler(euler));
  if (angle < 0.5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << part.GetGameObject().Name() << " is " << angle << " degrees off";
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    GameObject* puppet = runtime.Templates().AddFromText("test/Puppet", ReadFixture("Puppet.json"));
    EXPECT_NE(puppet, nullptr);
    // Instantiate is given no runtime here; the members are built before this body runs, so
    // `scope` is already in place.
    object = &Instantiate(*puppet);
    animator = object->GetComponent<Animator>();
    probe = &object->AddComponent<PuppetProbe>();
  }
  Transform& Part(const char* name) { return object->Child(std::string("Body/") + name)->GetTransform(); }
  void Play(double seconds) {
    // The small slack keeps rounding in the summed `t` from adding a frame: 0.2 s is 12 steps,
    // even if the twelfth sum lands just below 0.2.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) runtime.Step(kFrame);
  }

  Runtime runtime{{.name = "anim", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
  GameObject* object = nullptr;
  Animator* animator = nullptr;
  PuppetProbe* probe = nullptr;
};

TEST_F(AnimatorTest, ATriggerTakesOneTransitionOnceAndItsEventCallsItsMethodOnce) {
  Play(0.2);
  EXPECT_EQ(animator->CurrentStateName(1), "Empty");
  animator->SetTrigger("Shoot");
  EXPECT_TRUE(animator->GetBool("Shoot"));
  runtime.Step(kFrame);
  EXPECT_EQ(animator->CurrentStateName(1), "Shoot");
  EXPECT_FALSE(animator->GetBool("Shoot")) << "the transition used the trigger up";
  Play(0.6);  // past the clip's end: back to Empty, and the used trigger does not shoot again
  EXPECT_EQ(animator->CurrentStateName(1), "Empty");
  Play(1.0);
  EXPECT_EQ(animator->CurrentStateName(1), "Empty");
  EXPECT_EQ(probe->actions, 1);
}

TEST_F(AnimatorTest, TheSpeedBlendMixesItsTwoClipsByTheParameter) {
  struct Case {
    float velocity;
    float legAngle;
  };
  // Half speed gives half of the 40 degree swing, and a velocity of 3 lies past the top of the
  // blend and holds at 40.
  for (Case c : {Case{0, 0}, Case{0.5f, 20}, Case{1, 40}, Case{3, 40}}) {
    animator->SetFloat("Velocity", c.velocity);
    runtime.Step(kFrame);
    EXPECT_TRUE(Turned(Part("LegL"), {c.legAngle, 0, 0})) << "velocity " << c.velocity;
    // The leg turns about its hip, not about its middle.
    Vec3 pivot{-0.1f, 0.85f, 0};
    // The middle hangs 0.42 below the hip, so at 40 degrees it should lie near y = 0.85 - 0.42 cos
    // 40 = 0.53 and z = -0.27.
    Vec3 expected = pivot + Euler(c.legAngle, 0, 0) * (Vec3(-0.1f, 0.43f, 0) - pivot);
    EXPECT_LT(Distance(Part("LegL").LocalPosition(), expected), 1e-4f) << "velocity " << c.velocity;
  }
}

TEST_F(AnimatorTest, AnUpperBodyLayerPosesItsPartsAndLeavesTheLegsToTheBase) {
  animator->SetFloat("Velocity", 1);
  animator->SetTrigger("Shoot");
  runtime.Step(kFrame);
  runtime.Step(kFrame);
  ASSERT_EQ(animator->CurrentStateName(1), "Shoot");
  EXPECT_TRUE(Turned(Part("ArmR"), {-90, 0, 0}));
  EXPECT_TRUE(Turned(Part("LegL"), {40, 0, 0})) << "the shoot clip's leg key is outside the layer";
  EXPECT_EQ(object->GetTransform().Position(), Vec3(0, 0, 0)) << "clips never move the animator's object";
}

TEST_F(AnimatorTest, TheJointPassRotationShowsInTheFinalPoseAndItsChildrenFollow) {
  probe->bend = Euler(0, 0, 30);
  runtime.Step(kFrame);
  EXPECT_TRUE(Turned(Part("Torso"), {0, 0, 30}));
  // Torso and Head are both direct children of Body, so the transform hierarchy alone would not
  // carry the head along: the turn has to be written into the head's own local pose.
  EXPECT_TRUE(Turned(Part("Head"), {0, 0, 30}));
  Vec3 pivot{0, 0.9f, 0};
  // The head sits 0.7 above the pivot, so a 30 degree roll takes it to about (-0.35, 1.51, 0).
  EXPECT_LT(Distance(Part("Head").LocalPosition(), pivot + Euler(0, 0, 30) * (Vec3(0, 1.6f, 0) - pivot)), 1e-4f);
  EXPECT_TRUE(Turned(Part("LegL"), {0, 0, 0})) << "the legs hang from the hips, not the torso";
  EXPECT_EQ(Part("Torso").LocalScale(), Vec3(0.46f, 0.6f, 0.26f));
}

TEST_F(AnimatorTest, DisablingPutsThePartsBackAtRest) {
  animator->SetFloat("Velocity", 1);
  runtime.Step(kFrame);
  ASSERT_FALSE(Turned(Part("LegL"), {0, 0, 0}));
  animator->SetEnabled(false);
  // Read without a step in between: disabling itself restores the rest pose.
  EXPECT_TRUE(Turned(Part("LegL"), {0, 0, 0}));
  EXPECT_EQ(Part("LegL").LocalPosition(), Vec3(-0.1f, 0.43f, 0));
}

TEST_F(AnimatorTest, WithPosesUnreadTheStatesAndEventsRunAndNoPartMoves) {
  runtime.Service<AnimationPoses>().SetWritten(false);
  probe->bend = Euler(0, 0, 30);
  animator->SetFloat("Velocity", 1);
  animator->SetTrigger("Shoot");
  const uint64_t stamp = Part("LegL").LocalStamp();
  Play(0.3);  // past the shoot clip's event at 0.25 s
  EXPECT_EQ(animator->CurrentStateName(1), "Shoot");
  EXPECT_EQ(probe->actions, 1) << "events still fire";
  // Together with the 0.3 s above this makes 0.8 s, past the end of the half-second clip.
  Play(0.5);
  EXPECT_EQ(animator->CurrentStateName(1), "Empty") << "exit times still hold";
  EXPECT_EQ(Part("LegL").LocalStamp(), stamp) << "no part was written";
  EXPECT_TRUE(Turned(Part("Torso"), {0, 0, 0})) << "no joint pass";
  // Read again, the poses come back at once.
  runtime.Service<AnimationPoses>().SetWritten(true);
  // Velocity and `bend` were set while poses were unread and have stayed set, so a single step
  // must show both.
  runtime.Step(kFrame);
  EXPECT_TRUE(Turned(Part("LegL"), {40, 0, 0}));
  EXPECT_TRUE(Turned(Part("Torso"), {0, 0, 30}));
}

TEST_F(AnimatorTest, ParametersKeepTheirKindAndAnUnknownNameIsLoggedOnce) {
  EXPECT_EQ(animator->GetInteger("Kind"), 2) << "the authored initial value";
  animator->SetInteger("Kind", 5);
  animator->SetBool("Crouch", true);
  EXPECT_EQ(animator->GetInteger("Kind"), 5);
  EXPECT_TRUE(animator->GetBool("Crouch"));
  animator->SetFloat("Nope", 1);
  // The second write uses another value but the same name, which shows that the message is limited
  // by name and not by call.
  animator->SetFloat("Nope", 2);
  EXPECT_FALSE(animator->HasParameter("Nope"));
  EXPECT_EQ(runtime.GetLog().Count("no parameter 'Nope'"), 1);
}

TEST_F(AnimatorTest, ThePlaybackSpeedScalesTime) {
  animator->SetSpeed(0.5f);
  animator->SetTrigger("Shoot");
  // 0.7 s at half speed plays 0.35 s of the clip, so Shoot still holds; the 0.5 s that follow
  // bring it to 0.6 s, past the end.
  Play(0.7);  // the half-second clip takes a second at half speed
  EXPECT_EQ(animator->CurrentStateName(1), "Shoot");
  Play(0.5);
  EXPECT_EQ(animator->CurrentStateName(1), "Empty");
}

}  // namespace
}  // namespace morkel::test
