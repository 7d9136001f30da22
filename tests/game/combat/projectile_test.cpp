// projectile_test.cpp: a thrown grenade across machines: the same arc and the same blast on the host
// and a client, nothing left behind at quit or scene unload, and the world bound.
#include "game/combat/explosion.h"
#include "game/combat/projectile.h"
#include "runtime/physics/physics.h"
#include "tests/game/combat/combat_session.h"

namespace morkel::test {
namespace {

class ProjectileTest : public CombatSession {
 protected:
  // A floor under the arena on `machine` (plain scenery, on every machine alike).
  void Floor(Runtime& machine) {
    On(machine, [&] { machine.Instantiate(*machine.Templates().Get("combat/Floor")); });
  }
  // What the server does for a throw: a "combat/Grenade" at `position` owned by (`owner`, `team`),
  // launched with `impulse`, `setup` given the projectile before it is spawned.
  template <class F>
  Projectile& Throw(Runtime& host, Vec3 position, Vec3 impulse, F&& setup) {
    RuntimeScope scope(host);
    GameObject& grenade = host.Instantiate(*host.Templates().Get("combat/Grenade"), position, Quat(1, 0, 0, 0));
    auto& projectile = *grenade.GetComponent<Projectile>();
    projectile.SetOwnerID(11);
    projectile.SetOwnerTeam(2);
    setup(projectile);
    Projectile::PrepareLaunch(grenade, impulse);
    EXPECT_TRUE(Net(host).Spawn(grenade));
    grenade.GetComponent<Rigidbody>()->AddForce(impulse, ForceMode::Impulse);
    return projectile;
  }
  Projectile& Throw(Runtime& host, Vec3 position, Vec3 impulse) {
    return Throw(host, position, impulse, [](Projectile&) {});
  }
};

TEST_F(ProjectileTest, AThrownGrenadeExplodesInTheSamePlaceOnTheHostAndAClient) {
  Runtime& host = StartHost(true);
  Runtime& client = Join(host, "client");
  Floor(host);
  Floor(client);
  Step(2);
  Projectile& grenade = Throw(host, Vec3(0, 1.5f, 1.5f), Vec3(0.5f, 1, 2));
  const uint32_t id = IdOf(grenade);
  Step(3);
  auto* copy = Net(client).FindObject(id);
  ASSERT_NE(copy, nullptr);
  EXPECT_GT(copy->GetTransform().Position().z, 1.55f) << "the client's copy flies too";
  StepSeconds(2.2);
  EXPECT_EQ(Net(host).FindObject(id), nullptr);
  EXPECT_EQ(Net(client).FindObject(id), nullptr);
  std::vector<Explosion*> blasts[2] = {host.FindObjectsOfType<Explosion>(), client.FindObjectsOfType<Explosion>()};
  ASSERT_EQ(blasts[0].size(), 1u);
  ASSERT_EQ(blasts[1].size(), 1u);
  const Vec3 here = blasts[0][0]->GetTransform().Position();
  const Vec3 there = blasts[1][0]->GetTransform().Position();
  EXPECT_GT(here.z, 3) << "it flew before it went off";
  EXPECT_LT(Distance(here, there), 1.0f);
  for (Explosion* blast : {blasts[0][0], blasts[1][0]}) {
    EXPECT_EQ(blast->OwnerID, 11);
    EXPECT_EQ(blast->OwnerTeam, 2);
  }
  EXPECT_EQ(Logged(host, "event: blast"), 1u);
  EXPECT_EQ(Logged(client, "event: blast"), 1u);
}

TEST_F(ProjectileTest, AGrenadeTornDownAtQuitOrWithItsSceneLeavesNothing) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "scene unload");
    Runtime& host = StartHost(true);
    Runtime& client = Join(host, "client");
    Throw(host, Vec3(0, 10, 0), Vec3(0, 0, 0));
    Step(5);
    if (quit) {
      for (Runtime* machine : {&client, &host}) On(*machine, [&] { machine->Shutdown(); });
    } else {
      for (Runtime* machine : {&client, &host}) On(*machine, [&] { EXPECT_TRUE(machine->LoadSceneNow("arena")); });
      StepSeconds(2.5);
    }
    EXPECT_EQ(Logged(host, "event: blast"), 0u);
    EXPECT_EQ(Logged(client, "event: blast"), 0u);
    machines_.clear();
  }
}

TEST_F(ProjectileTest, AGrenadeLeavingTheWorldBoundIsDestroyedBeforeItsFuse) {
  Runtime& host = StartHost(true);
  Runtime& client = Join(host, "client");
  Net(host).Settings().worldBound = 50;
  Projectile& grenade = Throw(host, Vec3(0, 1, 0), Vec3(0, 100, 0), [](Projectile& p) { p.Duration = 100; });
  const uint32_t id = IdOf(grenade);
  Step(3);
  ASSERT_NE(Net(client).FindObject(id), nullptr);
  StepSeconds(1);
  EXPECT_EQ(Net(host).FindObject(id), nullptr);
  EXPECT_EQ(Net(client).FindObject(id), nullptr);
}

}  // namespace
}  // namespace morkel::test
