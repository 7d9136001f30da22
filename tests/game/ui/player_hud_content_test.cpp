// player_hud_content_test.cpp: the shipped HUD template: it loads cleanly, starts with no panel open,
// its pause menu's Resume button closes the menu and Quit leaves, the after-death button asks for the
// respawn, and its inventory and box pages show the slots as cells.
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/character/mouse_lock.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "runtime/input/input.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {
namespace {

// Takes the HUD from its template, so the page names and button paths below are checked against
// the real content. The player manager is disabled and each test sets the playing character
// itself.
constexpr const char* kScene = R"({"objects": [
  {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
  {"name": "HUD", "extends": "ui/PlayerHUD"},
  {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";

// Fails the test with the text of the first line above Info level, so the cause is visible in the
// report. It sees only what the log has captured, so the runtime must be created with captureLog
// on.
bool OnlyInfoLines(const Log& log) {
  for (const Log::Line& line : log.Captured())
    if (line.level != Log::Level::Info) {
      ADD_FAILURE() << line.text;
      return false;
    }
  return true;
}

TEST(ShippedHud, LoadsCleanlyAndItsButtonsResumeAndRespawn) {
  Runtime runtime({.name = "hud", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(runtime.LoadSceneFromText("hud", kScene));
  PlayerHUDCanvas* hud = Morkel::Hud();
  PlayerManager* manager = Morkel::playerManager();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(manager, nullptr);
  CharacterSystem& character = runtime.CreateGameObject("Character").AddComponent<CharacterSystem>();
  manager->PlayingCharacter = &character;
  // Runs small frames until the given time is reached; 0.3 s is about fifteen, which leaves room
  // for a page's opening or closing animation.
  auto stepSeconds = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.02) runtime.Step(0.02);
  };
  stepSeconds(0.1);

  // The comparison below covers order as well as names: moving a page in the template changes the
  // result even if no page is added or removed.
  std::vector<std::string> names;
  for (const auto& page : hud->Pages) {
    names.push_back(page->GetGameObject().Name());
    EXPECT_FALSE(page->GetGameObject().ActiveSelf()) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Afterdead", "InGameMenu", "Inventory", "Scoreboard", "InventoryStock", "Craft",
                                                 "InventoryTrade", "Options"}));
  EXPECT_TRUE(hud->Canvas->GetGameObject().ActiveSelf());
  // The list holds the addresses of the HUD's reference fields, so the second dereference yields a
  // reference, and testing it tells whether the template's link is set.
  for (const auto* bar : {&hud->HPbar, &hud->FoodBar, &hud->WaterBar}) EXPECT_TRUE(*bar);
  EXPECT_TRUE(hud->AmmoText);
  EXPECT_TRUE(hud->Info);

  runtime.GetInput().SetKey(KeyCode::Escape, true);
  runtime.GetInput().SetKey(KeyCode::Escape, false);
  stepSeconds(0.3);
  ASSERT_TRUE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(MouseLock::MouseLocked());
  EXPECT_TRUE(hud->GetGameObject().Child("InGameMenu/OptionsButton")->ActiveSelf()) << "the shipped HUD has its Options page";
  Button* resume = hud->GetGameObject().Child("InGameMenu/ResumeButton")->GetComponent<Button>();
  ASSERT_NE(resume, nullptr);
  // Presses the button component directly, without pointer or layout; the result tells whether the
  // press was accepted.
  EXPECT_TRUE(resume->Press());
  stepSeconds(0.3);
  EXPECT_FALSE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_TRUE(MouseLock::MouseLocked());

  // The flag is set by hand, and the page is then opened by hand too, because the disabled manager
  // will not do it.
  character.IsAlive = false;
  hud->OpenPanelByName("Afterdead");  // what the player manager does after a death
  stepSeconds(0.3);
  EXPECT_FALSE(hud->Canvas->GetGameObject().ActiveSelf());
  GameObject* spawnButton = hud->GetGameObject().Child("Afterdead/SpawnButton");
  ASSERT_NE(spawnButton, nullptr);
  ASSERT_TRUE(spawnButton->ActiveSelf()) << "no automatic respawn: the button is offered";
  // Checked before the button is pressed, because the respawn request then writes a line of its
  // own to the log.
  EXPECT_TRUE(OnlyInfoLines(runtime.GetLog()));
  EXPECT_TRUE(spawnButton->GetComponent<Button>()->Press());
  // Outside a session the character's respawn request stops at the command layer, which says so.
  EXPECT_TRUE(runtime.GetLog().Contains("Command function CmdRespawn called on server."));
  stepSeconds(0.3);
  // The page closes even though the respawn request got no further than the command layer.
  EXPECT_FALSE(hud->IsPanelOpened("Afterdead"));

  // Makes sure that nothing before this has asked to quit, so the request seen below comes from
  // the Quit button.
  EXPECT_FALSE(runtime.QuitRequested());
  hud->OpenPanelByName("InGameMenu");
  stepSeconds(0.3);
  EXPECT_TRUE(hud->GetGameObject().Child("InGameMenu/QuitButton")->GetComponent<Button>()->Press());
  EXPECT_TRUE(runtime.QuitRequested()) << "Quit leaves the game";
}

TEST(ShippedHud, TheInventoryAndBoxPagesShowTheirSlotsAsCells) {
  Runtime runtime({.name = "hud", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(runtime.LoadSceneFromText("hud", kScene));
  PlayerHUDCanvas* hud = Morkel::Hud();
  ASSERT_NE(hud, nullptr);
  GameObject& characterObject = runtime.CreateGameObject("Character");
  auto& own = characterObject.AddComponent<CharacterInventory>();
  CharacterSystem& character = characterObject.AddComponent<CharacterSystem>();
  character.inventory = &own;
  Morkel::playerManager()->PlayingCharacter = &character;
  // Adds one slot with its own item, then raises the update count. The raise comes last, when item
  // and number are already in place.
  auto give = [&](CharacterInventory& inventory, const std::string& name, int32_t num) {
    auto& data = runtime.CreateGameObject(name).AddComponent<ItemData>();
    data.ItemName = name;
    data.ImageSprite = "icon:circle:#FF9900";
    inventory.Items.push_back(ItemCollector{});
    inventory.Items.back().Item = &data;
    inventory.Items.back().Num = num;
    inventory.SetUpdateCount(inventory.UpdateCount + 1);
  };
  auto& box = runtime.CreateGameObject("Box").AddComponent<CharacterInventory>();
  give(own, "Apple", 2);
  give(own, "Water Bottle", 1);
  give(box, "Wood", 3);
  // The counts the cells of a grid show, in order ("" for a single item).
  auto counts = [&](const std::string& grid) {
    // One frame runs before the cells are read, so a page just opened or an inventory just changed
    // can reach the grid.
    runtime.Step(0.02);
    std::vector<std::string> shown;
    for (const auto& cell : hud->GetGameObject().Child(grid + "/View/Cells")->Children()) {
      if (!cell->ActiveSelf()) continue;
      const Text* num = cell->Child("Num")->GetComponent<Text>();
      // The count's text component is disabled for a single item, so its enabled flag is read and
      // not its leftover text.
      shown.push_back(num->Enabled() ? num->GetText() : "");
    }
    return shown;
  };
  hud->OpenPanelByName("Inventory");
  EXPECT_EQ(counts("Inventory/Grid"), (std::vector<std::string>{"2", ""}));

  // Opening the box replaces the inventory page with the trade page, which shows both sides: own
  // slots in Own and the box's slots in Other.
  hud->OpenSecondInventory(&box, "Stock");
  EXPECT_TRUE(hud->IsPanelOpened("InventoryTrade"));
  EXPECT_FALSE(MouseLock::MouseLocked()) << "the pointer is free over an open box";
  EXPECT_EQ(counts("InventoryTrade/Own"), (std::vector<std::string>{"2", ""}));
  EXPECT_EQ(counts("InventoryTrade/Other"), (std::vector<std::string>{"3"}));
  // Changes the box while its page is open. The new cell must appear after the existing one
  // without the page being opened again.
  give(box, "Apple", 5);
  EXPECT_EQ(counts("InventoryTrade/Other"), (std::vector<std::string>{"3", "5"})) << "the grid follows the box";

  hud->OpenSecondInventory(&box, "Stock");
  // A single long step of 0.3 s stands in for the many small frames and is enough for the closing
  // to end.
  runtime.Step(0.3);
  EXPECT_FALSE(hud->IsPanelOpened("InventoryTrade")) << "a second call closes it";
  // Checked last, so it covers the whole run: loading, filling the grids, opening and closing.
  EXPECT_TRUE(OnlyInfoLines(runtime.GetLog()));
}

}  // namespace
}  // namespace morkel::test
