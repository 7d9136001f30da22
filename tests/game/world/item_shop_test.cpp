// item_shop_test.cpp: a shop stand's list shows only on the machine of the player using it, and only
// while that player stays in reach; its "Buy" adds one unit to that player's inventory.
#include "game/character/character_inventory.h"
#include "runtime/ui/gui.h"
#include "tests/game/world/world_session.h"

namespace morkel::test {
namespace {

class ItemShopTest : public WorldSession {
 protected:
  Gui& GuiOf(Runtime& machine) { return machine.Service<Gui>(); }
  bool Shows(Runtime& machine) { return GuiOf(machine).Find(GuiDrawKind::Button, "Buy") != nullptr; }
};

TEST_F(ItemShopTest, TheListShowsOnlyOnItsUsersMachineWhileTheUserIsInReach) {
  Spawn("world/Stand", Vec3(0, 1, 2));
  EXPECT_FALSE(Shows(*client));
  Use(*client, *own);
  EXPECT_TRUE(Shows(*client));
  EXPECT_FALSE(Shows(*host)) << "the host runs the use, yet it is not its player's";
  const GuiDrawRecord* name = GuiOf(*client).Find(GuiDrawKind::Label, "Rifle");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rect, Rect(80, 80, 200, 50)) << "the second row";

  ASSERT_TRUE(GuiOf(*client).PressButton("Buy"));
  Step(2);
  EXPECT_EQ(own->inventory->GetItemDataText(), "MK0,|1,|-1,|-1,") << "one apple, the first row";
  EXPECT_TRUE(hostPlayer->inventory->Items.empty());

  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 1, -0.9f)); });
  Step(2);
  EXPECT_TRUE(Shows(*client)) << "2.9 units away is within the reach of 3";
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 1, -1.1f)); });
  Step(2);
  EXPECT_FALSE(Shows(*client));
  On(*client, [&] { own->GetTransform().SetPosition(Vec3(0, 0, 0)); });
  Step(2);
  EXPECT_FALSE(Shows(*client)) << "coming back does not reopen it";

  Use(*host, *hostPlayer);
  EXPECT_TRUE(Shows(*host));
  EXPECT_FALSE(Shows(*client));
}

}  // namespace
}  // namespace morkel::test
