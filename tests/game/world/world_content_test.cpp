// world_content_test.cpp: the shipped world objects as content: they load without a content error, a
// house's door swings its own leaf, the shop and the loot offer catalogue items, the player leaves a
// real backpack, and the link sign's address is one the game opens.
#include "game/items/item_backpack.h"
#include "game/items/item_data.h"
#include "game/world/character_item_droper.h"
#include "game/world/door_frame.h"
#include "game/world/door_opener.h"
#include "game/world/item_shop.h"
#include "game/world/link_active.h"
#include "game/world/link_opener.h"
#include "game/world/treasure_box.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

class WorldContent : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime.LoadSceneNow("bootstrap")); }
  void TearDown() override {
    for (const Log::Line& line : runtime.GetLog().Captured())
      EXPECT_NE(line.level, Log::Level::Error) << line.text;
  }
  GameObject& Make(const std::string& id) {
    GameObject* original = runtime.Templates().Get(id);
    EXPECT_NE(original, nullptr) << id;
    return runtime.Instantiate(*original, Vec3(0, 0, 0), Identity());
  }
  // Every entry is a catalogue item (the catalogue gave it an ID).
  static void ExpectCatalogued(const std::vector<Ref<ItemData>>& items) {
    EXPECT_FALSE(items.empty());
    for (const Ref<ItemData>& item : items) {
      ASSERT_NE(item.Get(), nullptr);
      EXPECT_FALSE(item->ItemID.empty()) << item->ItemName;
    }
  }

  Runtime runtime{{.name = "content", .captureLog = true, .echoLog = false}};
  RuntimeScope scope{runtime};
};

TEST_F(WorldContent, TheWorldObjectsAreWiredToTheirPiecesAndCatalogueItems) {
  GameObject& house = Make("world/House");
  Transform* doorNode = house.GetTransform().Find("Door");
  ASSERT_NE(doorNode, nullptr);
  DoorFrame* door = doorNode->GetGameObject().GetComponent<DoorFrame>();
  ASSERT_NE(door, nullptr);
  ASSERT_NE(door->Leaf.Get(), nullptr);
  EXPECT_EQ(door->Leaf->Name(), "Leaf");
  EXPECT_NE(doorNode->GetGameObject().GetComponent<DoorOpener>(), nullptr);

  ExpectCatalogued(Make("world/ShopStand").GetComponent<ItemShop>()->Items);
  ExpectCatalogued(Make("world/LootCrate").GetComponent<TreasureBox>()->Item);

  CharacterItemDroper* droper = Make("characters/Player").GetComponent<CharacterItemDroper>();
  ASSERT_NE(droper, nullptr);
  ASSERT_NE(droper->Backpack.Get(), nullptr);
  EXPECT_NE(droper->Backpack->GetComponent<ItemBackpack>(), nullptr);

  LinkActive* sign = Make("world/LinkSign").GetComponent<LinkActive>();
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(IsOpenableLink(sign->Link)) << sign->Link;
  runtime.Step(0.02);
}

}  // namespace
}  // namespace morkel::test
