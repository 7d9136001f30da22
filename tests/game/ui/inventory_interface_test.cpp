// inventory_interface_test.cpp: the shipped HUD's inventory interface driven through the canvas's
// pointer and keys: the grid's rows, a drop that swaps two own slots (landing on the cell under the drag
// icon), a shop's cell that cannot be dropped, the details tooltip after its rest, the amount prompt's
// start and a focused field holding the hot keys back, and the stock manager's page.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/items/item_stocker.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_item_collector.h"
#include "game/ui/gui_item_loader.h"
#include "game/ui/npc_dialog_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/ui/tooltip_trade.h"
#include "game/ui/tooltips.h"
#include "runtime/input/input.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// One step in seconds, which turns the frame counts below into time: 5 frames are 0.1 s, 12 are
// 0.24 s and 15 are 0.3 s. The tooltip test depends on these products, so a different step needs
// new counts there.
constexpr double kFrame = 0.02;

// The HUD comes from the ui/PlayerHUD template, so the child paths used below must exist in that
// template. The PlayerManager component is disabled because the fixture names the playing
// character by hand.
constexpr const char* kScene = R"({"objects": [
  {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
  {"name": "HUD", "extends": "ui/PlayerHUD"},
  {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";

// Holds a running HUD, a playing character with its own inventory and a separate box inventory.
// Tests fill the inventories with Give, open a page, then act through mouse and key input, and
// read the result from the cells, the panels or the slots themselves.
class InventoryInterfaceTest : public ::testing::Test {
 protected:
  // The scene is loaded first, since the HUD, the slots and the player manager are then fetched
  // through Morkel. The game and the character get the same user ID, "me", and the character is
  // linked to the inventory on its own object. The closing two frames run the new components
  // before a test body begins.
  InventoryInterfaceTest() : runtime_({.name = "hud", .captureLog = true, .echoLog = false}), scope_(runtime_) {
    EXPECT_TRUE(runtime_.LoadSceneFromText("hud", kScene));
    hud_ = Morkel::Hud();
    auto& game = runtime_.CreateGameObject("Game").AddComponent<GameManager>();
    game.UserID = "me";
    Morkel::Slots().gameManager = &game;
    GameObject& player = runtime_.CreateGameObject("Character");
    own_ = &player.AddComponent<CharacterInventory>();
    character_ = &player.AddComponent<CharacterSystem>();
    character_->inventory = own_;
    character_->SetNetID(1);
    character_->SetUserID("me");
    Morkel::playerManager()->PlayingCharacter = character_;
    box_ = &runtime_.CreateGameObject("Box").AddComponent<CharacterInventory>();
    Step(2);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(kFrame);
  }
  Input& In() { return runtime_.GetInput(); }
  // Appends a slot with an item object of its own, so two calls with one name still make two
  // separate items. The slot is returned so that a test can change its Index or Shortcut
  // afterwards.
  ItemCollector* Give(CharacterInventory& inventory, const std::string& name, int32_t num) {
    auto& data = runtime_.CreateGameObject(name).AddComponent<ItemData>();
    data.ItemName = name;
    data.Description = "A " + name + ".";
    data.ImageSprite = "icon:circle:#FF9900";
    inventory.Items.push_back(ItemCollector{});
    ItemCollector& slot = inventory.Items.back();
    slot.Item = &data;
    slot.Num = num;
    // The index is the slot's position in Items, taken after the push: the first slot gets 1 - 1 =
    // 0.
    slot.InventoryIndex = static_cast<int32_t>(inventory.Items.size()) - 1;
    // Raised last, once the slot is filled in, to mark the inventory as changed. A test that edits
    // a slot's shortcut later raises the count again.
    inventory.SetUpdateCount(inventory.UpdateCount + 1);
    return &slot;
  }
  // The shown cells of a grid ("Inventory/Grid", "InventoryTrade/Other"...).
  std::vector<GameObject*> Cells(const std::string& grid) {
    // Inactive children are passed over, so the result counts what is on show and not how many
    // cell objects exist. Collect the cells again after the grid has changed, as the swap test
    // does, instead of keeping old pointers.
    std::vector<GameObject*> shown;
    for (const auto& cell : hud_->GetGameObject().Child(grid + "/View/Cells")->Children())
      if (cell->ActiveSelf()) shown.push_back(cell.get());
    return shown;
  }
  // Gives screen coordinates, the same space the mouse position is set in.
  static Vec2 Centre(GameObject& object) { return object.GetComponent<RectTransform>()->ScreenRect().Center(); }
  // Lists the slots in inventory order; a slot without an item becomes an empty string, so
  // positions stay comparable.
  std::vector<std::string> Names(const CharacterInventory& inventory) {
    std::vector<std::string> names;
    for (const ItemCollector& slot : inventory.Items) names.push_back(slot.Item ? slot.Item->ItemName : "");
    return names;
  }
  // Presses at `from`, drags past the threshold, moves to `to` and lets go there.
  void Drag(Vec2 from, Vec2 to) {
    // The stages are split by frames, so the interface sees hover, press, small move, long move
    // and release one after another. Setting them all before one step would leave only the last
    // position, with no movement while the button is held.
    In().SetMousePosition(from);
    Step();
    In().SetMouseButton(0, true);
    Step();
    // Twelve units sideways start the drag near the pressed cell, before the pointer jumps to the
    // target in a later frame.
    In().SetMousePosition(from + Vec2(12, 0));
    Step();
    In().SetMousePosition(to);
    Step();
    In().SetMouseButton(0, false);
    Step();
  }
  // Unlike Drag, this sets position, press and release before a single step, so the whole click
  // falls within one frame.
  void Click(Vec2 at) {
    In().SetMousePosition(at);
    In().SetMouseButton(0, true);
    In().SetMouseButton(0, false);
    Step();
  }
  // Opens the page by name instead of by hot key and unlocks the mouse itself, so that the pointer
  // can work on the cells.
  void Open(const char* panel) {
    hud_->OpenPanelByName(panel);
    MouseLock::SetMouseLocked(false);
    Step(15);  // past the opening animation
  }

  // Must stay declared before scope_, which is built from it; members are destroyed in reverse
  // order, so the scope ends while the runtime still exists.
  Runtime runtime_;
  RuntimeScope scope_;
  // These pointers are borrowed: the objects belong to runtime_ and are valid only as long as it
  // keeps them.
  PlayerHUDCanvas* hud_ = nullptr;
  CharacterInventory* own_ = nullptr;
  CharacterSystem* character_ = nullptr;
  CharacterInventory* box_ = nullptr;
};

TEST_F(InventoryInterfaceTest, SevenSlotsMakeTwoRowsOfFiveAndEmptySlotsGetNoCell) {
  ASSERT_NE(hud_, nullptr);
  for (int i = 0; i < 7; ++i) Give(*own_, "Item" + std::to_string(i), i + 1);
  // Nine slots go in and seven cells come out: a count of 0 hides this slot, and an Index of -1
  // hides the next one although it holds 3 items.
  Give(*own_, "Empty", 0);
  Give(*own_, "Hidden", 3)->Index = -1;
  Open("Inventory");
  std::vector<GameObject*> cells = Cells("Inventory/Grid");
  ASSERT_EQ(cells.size(), 7u);
  auto placed = [&](size_t i) { return cells[i]->GetComponent<RectTransform>()->AnchoredPosition(); };
  // One step is 78, and the grid begins 6 in from the left and top. The fifth cell therefore lies
  // at x = 6 + 4 * 78 = 318, and the sixth at x = 6, y = -84.
  const float step = 72 + 6;  // the cell and the spacing
  EXPECT_EQ(placed(4), Vec2(6 + 4 * step, -6));
  EXPECT_EQ(placed(5), Vec2(6, -(6 + step))) << "the sixth cell starts the second row";
  RectTransform* canvas = hud_->GetGameObject().Child("Inventory/Grid/View/Cells")->GetComponent<RectTransform>();
  // Two rows need 156: 6 above, 72 for a cell, 6 between and 72 again, with nothing added below
  // the last row.
  EXPECT_FLOAT_EQ(canvas->Height(), 2 * step);
  EXPECT_EQ(cells[0]->GetComponent<GUIItemCollector>()->Num->Enabled(), false) << "a single item shows no count";
  EXPECT_EQ(cells[1]->GetComponent<GUIItemCollector>()->Num->GetText(), "2");
}

TEST_F(InventoryInterfaceTest, ADropOnACellOfTheSameInventorySwapsTheTwoSlots) {
  Give(*own_, "Apple", 2);
  Give(*own_, "Wood", 5);
  Give(*own_, "Juice", 1);
  Open("Inventory");
  std::vector<GameObject*> cells = Cells("Inventory/Grid");
  ASSERT_EQ(cells.size(), 3u);
  // The drag icon follows the pointer and lies over the third cell when the button comes up.
  Drag(Centre(*cells[0]), Centre(*cells[2]));
  // The first and third slots trade places and the middle one stays. Taking Apple out and
  // inserting it at the end would have given Wood, Juice, Apple instead.
  EXPECT_EQ(Names(*own_), (std::vector<std::string>{"Juice", "Wood", "Apple"}));
  EXPECT_FALSE(hud_->ImageDrag->GetGameObject().ActiveSelf()) << "the icon goes with the drag";
  // The slots have already changed; this further frame comes before the cells are read again. The
  // third cell must then show 2, the count that came along with Apple.
  Step();
  cells = Cells("Inventory/Grid");
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2]->GetComponent<GUIItemCollector>()->Num->GetText(), "2") << "the grid was rebuilt";
}

TEST_F(InventoryInterfaceTest, AShortcutDraggedOffTheBarOntoTheWorldLetsGoOfItsItem) {
  Morkel::Slots().itemManager = &runtime_.CreateGameObject("Items").AddComponent<ItemManager>();  // shortcuts need one
  ItemCollector* knife = Give(*own_, "Knife", 1);
  ItemCollector* apple = Give(*own_, "Apple", 3);
  // Shortcuts count from 0 while the bar's children count from 1: Shortcut 0 is Slot1 and Shortcut
  // 1 is Slot2.
  knife->Shortcut = 0;
  apple->Shortcut = 1;
  own_->SetUpdateCount(own_->UpdateCount + 1);
  Open("Inventory");
  GameObject& first = *hud_->GetGameObject().Child("Canvas/Shortcuts/Slot1");
  GameObject& second = *hud_->GetGameObject().Child("Canvas/Shortcuts/Slot2");
  Drag(Centre(first), Centre(second));
  EXPECT_EQ(knife->Shortcut, 1) << "onto another key: the two change places";
  EXPECT_EQ(apple->Shortcut, 0);
  // Starts from the second key because the first drag has just moved the knife there.
  Drag(Centre(second), Vec2(20, 300));  // the left edge: nothing of the interface there
  EXPECT_EQ(knife->Shortcut, -1) << "off the bar: the key is free";
  EXPECT_EQ(apple->Shortcut, 0) << "the other key keeps its item";
  EXPECT_FALSE(hud_->ImageDrag->GetGameObject().ActiveSelf());
}

TEST_F(InventoryInterfaceTest, AShopsCellDroppedOnTheInventoryChangesNothing) {
  Give(*own_, "Apple", 2);
  Give(*box_, "Rifle", 1);
  // The "Shop" type is what sets this case apart from the prompt test, which opens the same box as
  // "Stock" and does get a trade.
  hud_->OpenSecondInventory(box_, "Shop");
  Step(15);
  std::vector<GameObject*> shop = Cells("InventoryTrade/Other");
  std::vector<GameObject*> mine = Cells("InventoryTrade/Own");
  ASSERT_EQ(shop.size(), 1u);
  ASSERT_EQ(mine.size(), 1u);
  Drag(Centre(*shop[0]), Centre(*mine[0]));
  EXPECT_EQ(Names(*own_), (std::vector<std::string>{"Apple"}));
  EXPECT_EQ(Names(*box_), (std::vector<std::string>{"Rifle"}));
}

TEST_F(InventoryInterfaceTest, TheDetailsShowAfterTheRestBelowThePointerAndGoWhenItLeaves) {
  Give(*own_, "Apple", 2);
  Open("Inventory");
  TooltipDetails* details = TooltipDetails::Instance();
  ASSERT_NE(details, nullptr);
  std::vector<GameObject*> cells = Cells("Inventory/Grid");
  ASSERT_EQ(cells.size(), 1u);
  // Off the cell's centre on purpose, so the position checks below can tell a tooltip placed by
  // the pointer from one placed by the cell.
  Vec2 pointer = Centre(*cells[0]) + Vec2(5, 5);
  In().SetMousePosition(pointer);
  Step(5);  // 0.1 s
  EXPECT_FALSE(details->Shown());
  // Twelve frames in all make 0.24 s of rest, while the check above came after only 0.1 s.
  Step(7);  // past 0.2 s
  ASSERT_TRUE(details->Shown());
  EXPECT_EQ(details->Header->GetText(), "Apple");
  EXPECT_EQ(details->Content->GetText(), "A Apple.");
  Rect box = details->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(box.XMin(), pointer.x);
  // Screen y grows upwards, so the box's top edge is its YMax and lies kBelowPointer under the
  // pointer, with its left edge at the pointer's x.
  EXPECT_FLOAT_EQ(box.YMax(), pointer.y - TooltipDetails::kBelowPointer);
  In().SetMousePosition({5, 5});
  Step(2);
  EXPECT_FALSE(details->Shown());
}

TEST_F(InventoryInterfaceTest, ThePromptStartsAtTheWholeCountAndItsFieldKeepsTheHotKeys) {
  Give(*own_, "Apple", 30);
  hud_->OpenSecondInventory(box_, "Stock");
  Step(15);
  std::vector<GameObject*> mine = Cells("InventoryTrade/Own");
  ASSERT_EQ(mine.size(), 1u);
  // The box is empty and has no cell to aim at, so the drop goes to the view around the cells.
  GameObject* boxView = hud_->GetGameObject().Child("InventoryTrade/Other/View");
  Drag(Centre(*mine[0]), Centre(*boxView));
  TooltipTrade* prompt = TooltipTrade::Instance();
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(prompt->trading);
  EXPECT_EQ(prompt->Number->GetText(), "30");

  Click(Centre(prompt->Number->GetGameObject()));
  ASSERT_TRUE(prompt->Number->IsFocused());
  // A real keystroke arrives both as a key and as text, so the test sends both: the key could
  // toggle the inventory and the text could change the number. Neither may happen while the field
  // has the focus.
  In().SetKey(KeyCode::E, true);
  In().SetKey(KeyCode::E, false);
  In().AddText("e");
  Step(2);
  EXPECT_FALSE(hud_->IsPanelOpened("Inventory")) << "the e went to the field";
  EXPECT_TRUE(hud_->IsPanelOpened("InventoryTrade"));
  EXPECT_EQ(prompt->Number->GetText(), "30") << "a number field takes no letters";

  // With the field focused, this Escape only takes the focus away; the pause menu stays closed and
  // the prompt remains open for the Cancel click below.
  In().SetKey(KeyCode::Escape, true);
  In().SetKey(KeyCode::Escape, false);
  Step(2);
  EXPECT_FALSE(prompt->Number->IsFocused()) << "Escape leaves the field first";
  EXPECT_FALSE(hud_->IsPanelOpened("InGameMenu"));
  Click(Centre(*hud_->GetGameObject().Child("TooltipTrade/CancelButton")));
  EXPECT_FALSE(prompt->trading);
  EXPECT_FALSE(prompt->Shown());
  EXPECT_EQ(Names(*own_), (std::vector<std::string>{"Apple"}));
}

TEST_F(InventoryInterfaceTest, TheStockManagerOpensItsPageAtStartAndShowsAStockInIt) {
  GameObject& stockObject = runtime_.CreateGameObject("Stall");
  auto& goods = stockObject.AddComponent<CharacterInventory>();
  auto& stock = stockObject.AddComponent<ItemStocker>();
  Give(goods, "Rifle", 1);
  Give(goods, "Rifle Ammo", 60);
  auto& dialogs = runtime_.CreateGameObject("Dialogs").AddComponent<NPCDialogManager>();
  // The manager is linked by hand to the page's loader, the one that fills InventoryStock/Other
  // with cells.
  dialogs.SecondItemLoader =
      hud_->GetGameObject().Child("InventoryStock/Other")->GetComponent<GUIIStockItemLoader>();
  Step(2);
  // No stock has been opened yet: the manager alone brought its page up during these two frames.
  EXPECT_TRUE(hud_->IsPanelOpened(NPCDialogManager::kStockPanel));
  dialogs.OpenStock(&stock);
  Step(2);
  EXPECT_EQ(Cells("InventoryStock/Other").size(), 2u);
  dialogs.CloseStock();
  // Gives the page 0.3 s to finish closing before it is checked.
  Step(15);
  EXPECT_FALSE(hud_->IsPanelOpened(NPCDialogManager::kStockPanel));
}

}  // namespace
}  // namespace morkel::test
