// raycast_test.cpp: automatic fire at "Atirar" targets: the trigger pressed every frame on a target in
// range, released on anything else, left alone when the ray meets nothing, and never fought with the
// player's own fire.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/fps_controller.h"
#include "game/combat/raycast.h"
#include "game/items/fps_item_equipment.h"
#include "runtime/physics/physics.h"
#include "runtime/render/render.h"
#include "tests/game/combat/combat_session.h"

namespace morkel::test {

// A view in the hands that counts its trigger's presses and releases.
class CountingView : public FPSItemEquipment {
  MORKEL_COMPONENT(CountingView, FPSItemEquipment)
 public:
  void Trigger() override { ++presses; }
  void OnTriggerRelease() override { ++releases; }
  int presses = 0;
  int releases = 0;
};

MORKEL_REGISTER_COMPONENT(CountingView);

namespace {

class RaycastTest : public CombatSession {
 protected:
  void SetUp() override {
    machine_ = &Machine("range");
    On(*machine_, [&] {
      GameObject& shooter = machine_->CreateGameObject("Shooter");
      auto& inventory = shooter.AddComponent<CharacterInventory>();
      shooter.AddComponent<CharacterSystem>();
      shooter.AddComponent<FPSController>();
      shooter.AddComponent<BoxCollider>();  // its own body, which the ray sees through
      view_ = &machine_->CreateGameObject("View", &shooter).AddComponent<CountingView>();
      inventory.FPSEquipment = view_;
      eye_ = &machine_->CreateGameObject("Eye", &shooter);
      eye_->AddComponent<Camera>();
      eye_->AddComponent<Raycast>();
      Box("Target", Vec3(0, 0, 20), "Atirar");
      Box("Far target", Vec3(150, 0, 0), "Atirar");
      Box("Wall", Vec3(0, 0, -20), "Untagged");
    });
    Step(2);
    LookAt(Vec3(0, -1, 0));  // at nothing to begin with
  }
  GameObject& Box(const std::string& name, Vec3 position, const std::string& tag) {
    GameObject& box = machine_->CreateGameObject(name);
    box.GetTransform().SetPosition(position);
    box.SetTag(tag);
    box.AddComponent<BoxCollider>().SetSize(Vec3(4, 4, 1));
    return box;
  }
  void LookAt(Vec3 direction) { On(*machine_, [&] { eye_->GetTransform().SetForward(direction); }); }

  Runtime* machine_ = nullptr;
  CountingView* view_ = nullptr;
  GameObject* eye_ = nullptr;
};

TEST_F(RaycastTest, TheTriggerFollowsWhatTheViewLooksAt) {
  struct Look {
    const char* what;
    Vec3 direction;
    int presses, releases;  // counted after three frames
  };
  const Look looks[] = {
      {"a target", Vec3(0, 0, 1), 3, 0},
      {"the sky", Vec3(0, 1, 0), 3, 0},
      {"a target again", Vec3(0, 0, 1), 6, 0},
      {"a wall", Vec3(0, 0, -1), 6, 1},
      {"a target out of range", Vec3(1, 0, 0), 6, 1},
  };
  const int before = view_->presses;
  for (const Look& look : looks) {
    SCOPED_TRACE(look.what);
    LookAt(look.direction);
    Step(3);
    EXPECT_EQ(view_->presses - before, look.presses);
    EXPECT_EQ(view_->releases, look.releases);
  }
}

TEST_F(RaycastTest, AViewWithItsCameraOffDoesNotLook) {
  On(*machine_, [&] { eye_->GetComponent<Camera>()->SetEnabled(false); });
  LookAt(Vec3(0, 0, 1));
  const int before = view_->presses;
  Step(3);
  EXPECT_EQ(view_->presses, before);
}

}  // namespace
}  // namespace morkel::test
