// loot_test.cpp: what dying things leave: a creature's loot with its listed count, a breakable crate's
// item as the template has it, both on the ground and on every machine.
#include "game/items/item_data.h"
#include "tests/game/world/world_session.h"

namespace morkel::test {
namespace {

class LootTest : public WorldSession {
 protected:
  // The world items named `name` on `machine`.
  std::vector<ItemData*> Items(Runtime& machine, const std::string& name) {
    RuntimeScope scope(machine);
    std::vector<ItemData*> found;
    for (ItemData* item : machine.FindObjectsOfType<ItemData>())
      if (item->ItemName == name) found.push_back(item);
    return found;
  }
  void Kill(uint32_t id) {
    On(*host, [&] {
      DamageManager* target = CopyOf<DamageManager>(*host, id);
      ASSERT_NE(target, nullptr);
      target->ApplyDamage(255, Vector3::forward, -1, 0);
    });
    Step(6);
  }
};

TEST_F(LootTest, ACreatureDropsItsListedCountAndACrateItsItem) {
  Kill(Spawn("character/Deer", Vec3(3, 2, 3)));
  std::vector<ItemData*> apples = Items(*client, "Apple");
  ASSERT_EQ(apples.size(), 1u);
  EXPECT_EQ(apples.front()->Quantity, 5);
  EXPECT_LT(glm::distance(apples.front()->GetTransform().Position(), Vec3(3, -0.4f, 3)), 1e-3f) << "on the ground";

  Kill(Spawn("world/Chest", Vec3(-3, 0, 3)));
  std::vector<ItemData*> rifles = Items(*client, "Rifle");
  ASSERT_EQ(rifles.size(), 1u);
  EXPECT_EQ(rifles.front()->Quantity, 1);
  Vec3 at = rifles.front()->GetTransform().Position();
  EXPECT_FLOAT_EQ(at.x, -3);
  EXPECT_FLOAT_EQ(at.z, 3);
  EXPECT_EQ(Items(*host, "Rifle").size(), 1u) << "spawned once, by the server";
}

}  // namespace
}  // namespace morkel::test
