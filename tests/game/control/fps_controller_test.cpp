// fps_controller_test.cpp: the first-person look of a shipped player: the angle clamp, zoom and its
// slower turning, recoil decay, yaw snapping, the body state's pitch limits, walking relative to the view,
// and a control missing its collaborators.
#include "game/character/fps_controller.h"

#include "tests/game/control/control_fixtures.h"

#include <cmath>

namespace morkel::test {
namespace {

// Checks the look and walk arithmetic of a player's control by writing its inputs directly, with
// no keyboard or network. Mouse input builds up in target angles at 15 degrees a unit, a Step
// clamps them and turns the body and rig, and the tests read both the target and the applied
// angle. Zoom, recoil and body state change that path through the turning speed, an added pitch
// and the limits. Move is the exception: its result is read from the motor at once, without a
// Step.
TEST(ClampAngle, FoldsOnceThenClamps) {
  struct Case {
    float angle, min, max, want;
  };
  // For example, -400 is below -360, so one turn is added to give -40, which lies within -90 to
  // 90. 50 needs no fold and is only cut to 45.
  for (const Case& c : std::vector<Case>{{-370, -360, 360, -10},
                                         {370, -360, 360, 10},
                                         {-720, -360, 360, -360},  // folded once only
                                         {720, -360, 360, 360},
                                         {-360, -360, 360, -360},  // the bounds themselves are not folded
                                         {360, -360, 360, 360},
                                         {50, -30, 45, 45},
                                         {-400, -90, 90, -40}})
    EXPECT_FLOAT_EQ(ClampAngle(c.angle, c.min, c.max), c.want) << c.angle << " in [" << c.min << ", " << c.max << "]";
}

using FPSControllerTest = OfflineWorld;

TEST_F(FPSControllerTest, ZoomTwiceReturnsUnzoomedAndZoomingTurnsSlower) {
  PlayerParts p = Player();
  // Set before the first Step, because the control takes the camera's field of view then as the
  // unzoomed value that it later divides by and returns to.
  p.camera->SetFieldOfView(40);
  Step();
  ASSERT_FLOAT_EQ(p.control->fovTemp, 40);

  p.control->mouseDirection = {1, 1};
  Step();
  EXPECT_FLOAT_EQ(p.control->rotationXtemp, 15);
  EXPECT_FLOAT_EQ(p.control->rotationYtemp, 15);

  Vec3 aim{0.1f, -0.05f, 0.2f};
  // mouseDirection is still {1, 1}, so this frame turns again at half speed: 15 + 15 * 0.5 = 22.5.
  // The camera goes from 40 to 40 + (20 - 40) / 2 = 30.
  p.control->Zoom(20, aim);
  Step();
  EXPECT_TRUE(p.control->zooming);
  EXPECT_FLOAT_EQ(p.control->sensitivityXMult, 0.5f);
  EXPECT_FLOAT_EQ(p.control->rotationXtemp, 22.5f) << "20 / 40 halves the yaw speed";
  EXPECT_FLOAT_EQ(p.control->rotationYtemp, 22.5f) << "and the pitch speed";
  EXPECT_FLOAT_EQ(p.camera->FieldOfView(), 30) << "half the way to the target each frame";
  EXPECT_EQ(p.rig->aimOffset, aim);
  EXPECT_TRUE(p.rig->zooming);

  // The same call toggles: zooming and aimPosition reset at once, while the camera and rig catch
  // up only in the following steps.
  p.control->Zoom(20, aim);
  EXPECT_FALSE(p.control->zooming);
  EXPECT_EQ(p.control->aimPosition, Vec3(0, 0, 0));
  p.control->mouseDirection = {0, 0};
  // The remaining gap of 10 degrees halves each frame, so it is below the 0.001 tolerance after 14
  // frames; 30 leave room to spare.
  Step(30);
  EXPECT_FLOAT_EQ(p.control->fovTarget, 40);
  EXPECT_NEAR(p.camera->FieldOfView(), 40, 1e-3f);
  EXPECT_FLOAT_EQ(p.control->sensitivityXMult, 1);
  EXPECT_EQ(p.rig->aimOffset, Vec3(0, 0, 0));
  EXPECT_FALSE(p.rig->zooming);
}

// After one frame a kick of 10 is 9.5, after ten about 5.99 and after thirty about 2.15. The decay
// is per frame, so it depends on the frame count.
TEST_F(FPSControllerTest, RecoilDecaysByATwentiethAFrameAndTiltsTheRig) {
  PlayerParts p = Player();
  Step();
  p.control->Kick({0, 10});
  for (int frame = 1; frame <= 30; ++frame) {
    Step();
    float want = 10 * std::pow(19.0f / 20.0f, static_cast<float>(frame));
    ASSERT_NEAR(p.control->kickPower.y, want, 1e-4f) << "frame " << frame;
    Vec3 look = p.rig->GetTransform().Forward();
    // The forward vector has length 1, so the arcsine of its y is the angle above the horizon.
    ASSERT_NEAR(std::asin(look.y) * kRad2Deg, want, 1e-2f) << "the rig looks up by the kick";
  }
}

// 350 + 15 = 365 passes a full turn and becomes 0, not 5: the excess is dropped. 345 + 15 lands
// exactly on 360 and snaps too, while 340 + 15 = 355 stays.
TEST_F(FPSControllerTest, YawSnapsToZeroWithItsTargetAtAFullTurn) {
  struct Case {
    float start, input, want;
  };
  PlayerParts p = Player();
  Step();
  for (const Case& c : std::vector<Case>{{350, 1, 0}, {-350, -1, 0}, {345, 1, 0}, {340, 1, 355}, {-340, -1, -355}}) {
    // Angle and target start equal, so nothing left over from the previous case enters the result.
    p.control->rotationX = p.control->rotationXtemp = c.start;
    p.control->mouseDirection = {c.input, 0};
    Step();
    EXPECT_FLOAT_EQ(p.control->rotationX, c.want) << c.start;
    EXPECT_FLOAT_EQ(p.control->rotationXtemp, c.want) << c.start;
    Vec3 want = Euler(0, c.want, 0) * Vector3::forward;
    EXPECT_NEAR(Distance(p.object->GetTransform().Forward(), want), 0, 1e-4f) << "the body turns, " << c.start;
  }
}

// An input of 10 asks for 150 degrees, past the widest limit, so the result is the limit itself.
// The order of the cases matters: index 7 expects 45 only because the prone cases ran just before
// it.
TEST_F(FPSControllerTest, PitchStaysWithinTheBodyStatesLimits) {
  struct Case {
    uint8_t movementIndex;
    float input, want;
  };
  PlayerParts p = Player();
  Step();
  // The shipped presets: standing -90..90, crouching -80..80, prone -30..45. An index past them keeps
  // the limits of the last frame.
  for (const Case& c : std::vector<Case>{
           {0, 10, 90}, {0, -10, -90}, {1, 10, 80}, {2, 10, 45}, {2, -10, -30}, {7, 10, 45}}) {
    p.character->MovementIndex = c.movementIndex;
    // Back to level, so each case meets its limit from zero and does not inherit the last one's
    // angle.
    p.control->rotationY = p.control->rotationYtemp = 0;
    p.control->mouseDirection = {0, c.input};
    Step();
    EXPECT_FLOAT_EQ(p.control->rotationY, c.want) << int(c.movementIndex) << " " << c.input;
    EXPECT_FLOAT_EQ(p.control->rotationYtemp, c.want) << "the target is held at the limit too";
  }
}

// The speed is the square of the input's length, capped at 1, along the input's direction. {0.3,
// 0, 0.4} has length 0.5, so a quarter of the speed goes along (0.6, 0, 0.8), giving (0.15, 0,
// 0.2). At yaw 90 forward becomes +x and left becomes +z.
TEST_F(FPSControllerTest, WalkingAnswersQuadraticallyAlongTheViewsHeading) {
  struct Case {
    Vec3 input;
    float yaw, pitch;
    Vec3 want;  // as a fraction of the standing speed
  };
  PlayerParts p = Player();
  Step();
  const float speed = p.character->MovementPreset[0].MoveSpeed;
  for (const Case& c : std::vector<Case>{{{0, 0, 0.5f}, 0, 0, {0, 0, 0.25f}},
                                         {{0, 0, 2}, 0, 0, {0, 0, 1}},
                                         {{0.3f, 0, 0.4f}, 0, 0, {0.15f, 0, 0.2f}},
                                         {{0, 0, 1}, 90, -40, {1, 0, 0}},  // the pitch is left out
                                         {{-1, 0, 0}, 90, 30, {0, 0, 1}},
                                         {{0, 0, 0}, 0, 0, {0, 0, 0}}}) {
    // Yaw goes on the body and pitch on the rig, as in play; a pitch that leaked in would shorten
    // the walk or lift it off the ground plane.
    p.object->GetTransform().SetRotation(Euler(0, c.yaw, 0));
    p.rig->GetTransform().SetLocalRotation(Euler(c.pitch, 0, 0));
    p.control->Move(c.input);
    EXPECT_EQ(p.control->inputDirection, c.input);
    EXPECT_NEAR(Distance(p.motor->inputMoveDirection, c.want * speed), 0, 1e-5f)
        << c.input.x << " " << c.input.z << " at yaw " << c.yaw;
  }
}

// The object has a control and nothing else, so each command must return before it touches a
// character, motor or item. Move must not even record its input, and a mouse input of 3, otherwise
// worth 45 degrees, must leave the target at 0.
TEST_F(FPSControllerTest, AControlWithoutItsCharacterDoesNothing) {
  GameObject& bare = runtime_.CreateGameObject("bare");
  auto& control = bare.AddComponent<FPSController>();
  Step();
  control.Move({0, 0, 1});
  control.MoveCommand({0, 0, 1}, true);
  control.Trigger1(true);
  control.Trigger2(true);
  control.Reload();
  control.Interactive();
  control.Checking();
  control.HideGun(false);
  control.Sit();
  control.mouseDirection = {3, 3};
  Step();
  EXPECT_EQ(control.inputDirection, Vec3(0, 0, 0));
  EXPECT_EQ(control.rotationXtemp, 0) << "no look without a character";
  EXPECT_EQ(control.FPSItem(), nullptr);
}

}  // namespace
}  // namespace morkel::test
