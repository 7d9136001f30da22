// item_spawner_test.cpp: a spawner on the server keeps at most ItemMax of its items in the world, lands
// them on the ground below it, refills a picked-up place one interval later, and never reaches clients.
#include "game/items/item_data.h"
#include "game/world/item_spawner.h"
#include "tests/game/world/world_session.h"

namespace morkel::test {
namespace {

class ItemSpawnerTest : public WorldSession {
 protected:
  int ItemsOn(Runtime& machine) {
    RuntimeScope scope(machine);
    return static_cast<int>(machine.FindObjectsOfType<ItemData>().size());
  }
};

TEST_F(ItemSpawnerTest, NeverMoreThanItemMaxAndAPickedUpPlaceRefillsAnIntervalLater) {
  ItemSpawner* spawner = nullptr;
  On(*host, [&] {
    GameObject& object = host->Instantiate(*host->Templates().Get("world/Spawner"), Vec3(0, 3, 5), Identity());
    EXPECT_TRUE(Net(*host).Spawn(object));
    spawner = object.GetComponent<ItemSpawner>();
  });
  Step(3);
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(Net(*client).FindObject(NetIdOf(&spawner->GetGameObject())), nullptr) << "server only";
  ASSERT_EQ(spawner->itemList.size(), 1u) << "one at start";
  GameObject* first = spawner->itemList.front().Get();
  ASSERT_NE(first, nullptr);
  EXPECT_LT(glm::distance(first->GetTransform().Position(), Vec3(0, -0.4f, 5)), 1e-3f)
      << "on the floor's top (y -0.5) plus the offset, straight below a spawner of scale 1";

  StepSeconds(30);
  EXPECT_EQ(spawner->ObjectsNumber, 3);
  EXPECT_EQ(ItemsOn(*host), 3);
  EXPECT_EQ(ItemsOn(*client), 3);

  On(*host, [&] { host->Destroy(first); });
  StepSeconds(1.5);
  EXPECT_EQ(ItemsOn(*host), 2) << "the interval restarts when a place frees";
  StepSeconds(1);
  EXPECT_EQ(ItemsOn(*host), 3);
  EXPECT_EQ(ItemsOn(*client), 3);
  StepSeconds(10);
  EXPECT_EQ(ItemsOn(*host), 3);
}

}  // namespace
}  // namespace morkel::test
