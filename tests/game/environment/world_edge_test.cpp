// world_edge_test.cpp: the Forest's border stops a walker, and whatever falls below the world dies
// (a character: its own death, once) or is destroyed (a loose object).
#include "game/environment/world_edge.h"

#include "game/combat/damage_manager.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {
namespace {

// Checks the two limits of the playable world: walls around the Forest, and a height below which
// nothing survives. The border test casts rays outward from points near each side. The falling
// tests place objects above or below KillHeight directly and then step, because WorldEdge looks at
// them at intervals and not at the moment they cross.
TEST(ForestBorder, EveryWayOutMeetsAWallAboveTheHighestHill) {
  Runtime runtime({.name = "forest", .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(runtime.LoadSceneNow("Forest"));
  runtime.Step(0.02);
  const Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  for (Vec3 direction : directions)
    for (float above : {1.0f, 40.0f}) {  // by the ground, and over the terrain's highest hill
      Vec3 from = direction * 192.0f + Vec3(direction.z, 0, direction.x) * 50.0f;
      RaycastHit ground;
      ASSERT_TRUE(Physics::Raycast(from + Vec3(0, 100, 0), Vec3(0, -1, 0), ground, 200));
      from.y = ground.point.y + above;
      RaycastHit hit;
      bool stopped = Physics::Raycast(from, direction, hit, 20);
      EXPECT_TRUE(stopped) << direction.x << "," << direction.z << " at " << above;
      if (stopped) {
        EXPECT_LE(hit.distance, 10.0f) << "the wall stands at the border";
      }
    }
}

class WorldEdgeTest : public CharacterSession {};

TEST_F(WorldEdgeTest, AFallBelowTheWorldKillsACharacterOnceCreditedToItselfAndDestroysLooseObjects) {
  Runtime& host = StartHost();
  GameObject* player = PlayerOf(host, host);
  ASSERT_NE(player, nullptr);
  DamageManager* damage = player->GetComponent<DamageManager>();
  // Refs and not plain pointers, because a Ref can still be asked about its object after that
  // object has been destroyed.
  Ref<GameObject> sunkRef, restingRef;
  On(host, [&] {
    host.CreateGameObject("Edge").AddComponent<WorldEdge>().KillHeight = -14;
    // A known ID makes it possible to tell that the death was credited to the character itself.
    damage->SetNetID(7);
    damage->SetUserName("Ann");
    GameObject* sunk = &host.CreateGameObject("Sunk crate");
    sunkRef = sunk;
    sunk->AddComponent<Rigidbody>();
    sunk->GetTransform().SetPosition({3, -20, 3});
    GameObject* resting = &host.CreateGameObject("Resting crate");
    restingRef = resting;
    // Kinematic, so that it stays at height 1 instead of falling out of the world during the test.
    resting->AddComponent<Rigidbody>().SetIsKinematic(true);
    resting->GetTransform().SetPosition({3, 1, 3});
    player->GetTransform().SetPosition({0, -30, 0});
  });
  Step(3);
  EXPECT_FALSE(damage->IsAlive);
  EXPECT_EQ(damage->LastHitByID, 7) << "no one else's kill";
  // The death has already happened, and this further second gives a repeated one the chance to
  // show up in the log.
  StepSeconds(1);
  EXPECT_EQ(host.GetLog().Count("Ann died"), 1u) << "one death, however long it stays below";
  EXPECT_EQ(host.GetLog().Count("was killed by"), 0u);
  EXPECT_FALSE(sunkRef.Get());
  EXPECT_TRUE(restingRef.Get());
}

TEST_F(WorldEdgeTest, AnObjectThatFallsLaterIsFoundAtALaterLook) {
  Runtime& host = StartHost();
  Ref<GameObject> crateRef;
  On(host, [&] {
    host.CreateGameObject("Edge").AddComponent<WorldEdge>().KillHeight = -14;
    GameObject* crate = &host.CreateGameObject("Crate");
    crateRef = crate;
    crate->AddComponent<Rigidbody>().SetIsKinematic(true);
    crate->GetTransform().SetPosition({3, 1, 3});
  });
  // Looks made during this second must leave a crate above the limit alone.
  StepSeconds(1);
  ASSERT_TRUE(crateRef.Get());
  On(host, [&] { crateRef->GetTransform().SetPosition({3, -20, 3}); });
  // A look may have come just before the crate was moved, so a full interval has to pass, and the
  // 0.1 is margin.
  StepSeconds(WorldEdge::kCheckInterval + 0.1);
  EXPECT_FALSE(crateRef.Get());
}

}  // namespace
}  // namespace morkel::test
