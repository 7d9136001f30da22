// enemy_spawner_test.cpp: the enemy zone's waking, its spawn points, its limit and its list.
#include "game/ai/enemy_spawner.h"

#include "game/combat/damage_manager.h"
#include "tests/game/ai/ai_session.h"

#include <set>
#include <utility>

namespace morkel::test {
namespace {

// Runs enemy zones on a dedicated host, which has no player of its own, so a zone wakes just for a
// tagged object the test places or with PlayerEnter switched off. Zone spawns the zone object and
// narrows it to a single template; the test then sets limit and interval, steps time and reads
// spawnList. Bare tokens serve where position or list length matters, hunters where death does.
// RandomOffset is checked alone, without a machine.
class EnemySpawnerTest : public AISession {
 protected:
  // A zone of `scale` at `position` on `host` making copies of `templateId`.
  EnemySpawner& Zone(Runtime& host, Vec3 position, Vec3 scale, const std::string& templateId) {
    GameObject& object = SpawnAt(host, "ai/Zone", position);
    object.GetTransform().SetLocalScale(scale);
    auto& zone = *object.GetComponent<EnemySpawner>();
    zone.Objectman = {host.Templates().Get(templateId)};
    return zone;
  }
};

TEST_F(EnemySpawnerTest, OffsetsAreWholeUnitsOfTheZoneWithTheUpperBoundLeftOut) {
  struct Case {
    Vec3 scale;
    int minX, maxX, minZ, maxZ;
  };
  Random random(5);
  // Half the width is cut to a whole number before drawing: 3.9 gives 1 and so -1 to 0, 7 gives 3
  // and so -3 to 2. A width of 1 gives 0, an empty range that yields offset 0.
  for (const Case& c : {Case{{20, 1, 10}, -10, 9, -5, 4}, Case{{1, 1, 1}, 0, 0, 0, 0},
                        Case{{3.9f, 1, 1}, -1, 0, 0, 0}, Case{{1, 1, 7}, 0, 0, -3, 2}}) {
    // The sets are ordered, so their ends are the smallest and largest offset drawn, and a full
    // count between them means no gaps.
    std::set<int> xs, zs;
    // The widest range has 20 values, so 2000 draws leave practically no chance of missing one,
    // and the fixed seed repeats the same draws every run.
    for (int draw = 0; draw < 2000; ++draw) {
      const Vec3 offset = EnemySpawner::RandomOffset(c.scale, random);
      EXPECT_EQ(offset.y, 0);
      xs.insert(static_cast<int>(offset.x));
      zs.insert(static_cast<int>(offset.z));
      EXPECT_EQ(offset.x, static_cast<float>(static_cast<int>(offset.x)));
    }
    EXPECT_EQ(*xs.begin(), c.minX) << c.scale.x;
    EXPECT_EQ(*xs.rbegin(), c.maxX) << c.scale.x;
    EXPECT_EQ(xs.size(), static_cast<size_t>(c.maxX - c.minX + 1)) << "every whole offset comes up";
    EXPECT_EQ(*zs.begin(), c.minZ) << c.scale.z;
    EXPECT_EQ(*zs.rbegin(), c.maxZ) << c.scale.z;
  }
}

TEST_F(EnemySpawnerTest, AZoneWakesForAPlayerCloserThanItsWidthAndDropsItsEnemiesOntoTheGround) {
  Runtime& host = StartHost();
  EnemySpawner& zone = Zone(host, Vec3(0, 2, 0), Vec3(20, 1, 10), "ai/Token");
  zone.TimeSpawn = 0.2f;
  GameObject& player = TaggedAt(host, "Player", Vec3(20.5f, 0, 0));
  // A second is five spawn intervals, so an empty list means the zone is asleep and not merely
  // waiting.
  StepSeconds(1);
  EXPECT_FALSE(zone.OnActive);
  EXPECT_TRUE(zone.spawnList.empty()) << "a player 20.5 units away leaves a zone 20 wide asleep";
  player.GetTransform().SetPosition(Vec3(0, 0, 19.3f));  // 19.4 from the zone's middle
  StepSeconds(0.5);
  EXPECT_TRUE(zone.OnActive);
  ASSERT_FALSE(zone.spawnList.empty());
  for (const Ref<GameObject>& enemy : zone.spawnList) {
    const Vec3 at = enemy->GetTransform().Position();
    EXPECT_NEAR(at.y, 0, 1e-3) << "dropped from the zone's height onto the ground";
    // The zone stands at x and z 0, so its enemies must lie within the offsets the test above
    // expects for the same scale.
    EXPECT_TRUE(at.x >= -10 && at.x <= 9 && at.z >= -5 && at.z <= 4) << at.x << ", " << at.z;
  }
}

TEST_F(EnemySpawnerTest, AKilledEnemyCountsUntilItsObjectIsDestroyedThenItIsReplaced) {
  Runtime& host = StartHost();
  EnemySpawner& zone = Zone(host, Vec3(60, 1, 0), Vec3(4, 1, 4), "ai/Hunter");
  zone.MaxObject = 2;
  zone.TimeSpawn = 0.5f;
  zone.PlayerEnter = false;
  // Three intervals pass but the list stops at two, which is the limit at work.
  StepSeconds(1.5);
  ASSERT_EQ(zone.spawnList.size(), 2u);
  GameObject& first = *zone.spawnList.front();
  Kill(host, first);
  StepSeconds(4);
  EXPECT_EQ(zone.ObjectsNumber, 2) << "the dead one still counts while its body lies there";
  EXPECT_TRUE(zone.spawnList.front() == &first);
  // Now 5.6 seconds after the death: five for the body to go and at most one interval of 0.5 until
  // the replacement.
  StepSeconds(1.6);  // destroyed five seconds after the death, then replaced at the next spawn time
  EXPECT_EQ(zone.spawnList.size(), 2u);
  EXPECT_FALSE(zone.spawnList.front() == &first);
  for (const Ref<GameObject>& enemy : zone.spawnList) EXPECT_TRUE(enemy->GetComponent<DamageManager>()->IsAlive);
}

TEST_F(EnemySpawnerTest, TenThousandSpawnsAndDestructionsLeaveTheListBounded) {
  Runtime& host = StartHost();
  EnemySpawner& zone = Zone(host, Vec3(0, 1, 0), Vec3(2, 1, 2), "ai/Token");
  // The limit is far above the expected length, so a short list must come from destroyed entries
  // being dropped, not from the limit.
  zone.MaxObject = 1000;
  zone.TimeSpawn = 0;
  zone.PlayerEnter = false;
  size_t spawned = 0;
  size_t longest = 0;
  Ref<GameObject> last;
  // Spawns are counted, not frames; the cap of 12000 ends the loop if spawning stalls, and the
  // count below then fails.
  for (int frame = 0; frame < 12000 && spawned < 10000; ++frame) {
    Step();
    longest = std::max(longest, zone.spawnList.size());
    // A different object at the back of the list is taken as a new spawn.
    if (!zone.spawnList.empty() && !(zone.spawnList.back() == last.Get())) {
      ++spawned;
      last = zone.spawnList.back();
    }
    On(host, [&] {
      for (const Ref<GameObject>& enemy : zone.spawnList) Destroy(enemy.Get());
    });
  }
  EXPECT_EQ(spawned, 10000u);
  EXPECT_LE(longest, 2u);
}

}  // namespace
}  // namespace morkel::test
