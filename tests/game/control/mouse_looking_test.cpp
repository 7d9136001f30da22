// mouse_looking_test.cpp: the standalone mouse look (its delayed follow, pitch limits, stun and breath)
// and the scenery camera's swing.
#include "game/character/camera_swing.h"
#include "game/character/mouse_looking.h"
#include "runtime/input/input.h"

#include "tests/game/control/control_fixtures.h"

#include <cmath>

namespace morkel::test {
namespace {

using MouseLookingTest = OfflineWorld;

// Steps two components that turn their object frame by frame, a mouse look and a swinging camera,
// and compares the angles with hand-worked values. The look adds input to a target angle and lets
// the real angle close part of the gap each frame, on top of the rotation the object had at the
// start. Axis overrides last until changed, so the test sets one, steps once and zeroes it to feed
// a single frame of input.
TEST_F(MouseLookingTest, FollowsTheMouseAThirdOfTheGapAFrameWithinItsPitchLimitsAndAStunFades) {
  GameObject& turret = runtime_.CreateGameObject("Turret");
  turret.GetTransform().SetEulerAngles({0, 30, 0});
  auto& look = turret.AddComponent<MouseLooking>();
  look.sensitivityY = 99;  // overwritten by sensitivityX every frame
  Step();
  EXPECT_FLOAT_EQ(look.sensitivityY, look.sensitivityX);

  runtime_.GetInput().SetAxisOverride("Mouse X", 1);
  Step();
  runtime_.GetInput().SetAxisOverride("Mouse X", 0);
  EXPECT_FLOAT_EQ(look.rotationXtemp, 15);
  EXPECT_FLOAT_EQ(look.rotationX, 5) << "a third of the way (delayMouse 3)";
  Step();
  // The gap is now 15 - 5 = 10, and a third of it is added.
  EXPECT_FLOAT_EQ(look.rotationX, 5 + 10.0f / 3);
  for (int frame = 0; frame < 60; ++frame) Step();
  EXPECT_NEAR(look.rotationX, 15, 1e-3);
  // Yaw sits on top of the rest orientation.
  EXPECT_NEAR(turret.GetTransform().EulerAngles().y, 45, 1e-2);

  // 10 units would be 150 degrees, far past the upper limit of 60.
  runtime_.GetInput().SetAxisOverride("Mouse Y", 10);
  Step();
  runtime_.GetInput().SetAxisOverride("Mouse Y", 0);
  EXPECT_FLOAT_EQ(look.rotationYtemp, 60) << "the target is clamped to the pitch limits";

  look.Stun(20);
  Step();
  EXPECT_FLOAT_EQ(look.stunY, 19);
  // The stun loses a twentieth each frame (20 to 19), so 200 more frames leave under 0.001.
  for (int frame = 0; frame < 200; ++frame) Step();
  EXPECT_LT(look.stunY, 0.01f);

  look.Holdbreath(0);
  Step();
  EXPECT_FLOAT_EQ(look.breathHolderVal, 0.9f) << "a tenth of the way each frame";
}

TEST_F(MouseLookingTest, TheSceneryCameraSwingsOutAndBackOnceEveryTwoPiSeconds) {
  GameObject& camera = runtime_.CreateGameObject("Camera");
  auto& swing = camera.AddComponent<CameraSwing>();
  swing.Speed = {0, 0.2f, 0};
  auto yaw = [&] {
    // Folds yaw into -180 to 180, so a slight turn the other way reads as -1 and not 359, which
    // would spoil the maximum.
    float y = camera.GetTransform().EulerAngles().y;
    return y > 180 ? y - 360 : y;
  };
  float most = 0;
  // 2 pi / 0.02 is 314.16, so 314 whole frames make up one period.
  int frames = static_cast<int>(std::round(2 * 3.14159265 / kFrame));
  for (int frame = 0; frame < frames; ++frame) {
    Step();
    most = std::max(most, yaw());
  }
  EXPECT_GT(most, 15.0f) << "it swings out by the sum of the frames' turns";
  EXPECT_NEAR(yaw(), 0, 0.5f) << "and is back where it started a period later";
}

}  // namespace
}  // namespace morkel::test
