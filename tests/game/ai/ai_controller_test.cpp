// ai_controller_test.cpp: the AI brains' choice of target, attack rate, turning and jumping, and the
// navigation guide's leash.
#include "game/ai/ai_character_controller.h"

#include "game/ai/nav_agent.h"
#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "runtime/physics/physics.h"
#include "tests/game/ai/ai_session.h"

#include <cmath>
#include <vector>

namespace morkel::test {
namespace {

// Puts one brain or guide in a small scene, advances it by frames and reads its public fields to
// see what it decided. Chase, attack and jump tests run on a host, where characters are network
// spawns and deaths go through Kill; the guide test needs just one machine without a session.
// TurnStep is called directly, as it takes everything it needs as arguments. Tests that loop over
// cases clear the machines first, so nothing from one case is left for the next to find.
class AIControllerTest : public AISession {};

// The heading of `rotation` in degrees, right of +z positive.
float Heading(Quat rotation) {
  // atan2 is given x before z, so +z reads 0 and +x reads 90.
  const Vec3 forward = Rotate(rotation, Vector3::forward);
  return std::atan2(forward.x, forward.z) * kRad2Deg;
}

TEST_F(AIControllerTest, TheNearestLivingTargetWithinRangeIsChasedAndADeadOneDropped) {
  struct Target {
    float distance;
    bool dead;
  };
  struct Case {
    const char* what;
    std::vector<Target> targets;
    bool rush;
    int chosen;  // index into targets; -1 for none
  };
  const std::vector<Case> cases = {
      {"the nearer of two", {{8, false}, {5, false}}, false, 1},
      {"a dead one listed first is skipped", {{3, true}, {8, false}}, false, 1},
      {"one at 25 is out of the chase range", {{25, false}}, false, -1},
      {"rush mode takes it at any distance", {{25, false}}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh host; a runner left from the case before could otherwise be the
    // nearer one and be chosen.
    machines_.clear();
    connectionIds_.clear();
    Runtime& host = StartHost();
    GameObject& hunter = SpawnAt(host, "ai/Hunter", Vec3(0, 0, 0));
    auto* brain = hunter.GetComponent<AICharacterController>();
    brain->RushMode = c.rush;
    std::vector<GameObject*> targets;
    for (size_t index = 0; index < c.targets.size(); ++index) {
      // Targets stand 1.3 radians (about 74 degrees) apart around the hunter, so they do not line
      // up while keeping their distance: index 1 at distance 5 lands near (4.8, 0, 1.3).
      const float angle = static_cast<float>(index) * 1.3f;
      const Vec3 at(std::sin(angle) * c.targets[index].distance, 0, std::cos(angle) * c.targets[index].distance);
      targets.push_back(&SpawnAt(host, "ai/Runner", at));
      if (c.targets[index].dead) Kill(host, *targets.back());
    }
    Step(3);
    // The sign is tested before the cast, since -1 as size_t would index far past the end; a case
    // without a choice expects no target.
    EXPECT_TRUE(brain->ObjectTarget == (c.chosen < 0 ? nullptr : targets[static_cast<size_t>(c.chosen)]));
    if (c.chosen < 0) continue;
    Kill(host, *targets[static_cast<size_t>(c.chosen)]);
    Step();
    // Says just that the dead one is let go: in the first case the runner at 8 is still alive and
    // may be taken instead.
    EXPECT_FALSE(brain->ObjectTarget == targets[static_cast<size_t>(c.chosen)]) << "dropped once dead";
  }
}

TEST_F(AIControllerTest, AttacksComeNoFasterThanTheAttackDelay) {
  Runtime& host = StartHost();
  SpawnAt(host, "ai/Runner", Vec3(0, 0, 1.2f));
  GameObject& hunter = SpawnAt(host, "ai/Hunter", Vec3(0, 0, 0));
  auto* brain = hunter.GetComponent<AICharacterController>();
  // The next test shows a nonzero mood holding the attack while this is unset; with it set, a
  // change of mood should not thin out the attacks counted here.
  brain->BrutalMode = true;
  std::vector<double> attacks;
  double last = -1;
  for (int frame = 0; frame < 200; ++frame) {
    Step();
    // An attack shows as a change of attackTemp. The first frame is left out because there the
    // value differs merely from the starting -1, which is no attack.
    if (brain->attackTemp != last && frame > 0) attacks.push_back(brain->attackTemp);
    last = brain->attackTemp;
  }
  // Without a minimum, the loop below would pass with no attack recorded.
  ASSERT_GE(attacks.size(), 5u) << "in reach for four seconds, it attacks";
  for (size_t index = 1; index < attacks.size(); ++index)
    EXPECT_GE(attacks[index] - attacks[index - 1], brain->AttackDelay);
}

TEST_F(AIControllerTest, AMoodOtherThanZeroHoldsTheAttackWithoutBrutalMode) {
  Runtime& host = StartHost();
  SpawnAt(host, "ai/Runner", Vec3(0, 0, 1.2f));
  GameObject& hunter = SpawnAt(host, "ai/Hunter", Vec3(0, 0, 0));
  auto* brain = hunter.GetComponent<AICharacterController>();
  Step(3);
  ASSERT_TRUE(brain->ObjectTarget);
  // Taken after the target is confirmed, so an unchanged value at the end means a hunter that had
  // somebody in reach and held back, not one that saw nobody.
  const double before = brain->attackTemp;
  for (int frame = 0; frame < 60; ++frame) {
    // Mood and its time are written again before each step, so whatever the brain makes of them in
    // one frame does not carry into the next.
    brain->aiState = 2;
    brain->aiTime = 50;
    Step();
  }
  EXPECT_EQ(brain->attackTemp, before);
}

TEST_F(AIControllerTest, TurningCoversTheSameAngleInASecondAtAnyFrameRate) {
  const Quat start = Identity();
  const Vec3 right(1, 0.4f, 0);  // the height of the point looked at does not matter
  std::vector<float> headings;
  for (int rate : {30, 60, 120}) {
    Quat rotation = start;
    // Half a second at every rate: 15, 30 or 60 steps. A step closing a fixed share per frame
    // would get further at 120 than at 30; here the three must all end near 56.9 degrees.
    for (int frame = 0; frame < rate / 2; ++frame)
      rotation = AIController::TurnStep(rotation, right, 2, 1.0f / static_cast<float>(rate));
    headings.push_back(Heading(rotation));
    EXPECT_NEAR(Rotate(rotation, Vector3::forward).y, 0, 1e-4) << "yaw only";
  }
  // Half a second at rate 2 closes 1 - e^-1 of the 90 degrees, not all of them.
  for (float heading : headings) EXPECT_NEAR(heading, 90 * (1 - std::exp(-1.0f)), 0.05f);
  // At rate 10 a full second would close nearly the whole turn, so a heading of exactly 0 shows
  // that no turn was made.
  EXPECT_EQ(Heading(AIController::TurnStep(start, Vec3(0, 1, 0), 10, 1)), 0) << "straight up: no heading";
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

TEST_F(AIControllerTest, AWallRightInFrontPressesJumpThenHoldsItBackForTheRandomPause) {
  Runtime& host = StartHost();
  GameObject& hunter = SpawnAt(host, "ai/Hunter", Vec3(0, 0, 0));
  auto* brain = hunter.GetComponent<AICharacterController>();
  Step();
  CharacterMotor* motor = hunter.GetComponent<CharacterSystem>()->Motor.Get();
  ASSERT_NE(motor, nullptr);
  On(host, [&] {
    // The checker looks along the hunter's facing, so it is turned to +z, where the wall will
    // stand, whatever the step before did to it.
    hunter.GetTransform().SetRotation(Identity());
    brain->FrontObstacleChecker();
    EXPECT_FALSE(motor->inputJump) << "open ground ahead";
    GameObject& wall = host.CreateGameObject("Wall");
    wall.GetTransform().SetPosition(Vec3(0, 1, 1.0f));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(4, 2, 0.4f));  // its face 0.8 ahead
    // No frame runs between building the wall and the next check, so physics has to be told of the
    // new collider by hand.
    Physics::SyncTransforms();
    brain->FrontObstacleChecker();
    EXPECT_TRUE(motor->inputJump);
    EXPECT_GE(brain->jumpTime, 0);
    EXPECT_LE(brain->jumpTime, 1.9f + 1e-4f);
    brain->FrontObstacleChecker();
    // The pause is drawn at random from 0 up to 1.9 and may come out as 0; then nothing holds the
    // next jump back, so the check applies just to a positive draw.
    if (brain->jumpTime > 0) {
      EXPECT_FALSE(motor->inputJump) << "within the pause the jump is held back";
    }
  });
}

// Chasing a target behind a low wall, the brain (which looks ahead only now and then) still jumps at the
// wall; on open ground it never jumps.
TEST_F(AIControllerTest, AChaserJumpsAtAWallInItsWayAndNotOnOpenGround) {
  for (bool wall : {true, false}) {
    SCOPED_TRACE(wall ? "a wall in the way" : "open ground");
    machines_.clear();
    connectionIds_.clear();
    Runtime& host = StartHost();
    SpawnAt(host, "ai/Runner", Vec3(0, 0, 6));
    GameObject& hunter = SpawnAt(host, "ai/Hunter", Vec3(0, 0, 0));
    if (wall) {
      On(host, [&] {
        GameObject& block = host.CreateGameObject("Wall");
        // The block reaches from the ground to 0.8 and from z 2.35 to 2.65, across the straight
        // line from the hunter at 0 to the runner at 6.
        block.GetTransform().SetPosition(Vec3(0, 0.4f, 2.5f));
        block.AddComponent<BoxCollider>().SetSize(Vec3(6, 0.8f, 0.3f));
      });
    }
    CharacterMotor* motor = hunter.GetComponent<CharacterSystem>()->Motor.Get();
    ASSERT_NE(motor, nullptr);
    int jumps = 0;
    bool wasJumping = false;
    for (int frame = 0; frame < 150; ++frame) {  // 2.5 s: short of the runner, past the wall's foot
      Step();
      // Counts the frames where jumping begins, so one jump lasting many frames counts once.
      if (motor->IsJumping() && !wasJumping) ++jumps;
      wasJumping = motor->IsJumping();
    }
    // Guards the open-ground case: a hunter that had no target and stood still would also show no
    // jumps.
    ASSERT_TRUE(hunter.GetComponent<AICharacterController>()->ObjectTarget) << "it chased the runner";
    if (wall) {
      EXPECT_GE(jumps, 1);
    } else {
      EXPECT_EQ(jumps, 0);
    }
  }
}

TEST_F(AIControllerTest, AGuideStaysOnItsOwnersLeashAndGoesWithAVanishedOwner) {
  Runtime& machine = Machine("alone");
  GameObject& owner = TaggedAt(machine, "Untagged", Vec3(0, 0, 0));
  NavAgent* guide = nullptr;
  On(machine, [&] {
    GameObject& object = machine.CreateGameObject("Guide");
    guide = &object.AddComponent<NavAgent>();
    guide->Owner = &owner;
    guide->DistanceLimit = 1;
  });
  Step();
  On(machine, [&] { guide->GetTransform().SetPosition(Vec3(0.9f, 0, 0)); });
  Step();
  EXPECT_NEAR(guide->GetTransform().Position().x, 0.9f, 1e-5) << "within the leash it stays";
  // With a limit of 1, 1.2 is past the leash. The guide is expected at x 0, the owner's own place,
  // and not pulled back just to the leash's end at 1.
  On(machine, [&] { guide->GetTransform().SetPosition(Vec3(1.2f, 0, 0)); });
  Step();
  EXPECT_NEAR(guide->GetTransform().Position().x, 0, 1e-5) << "past it, back at the owner";
  // The Ref tests false once the guide is destroyed, while the plain pointer would then point at a
  // dead object.
  Ref<NavAgent> alive(guide);
  owner.GetTransform().SetLocalScale(Vec3(0.000001f, 0.000001f, 0.000001f));
  Step(2);
  EXPECT_FALSE(alive) << "an owner shrunk to nothing takes the guide with it";
}

}  // namespace
}  // namespace morkel::test
