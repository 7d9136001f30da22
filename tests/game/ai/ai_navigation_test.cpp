// ai_navigation_test.cpp: a navigating AI character walking its body over the ground, held by walls,
// and seen alike by the server and a client.
#include "game/ai/ai_character_controller_nav.h"

#include "game/character/character_system.h"
#include "runtime/physics/physics.h"
#include "tests/game/ai/ai_session.h"

#include <algorithm>

namespace morkel::test {
namespace {

// Lets a navigating walker chase a runner or a player over the flat meadow for some seconds, then
// judges where its body ended up. The first test watches the body alone, on a dedicated host, with
// a wall added on the way. The second has a host and a client and compares the server's walker
// with the client's copy, which is found by net id.
class AINavigationTest : public AISession {};

TEST_F(AINavigationTest, AWalkerStaysOnTheGroundAndAWallPutInItsWayStopsIt) {
  Runtime& host = StartHost();
  SpawnAt(host, "ai/Runner", Vec3(0, 0, 14));
  GameObject& walker = SpawnAt(host, "ai/Walker", Vec3(0, 0, 0));
  StepSeconds(1);
  const float moved = walker.GetTransform().Position().z;
  EXPECT_GT(moved, 0.5f) << "it sets off towards the runner";
  On(host, [&] {
    GameObject& wall = host.CreateGameObject("Wall");
    // The wall goes up after the walker has set off, between it and the runner at 14. It spans x
    // -15 to 15, so going round it would be a long detour.
    wall.GetTransform().SetPosition(Vec3(0, 1, 5));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(30, 2, 0.4f));
  });
  // Both extremes start far outside any real height, so the first sample replaces them.
  float lowest = 1e9f, highest = -1e9f;
  for (int frame = 0; frame < 400; ++frame) {
    Step();
    const float y = walker.GetTransform().Position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  const Vec3 at = walker.GetTransform().Position();
  // Wall centre 5, less half its thickness 0.2, less 0.3 for the capsule, plus 0.05 of slack: the
  // walker's middle must stay short of 4.55.
  EXPECT_LT(at.z, 5 - 0.2f - 0.3f + 0.05f) << "the capsule is held in front of the wall";
  EXPECT_GT(at.z, 3.5f) << "it walked up to the wall";
  EXPECT_GT(lowest, -0.05f);
  EXPECT_LT(highest, 0.1f) << "it never left the ground";
}

TEST_F(AINavigationTest, AWalkerChasingTheClientsCharacterStopsWhereBothMachinesSeeIt) {
  Runtime& host = StartHost(false);
  Runtime& client = Join(host, "client");
  GameObject* hostPlayer = ConnectionOf(host, host)->PlayerObject();
  GameObject* clientPlayer = ConnectionOf(host, client)->PlayerObject();
  ASSERT_TRUE(hostPlayer && clientPlayer);
  // Both players are moved on the host's copies. With its own player this far off, the client's
  // character, about 9.2 away, is the one left to chase.
  hostPlayer->GetTransform().SetPosition(Vec3(80, 0, 0));  // beyond the chase range
  clientPlayer->GetTransform().SetPosition(Vec3(2, 0, 9));
  GameObject& walker = SpawnAt(host, "ai/Walker", Vec3(0, 0, 0));
  StepSeconds(9);
  auto* brain = walker.GetComponent<AICharacterControllerNav>();
  EXPECT_TRUE(brain->ObjectTarget == clientPlayer);
  const Vec3 stopped = walker.GetTransform().Position();
  EXPECT_LT(Distance(stopped, clientPlayer->GetTransform().Position()), brain->DistanceAttack + 0.2f);
  StepSeconds(2);
  // Being near the target once could also be a walker passing by; standing still two seconds later
  // shows it really stopped.
  EXPECT_LT(Distance(walker.GetTransform().Position(), stopped), 0.05f) << "it stopped by its target";
  auto* copy = CopyOf<CharacterSystem>(client, walker);
  ASSERT_NE(copy, nullptr);
  EXPECT_LT(Distance(copy->GetTransform().Position(), walker.GetTransform().Position()), 0.1f);
}

}  // namespace
}  // namespace morkel::test
