// projectile_test.cpp: a thrown grenade across machines: the same arc and the same blast on the host
// and a client, nothing left behind at quit, scene unload or a pick-up, the world bound, and thin
// ground that a fast grenade does not pass through.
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

TEST_F(ProjectileTest, AGrenadeTornDownAtQuitOrWithItsSceneOrPickedUpLeavesNothing) {
  enum class End { Quit, SceneUnload, PickedUp };
  for (const End end : {End::Quit, End::SceneUnload, End::PickedUp}) {
    SCOPED_TRACE(static_cast<int>(end));
    Runtime& host = StartHost(true);
    Runtime& client = Join(host, "client");
    Projectile& grenade = Throw(host, Vec3(0, 10, 0), Vec3(0, 0, 0));
    Step(5);
    switch (end) {
      case End::Quit:
        for (Runtime* machine : {&client, &host}) On(*machine, [&] { machine->Shutdown(); });
        break;
      case End::SceneUnload:
        for (Runtime* machine : {&client, &host}) On(*machine, [&] { EXPECT_TRUE(machine->LoadSceneNow("arena")); });
        StepSeconds(2.5);
        break;
      case End::PickedUp:
        On(host, [&] {
          grenade.GetGameObject().SendMessage("Pickup", static_cast<Component*>(nullptr));
          Net(host).Destroy(grenade.GetGameObject());
        });
        StepSeconds(0.5);
        EXPECT_TRUE(client.FindObjectsOfType<Projectile>().empty()) << "gone everywhere";
        break;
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
  // Thrown up beside the host's soldier, not into its head.
  Projectile& grenade = Throw(host, Vec3(5, 1, 0), Vec3(0, 100, 0), [](Projectile& p) { p.Duration = 100; });
  const uint32_t id = IdOf(grenade);
  Step(3);
  ASSERT_NE(Net(client).FindObject(id), nullptr);
  StepSeconds(1);
  EXPECT_EQ(Net(host).FindObject(id), nullptr);
  EXPECT_EQ(Net(client).FindObject(id), nullptr);
}

TEST_F(ProjectileTest, AFastGrenadeDoesNotPassThroughThinGround) {
  Runtime& machine = Machine("solo");
  Rigidbody* body = nullptr;
  On(machine, [&] {
    machine.Instantiate(*machine.Templates().Get("combat/Plate"));
    GameObject& grenade = machine.Instantiate(*machine.Templates().Get("combat/Grenade"), Vec3(0, 1, 0), Quat(1, 0, 0, 0));
    grenade.GetComponent<Projectile>()->Duration = 100;
    body = grenade.GetComponent<Rigidbody>();
    body->SetVelocity(Vec3(6, -25, 0));
  });
  StepSeconds(4);
  EXPECT_GT(body->GetTransform().Position().y, 0) << "it bounced and came to rest on the ground it hit";
  EXPECT_LT(body->GetTransform().Position().y, 0.5f);
}

}  // namespace
}  // namespace morkel::test
