// fps_ray_active_test.cpp: shots (seeded spread, penetration, tags, the shooter's own colliders), the
// melee cone, and the looking and interaction rays.
#include "game/character/fps_ray_active.h"

#include "game/character/character_system.h"
#include "runtime/core/core.h"
#include "runtime/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {

// Writes "<message>:<object>" for every ray message its object receives.
class RayRecorder : public Component {
  MORKEL_COMPONENT(RayRecorder, Component)
 public:
  void OnHit(DamagePackage pack) { Note("OnHit", pack); }
  void OnHitTest(DamagePackage pack) { Note("OnHitTest", pack); }
  void GetInfo() { journal->push_back("GetInfo:" + GetGameObject().Name()); }
  // Keeps the sender's component as well as the journal line, so a test can check which character
  // the ray handed over.
  void Pickup(Component* character) {
    journal->push_back("Pickup:" + GetGameObject().Name());
    picker = character;
  }
  void PickupLocal(Component*) { journal->push_back("PickupLocal:" + GetGameObject().Name()); }

  // Must point at a journal before the first message arrives, since every handler writes through
  // it. Only packs may stay null.
  std::vector<std::string>* journal = nullptr;
  std::vector<DamagePackage>* packs = nullptr;
  Component* picker = nullptr;

 private:
  // Shared by both damage messages: the journal keeps who was hit and in what order, and packs
  // keeps the matching package at the same index while no other message is recorded.
  void Note(const char* message, const DamagePackage& pack) {
    journal->push_back(std::string(message) + ":" + GetGameObject().Name());
    if (packs) packs->push_back(pack);
  }
};

// The strings are the message names the rays send; each is bound here to the method that records
// it.
MORKEL_REGISTER_COMPONENT(RayRecorder, Receive("OnHit", &RayRecorder::OnHit),
                          Receive("OnHitTest", &RayRecorder::OnHitTest), Receive("GetInfo", &RayRecorder::GetInfo),
                          Receive("Pickup", &RayRecorder::Pickup), Receive("PickupLocal", &RayRecorder::PickupLocal));

namespace {

// One machine with a shooter and the targets a test adds. The recorders hold raw pointers into
// this object's journal and packs, so it must stay in place while its targets exist.
class RayWorld {
 public:
  explicit RayWorld(const std::string& name)
      : runtime_({.name = name, .captureLog = true, .echoLog = false}), scope_(runtime_) {
    GameObject& shooter = runtime_.CreateGameObject("shooter");
    ray = &shooter.AddComponent<FPSRayActive>();
  }

  // A 1-unit box at `position` with a recorder.
  GameObject& Target(const std::string& name, Vec3 position, const std::string& tag = "Untagged",
                     GameObject* parent = nullptr) {
    GameObject& object = runtime_.CreateGameObject(name, parent);
    object.GetTransform().SetPosition(position);
    object.SetTag(tag);
    object.AddComponent<BoxCollider>();
    RayRecorder& recorder = object.AddComponent<RayRecorder>();
    // All targets write to the same two lists, so the journal shows the order of hits across
    // objects.
    recorder.journal = &journal;
    recorder.packs = &packs;
    return object;
  }

  Runtime& GetRuntime() { return runtime_; }

  FPSRayActive* ray = nullptr;
  std::vector<std::string> journal;
  std::vector<DamagePackage> packs;

 private:
  // Declared after the lists and before the scope. Members are destroyed in reverse, so the scope
  // ends first, then the runtime with its recorders, and the lists they point to go last.
  Runtime runtime_;
  RuntimeScope scope_;
};

constexpr Vec3 kForward{0, 0, 1};

TEST(FPSRayActive, SeedZeroHasNoSpreadAndOtherSeedsDrawThreeOffsetsPerRayInOrder) {
  // The spread is at its largest, 255, so an unchanged direction can only come from the seed being
  // 0.
  for (Vec3 d : FPSRayActive::ShotDirections(kForward, 4, 255, 0)) EXPECT_EQ(d, kForward);
  // Seed 1 in [-20, 20) draws -20, 9, -5, -5, 13, 12 first (the generator's golden sequence).
  std::vector<Vec3> rays = FPSRayActive::ShotDirections(kForward, 2, 20, 1);
  ASSERT_EQ(rays.size(), 2u);
  // Each ray uses up three draws as x, y and z, in thousandths. Ray 0 becomes (-0.02, 0.009,
  // 0.995); ray 1 continues with the fourth draw and becomes (-0.005, 0.013, 1.012). The sums are
  // compared exactly, so the directions are not normalized.
  EXPECT_EQ(rays[0], kForward + Vec3(-20, 9, -5) * 0.001f);
  EXPECT_EQ(rays[1], kForward + Vec3(-5, 13, 12) * 0.001f);
  EXPECT_TRUE(FPSRayActive::ShotDirections(kForward, 0, 20, 1).empty());
}

TEST(FPSRayActive, TwoMachinesTraceTheSameHitsFromTheSameSeed) {
  auto shoot = [](const std::string& name) {
    RayWorld world(name);
    // A row of narrow posts that a spread of 100 thousandths scatters rays across.
    for (int i = 0; i < 7; ++i) {
      // The posts stand at x = -0.75 to 0.75 in steps of 0.25.
      GameObject& post = world.Target("post" + std::to_string(i), {(i - 3) * 0.25f, 0, 5});
      // A width of 0.2 leaves gaps of 0.05 between posts, so a small change in a ray can change
      // the post it hits or make it miss. The height of 3 keeps the vertical spread, about half a
      // unit at this distance, from mattering.
      post.GetComponent<BoxCollider>()->SetSize({0.2f, 3, 0.2f});
    }
    EXPECT_TRUE(world.ray->ShootRay({0, 0, 0}, kForward, 8, 100, 77, 10, 20, 1, 4, 2));
    // Copies leave the lambda because the world, and the lists in it, end here.
    return std::make_pair(world.journal, world.packs);
  };
  auto [journalA, packsA] = shoot("a");
  auto [journalB, packsB] = shoot("b");
  EXPECT_EQ(journalA, journalB);
  EXPECT_EQ(packsA, packsB);
  // Two empty journals would also be equal, so this makes sure that several rays really hit.
  EXPECT_GT(journalA.size(), 1u);
}

// Each row puts a, b and c on one line at 2, 4 and 6 units and fires a single ray. A scene object
// is itself hit before it ends the ray, while a player is neither hit nor counted: with hitmax 1
// and a player in front, b still receives the hit.
TEST(FPSRayActive, PenetrationStopsAtHitmaxOrASceneObjectAndPassesPlayers) {
  struct Case {
    const char* name;
    uint8_t hitmax;
    const char* tagA;
    const char* tagB;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"hitmax 0 is one", 0, "Untagged", "Untagged", {"OnHit:a"}},
      {"hitmax 1", 1, "Untagged", "Untagged", {"OnHit:a"}},
      {"hitmax 2", 2, "Untagged", "Untagged", {"OnHit:a", "OnHit:b"}},
      {"scene ends the ray", 9, "Untagged", "scene", {"OnHit:a", "OnHit:b"}},
      {"scene first", 9, "scene", "Untagged", {"OnHit:a"}},
      {"player passed", 1, "Player", "Untagged", {"OnHit:b"}},
      {"all", 9, "Untagged", "Untagged", {"OnHit:a", "OnHit:b", "OnHit:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RayWorld world("t");
    // Created far to near, so the broadphase order is not the distance order.
    world.Target("c", {0, 0, 6});
    world.Target("b", {0, 0, 4}, c.tagB);
    world.Target("a", {0, 0, 2}, c.tagA);
    // The range of 10 covers all three targets, so only hitmax and the tags decide where the ray
    // ends.
    bool hit = world.ray->ShootRay({0, 0, 0}, kForward, 1, 0, 0, 7, 10, c.hitmax, 3, 1);
    EXPECT_EQ(hit, !c.expected.empty());
    EXPECT_EQ(world.journal, c.expected);
  }
}

TEST(FPSRayActive, ShotPackageCarriesTheHitAndTheShooter) {
  RayWorld world("t");
  world.Target("a", {0, 0, 2});
  EXPECT_TRUE(world.ray->ShootRayTest({0, 0, 0}, kForward, 1, 0, 0, 33, 10, 1, 12, 4));
  ASSERT_EQ(world.journal, std::vector<std::string>{"OnHitTest:a"});
  // Safe to index because the assertion above stops the test unless exactly one message arrived.
  const DamagePackage& pack = world.packs[0];
  // The box is one unit deep and centred at z = 2, so its near face is at 2 - 0.5 = 1.5, and the
  // normal there points back at the shooter.
  EXPECT_NEAR(pack.Position.z, 1.5f, 1e-4f);
  EXPECT_NEAR(pack.Normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(pack.Direction, kForward);
  EXPECT_EQ(pack.Damage, 33);
  EXPECT_EQ(pack.ID, 12);
  EXPECT_EQ(pack.Team, 4);
  EXPECT_EQ(pack.DamageType, 0);
  // Fired the other way, the three rays meet nothing and the call returns false.
  EXPECT_FALSE(world.ray->ShootRay({0, 0, 0}, -kForward, 3, 0, 0, 33, 10, 1, 12, 4));
}

TEST(FPSRayActive, ShooterNeverHitsItsOwnHierarchy) {
  RayWorld world("t");
  GameObject& rig = world.GetRuntime().CreateGameObject("rig");
  GameObject& shooter = world.ray->GetGameObject();
  // With a common parent, the exclusion has to cover the whole hierarchy from the rig down and not
  // just the shooter's children.
  shooter.GetTransform().SetParent(&rig.GetTransform());
  // Both own objects are tagged scene and stand before the enemy, so hitting either one would end
  // the ray and the enemy would get no message.
  world.Target("own child", {0, 0, 1}, "scene", &shooter);
  world.Target("sibling", {0, 0, 2}, "scene", &rig);
  world.Target("enemy", {0, 0, 4});
  EXPECT_TRUE(world.ray->ShootRay({0, 0, 0}, kForward, 1, 0, 0, 1, 10, 1, 0, 0));
  EXPECT_EQ(world.journal, std::vector<std::string>{"OnHit:enemy"});
}

TEST(FPSRayActive, SingleRayAndShootOnceTakeTheNearestWithoutFilters) {
  RayWorld world("t");
  world.Target("player", {0, 0, 2}, "Player");
  world.Target("far", {0, 0, 4});
  // Two rays without spread give two hits on the same object. The Player tag, which ShootRay
  // passes through, does not protect it here.
  EXPECT_TRUE(world.ray->ShootSingleRay({0, 0, 0}, kForward, 2, 0, 0, 5, 10, 1, 0));
  EXPECT_EQ(world.journal, (std::vector<std::string>{"OnHit:player", "OnHit:player"}));
  world.journal.clear();
  // Emptied together with the journal so that packs[0] below belongs to ShootRayOnce, whose damage
  // is a fixed 50.
  world.packs.clear();
  world.ray->ShootRayOnce({0, 0, 0}, kForward, 1, 0);
  EXPECT_EQ(world.journal, std::vector<std::string>{"OnHit:player"});
  EXPECT_EQ(world.packs[0].Damage, 50);
  world.journal.clear();
  // A range of 1 ends before the player's near face at 1.5.
  EXPECT_FALSE(world.ray->ShootSingleRayTest({0, 0, 0}, kForward, 1, 0, 0, 5, 1, 1, 0));
  EXPECT_TRUE(world.journal.empty());
}

TEST(FPSRayActive, OverlapHitsEveryColliderInTheConeAndTheTestSendsNothing) {
  RayWorld world("t");
  GameObject& ahead = world.Target("ahead", {0, 0, 1});
  ahead.AddComponent<SphereCollider>();  // two colliders: two hits
  // Within 2 units, but its direction has a cosine of 0.5 / sqrt(2.5), about 0.32, to forward, so
  // it falls outside the cone set by 0.5.
  world.Target("side", {1.5f, 0, 0.5f});
  world.Target("behind", {0, 0, -1});
  world.Target("own", {0, 0, 0.5f}, "Untagged", &world.ray->GetGameObject());
  world.Target("far", {0, 0, 5});
  EXPECT_TRUE(world.ray->OverlapTest({0, 0, 0}, kForward, 9, 2, 0.5f, 6, 1));
  EXPECT_TRUE(world.journal.empty());
  EXPECT_FALSE(world.GetRuntime().GetLog().Contains("ahead"));
  EXPECT_TRUE(world.ray->Overlap({0, 0, 0}, kForward, 9, 2, 0.5f, 6, 1));
  EXPECT_EQ(world.journal, (std::vector<std::string>{"OnHit:ahead", "OnHit:ahead"}));
  // A melee hit reports the object's position and the swing's direction, not a surface point and
  // its normal as a shot does.
  EXPECT_EQ(world.packs[0].Position, Vec3(0, 0, 1));
  EXPECT_EQ(world.packs[0].Normal, kForward);
  EXPECT_EQ(world.packs[0].Damage, 9);
  // Overlap also logs an object that is near but outside the cone, although that object gets no
  // message.
  EXPECT_TRUE(world.GetRuntime().GetLog().Contains("behind"));
  EXPECT_FALSE(world.ray->OverlapTest({0, 0, 0}, Vec3(0, 1, 0), 9, 2, 0.9f, 6, 1));
}

TEST(FPSRayActive, LookingAndInteractionReachBehindWallsWithinThreeUnits) {
  RayWorld world("t");
  CharacterSystem& character = world.ray->GetGameObject().AddComponent<CharacterSystem>();
  // A scene object, which would end a shot, does not stop these rays from reaching the item behind
  // it.
  world.Target("wall", {0, 0, 1}, "scene");
  GameObject& item = world.Target("item", {0, 0, 2.2f});
  // Its near face is at 3.5, past the reach of three units.
  world.Target("beyond", {0, 0, 4});
  // Takes a copy and sorts it, because the order in which these rays report objects is not part of
  // what is checked.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  world.ray->CheckingRay({0, 0, 0}, kForward);
  EXPECT_EQ(sorted(world.journal), (std::vector<std::string>{"GetInfo:item", "GetInfo:wall"}));
  world.journal.clear();
  world.ray->ActiveRay({0, 0, 0}, kForward);
  EXPECT_EQ(sorted(world.journal), (std::vector<std::string>{"Pickup:item", "Pickup:wall"}));
  EXPECT_EQ(item.GetComponent<RayRecorder>()->picker, &character);
  world.journal.clear();
  world.ray->ActiveLocalRay({0, 0, 0}, kForward);
  EXPECT_EQ(sorted(world.journal), (std::vector<std::string>{"PickupLocal:item", "PickupLocal:wall"}));
}

TEST(FPSRayActive, TagChecksFollowTheLists) {
  RayWorld world("t");
  GameObject& object = world.Target("o", {0, 0, 9}, "Enemy");
  // The two checks answer in opposite senses: being listed in IgnoreTag makes tagCheck false,
  // while being listed in DestroyerTag makes tagDestroyerCheck true.
  EXPECT_TRUE(world.ray->tagCheck(object));
  EXPECT_FALSE(world.ray->tagDestroyerCheck(object));
  world.ray->IgnoreTag = {"Player", "Enemy"};
  world.ray->DestroyerTag = {"Enemy"};
  EXPECT_FALSE(world.ray->tagCheck(object));
  EXPECT_TRUE(world.ray->tagDestroyerCheck(object));
}

}  // namespace
}  // namespace morkel::test
