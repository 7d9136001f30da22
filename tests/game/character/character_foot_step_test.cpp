// character_foot_step_test.cpp: footsteps by distance walked, none standing or in the air; a dead
// body's settling into a frozen pose once its root part rests.
#include "game/character/character_foot_step.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/character/ragdoll_replace.h"
#include "runtime/physics/physics.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {
namespace {

class FootStepTest : public CharacterSession {};

TEST_F(FootStepTest, StepsComeAtTheWalkedDistanceAndNeverStandingOrInTheAir) {
  struct Case {
    const char* what;
    float speed;    // units a second along +z
    bool airborne;  // a motor high above any ground
    int steps;      // in ten seconds, at Delay 3
  };
  const Case cases[] = {
      {"walking", 3, false, 10},
      {"standing", 0, false, 0},
      {"in the air", 3, true, 0},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime& machine = Machine("walker" + std::to_string(++round));
    CharacterFootStep* steps = nullptr;
    GameObject* object = nullptr;
    On(machine, [&] {
      object = &machine.CreateGameObject("Walker");
      if (c.airborne) {
        object->GetTransform().SetPosition(Vec3(0, 500, 0));
        object->AddComponent<CharacterMotor>();
      }
      // Moved here by the test alone: no pose synchronization pulls it back.
      object->AddComponent<CharacterSystem>().SynTransfrom = false;
      steps = &object->AddComponent<CharacterFootStep>();
      steps->FoodSteps = {"step"};
    });
    for (int frame = 0; frame < static_cast<int>(10 / kFrame); ++frame) {
      On(machine, [&] {
        Transform& transform = object->GetTransform();
        Vec3 at = transform.Position();
        transform.SetPosition(Vec3(at.x, c.airborne ? 500.0f : at.y, at.z + c.speed * static_cast<float>(kFrame)));
      });
      Step();
    }
    EXPECT_NEAR(steps->played, c.steps, 1);
  }
}

TEST_F(FootStepTest, ADeadBodyStaysDynamicWhileItsRootSlidesThenFreezesAndLetsGo) {
  Runtime& machine = Machine("body");
  GameObject* body = nullptr;
  Rigidbody* root = nullptr;
  On(machine, [&] {
    body = &machine.CreateGameObject("Dead");
    GameObject& torso = machine.CreateGameObject("Torso");
    torso.GetTransform().SetParent(&body->GetTransform());
    torso.GetTransform().SetPosition(Vec3(0, 50, 0));
    torso.AddComponent<BoxCollider>();
    root = &torso.AddComponent<Rigidbody>();
    root->SetUseGravity(false);
    root->SetDrag(0);
    body->AddComponent<RagdollReplace>();
  });
  Step(2);
  auto slide = [&](Vec3 velocity) { On(machine, [&] { root->SetVelocity(velocity); }); };
  for (int frame = 0; frame < static_cast<int>(6 / kFrame); ++frame) {
    slide(Vec3(0.5f, 0, 0));  // speed squared 0.25
    Step();
  }
  EXPECT_NE(body->GetComponent<RagdollReplace>(), nullptr) << "a sliding root keeps the body falling";
  EXPECT_FALSE(root->IsKinematic());
  slide(Vec3(0.05f, 0, 0));  // speed squared 0.0025: at rest
  Step(2);
  EXPECT_EQ(body->GetComponent<RagdollReplace>(), nullptr);
  EXPECT_TRUE(root->IsKinematic());
  EXPECT_EQ(root->GetComponent<Collider>(), nullptr) << "a frozen body collides with nothing";
}

}  // namespace
}  // namespace morkel::test
