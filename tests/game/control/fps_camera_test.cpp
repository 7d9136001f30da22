// fps_camera_test.cpp: the third-person camera of a shipped player against walls (pulled in at once to
// the nearest wall, never by the player's own colliders, eased back when the line is free) and climbing
// in a ladder's volume.
#include "game/character/fps_camera.h"

#include "game/character/ladder.h"
#include "game/items/item_sticker.h"
#include "runtime/physics/physics.h"
#include "tests/game/control/control_fixtures.h"

#include <vector>

namespace morkel::test {
namespace {

using FPSCameraTest = OfflineWorld;

TEST_F(FPSCameraTest, WallsPullTheThirdPersonCameraToTheNearestAndAFreeLineEasesItBack) {
  struct Case {
    const char* name;
    std::vector<float> walls;  // centres along z of 0.2-thick walls behind the player, in creation order
    bool own;                  // the walls are the player's own children
    float want;                // the camera's z right after the walls appear
  };
  PlayerParts p = Player();
  p.view->ThirdView = true;
  Step(30);
  Transform& camera = p.camera->GetTransform();
  ASSERT_NEAR(Distance(camera.LocalPosition(), Vec3(1, 0, -2)), 0, 1e-3f) << "the third view's offset";
  ASSERT_EQ(p.rig->FPSItemView->GetTransform().LocalScale(), Vec3(0, 0, 0)) << "no view model in third view";

  for (const Case& c : std::vector<Case>{{"one wall", {-1.2f}, false, -1.1f},
                                         {"the nearer made last", {-1.6f, -0.9f}, false, -0.8f},
                                         {"the nearer made first", {-0.9f, -1.6f}, false, -0.8f},
                                         {"the player's own", {-1.2f}, true, -2}}) {
    std::vector<GameObject*> walls;
    for (float z : c.walls) walls.push_back(&Box("Wall", {1, 1.6f, z}, {2, 2, 0.2f}, c.own ? p.object : nullptr));
    Step();
    EXPECT_NEAR(camera.Position().z, c.want, 1e-3f) << c.name;
    EXPECT_NEAR(camera.Position().x, 1, 1e-3f) << c.name;

    for (GameObject* wall : walls) wall->SetActive(false);
    float before = camera.LocalPosition().z;
    Step();
    EXPECT_NEAR(camera.LocalPosition().z, before + (-2 - before) * 30 * 0.02f, 1e-3f) << c.name << ": eases back";
    Step(30);
  }
}

TEST_F(FPSCameraTest, ALadderClimbsWithForwardInputAndDescendsWithBackward) {
  struct Case {
    float forward, rise;  // over ten physics steps
  };
  float x = -12;
  for (const Case& c : std::vector<Case>{{1, 0.2f}, {-1, -0.2f}, {0, 0}, {0.5f, 0.1f}}) {
    GameObject& ladder = Box("Ladder", {x, 3, 0}, {2, 6, 2});
    ladder.GetComponent<BoxCollider>()->SetIsTrigger(true);
    ladder.AddComponent<Ladder>();
    PlayerParts p = Player({x, 2, 0});
    Step(5);  // inside the volume from the second step on
    float start = p.object->GetTransform().Position().y;
    p.control->inputDirection = {0, 0, c.forward};
    Step(10);
    EXPECT_NEAR(p.object->GetTransform().Position().y - start, c.rise, 2e-3f) << c.forward;
    x += 8;
  }
}

}  // namespace
}  // namespace morkel::test
