// player_hud_content_test.cpp: the shipped HUD template: it loads cleanly, starts with no panel open,
// its pause menu's Resume button closes the menu and the after-death button asks for the respawn.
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

constexpr const char* kScene = R"({"objects": [
  {"name": "Players", "components": [{"type": "PlayerManager", "enabled": false}]},
  {"name": "HUD", "extends": "ui/PlayerHUD"},
  {"name": "Locator", "components": [{"type": "MorkelManager"}]}]})";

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
  auto stepSeconds = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.02) runtime.Step(0.02);
  };
  stepSeconds(0.1);

  std::vector<std::string> names;
  for (const auto& page : hud->Pages) {
    names.push_back(page->GetGameObject().Name());
    EXPECT_FALSE(page->GetGameObject().ActiveSelf()) << names.back();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Afterdead", "InGameMenu", "Inventory", "Scoreboard", "InventoryStock",
                                              "Craft", "Options"}));
  EXPECT_TRUE(hud->Canvas->GetGameObject().ActiveSelf());
  for (const auto* bar : {&hud->HPbar, &hud->FoodBar, &hud->WaterBar}) EXPECT_TRUE(*bar);
  EXPECT_TRUE(hud->AmmoText);
  EXPECT_TRUE(hud->Info);

  runtime.GetInput().SetKey(KeyCode::Escape, true);
  runtime.GetInput().SetKey(KeyCode::Escape, false);
  stepSeconds(0.3);
  ASSERT_TRUE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(MouseLock::MouseLocked());
  Button* resume = hud->GetGameObject().Child("InGameMenu/ResumeButton")->GetComponent<Button>();
  ASSERT_NE(resume, nullptr);
  EXPECT_TRUE(resume->Press());
  stepSeconds(0.3);
  EXPECT_FALSE(hud->IsPanelOpened("InGameMenu"));
  EXPECT_TRUE(MouseLock::MouseLocked());

  character.IsAlive = false;
  hud->OpenPanelByName("Afterdead");  // what the player manager does after a death
  stepSeconds(0.3);
  EXPECT_FALSE(hud->Canvas->GetGameObject().ActiveSelf());
  GameObject* spawnButton = hud->GetGameObject().Child("Afterdead/SpawnButton");
  ASSERT_NE(spawnButton, nullptr);
  ASSERT_TRUE(spawnButton->ActiveSelf()) << "no automatic respawn: the button is offered";
  EXPECT_TRUE(OnlyInfoLines(runtime.GetLog()));
  EXPECT_TRUE(spawnButton->GetComponent<Button>()->Press());
  // Outside a session the character's respawn request stops at the command layer, which says so.
  EXPECT_TRUE(runtime.GetLog().Contains("Command function CmdRespawn called on server."));
  stepSeconds(0.3);
  EXPECT_FALSE(hud->IsPanelOpened("Afterdead"));
}

TEST(ShippedHud, TheInventoryAndStoragePagesListTheirItems) {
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
  auto item = [&](const std::string& name) {
    auto& data = runtime.CreateGameObject(name).AddComponent<ItemData>();
    data.ItemName = name;
    return &data;
  };
  ItemData* apple = item("Apple");
  ItemData* water = item("Water Bottle");
  auto& box = runtime.CreateGameObject("Box").AddComponent<CharacterInventory>();
  // A page's list follows while the page is open.
  auto text = [&](const std::string& page) {
    hud->OpenPanelByName(page);
    runtime.Step(0.02);
    return hud->GetGameObject().Child(page + "/Note")->GetComponent<Text>()->GetText();
  };
  EXPECT_EQ(text("Inventory"), "You carry nothing yet: press F on what lies around to pick it up.");
  EXPECT_EQ(text("InventoryStock"), "The box is empty.") << "no box is open";

  own.Items.push_back(ItemCollector{});
  own.Items.back().Item = apple;
  own.Items.back().Num = 2;
  own.Items.push_back(ItemCollector{});
  own.Items.back().Item = water;
  own.Items.back().Num = 1;
  box.Items.push_back(ItemCollector{});
  box.Items.back().Item = water;
  box.Items.back().Num = 3;
  own.PeerTrade = &box;
  EXPECT_EQ(text("Inventory"), "Apple x 2\nWater Bottle x 1");
  EXPECT_EQ(text("InventoryStock"), "Water Bottle x 3");
}

}  // namespace
}  // namespace morkel::test
