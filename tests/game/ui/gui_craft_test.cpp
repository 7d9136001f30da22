// gui_craft_test.cpp: the crafting list on the shipped entry templates: one entry per recipe, the
// selected one with its ingredient rows below it, deselecting, the ingredient lines, the craft button
// and the progress bar of a running craft.
#include "game/ui/gui_craft.h"

#include "game/character/character_system.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_craft_list_loader.h"
#include "game/ui/gui_item_data.h"
#include "game/ui/value_bar.h"
#include "runtime/ui/ui.h"
#include "tests/game/items/kitchen.h"

#include <vector>

namespace morkel::test {
namespace {

// Builds a local player with an inventory and a crafting list fed by the shipped templates, then
// lets the tests select recipes and read back the rows. A selection, made through a button or the
// loader, is rebuilt into rows over the next frame, so the tests step a frame before they read
// positions or entries. Ingredients go into the player's inventory, the manager runs the craft,
// and the row's button and bar are read after a frame to see how they follow it.
class GUICraftTest : public Kitchen {
 protected:
  GUICraftTest() {
    GameObject& body = runtime_.CreateGameObject("Character");
    own_ = &body.AddComponent<CharacterInventory>();
    CharacterSystem& character = body.AddComponent<CharacterSystem>();
    character.inventory = own_;
    // The ingredient rows are expected to look into this character's inventory, so it must be the
    // playing one.
    Morkel::playerManager()->PlayingCharacter = &character;

    GameObject& screen = runtime_.CreateGameObject("Screen");
    screen.AddComponent<Canvas>();
    GameObject& list = runtime_.CreateGameObject("List", &screen);
    RectTransform& rect = list.AddComponent<RectTransform>();
    // Both anchors sit on the same corner, so the list's height is its own and does not stretch
    // with the screen; the height checks depend on that.
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({0, 1});
    rect.SetPivot({0, 1});
    loader_ = &screen.AddComponent<GUICraftListLoader>();
    loader_->Canvas = &rect;
    loader_->GUICraftPrefab = runtime_.Templates().Get("ui/craft/CraftEntry");
    loader_->GUICraftingPrefab = runtime_.Templates().Get("ui/craft/CraftSelected");
    loader_->GUICraftNeed = runtime_.Templates().Get("ui/craft/CraftNeed");
    // The loader gets a frame here to build its rows, which lets a test call Rows() straight away.
    Frame();
  }

  // The list's rows, top to bottom, once the rebuild's old rows are gone.
  std::vector<GameObject*> Rows() {
    std::vector<GameObject*> rows;
    // A rebuild hides the old rows at once but they stay children until a later frame, so inactive
    // children are skipped.
    for (const auto& child : loader_->Canvas->GetGameObject().Children())
      if (child->ActiveSelf()) rows.push_back(child.get());
    return rows;
  }
  static Vec2 At(GameObject* row) { return row->GetComponent<RectTransform>()->AnchoredPosition(); }
  // The selected row is recognised by its GUICrafting component, which plain entries lack. The
  // pointer is good until the next rebuild replaces the row.
  GUICrafting* Selected() {
    for (GameObject* row : Rows())
      if (auto* entry = row->GetComponent<GUICrafting>()) return entry;
    return nullptr;
  }

  CharacterInventory* own_ = nullptr;
  GUICraftListLoader* loader_ = nullptr;
};

TEST_F(GUICraftTest, EachRecipeHasAnEntryAndTheSelectedOneListsItsIngredientsBelowIt) {
  std::vector<GameObject*> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  const float entry = rows[0]->GetComponent<RectTransform>()->Height();
  EXPECT_EQ(At(rows[0]), Vec2(5, 0));
  // Rows stack downwards from the top, so y falls by the height of what lies above: 0, then
  // -entry.
  EXPECT_EQ(At(rows[1]), Vec2(5, -entry));
  EXPECT_FLOAT_EQ(loader_->Canvas->Height(), 2 * entry);
  EXPECT_EQ(rows[1]->GetComponent<GUICraft>()->Name->GetText(), "Juice");
  EXPECT_EQ(rows[1]->GetComponent<GUICraft>()->Icon->SpriteName(), "icon:square:#8B5E34");
  EXPECT_EQ(Selected(), nullptr);

  // Tapping the juice: its selected form, then one row per ingredient that names an item.
  ASSERT_TRUE(rows[1]->GetComponent<Button>()->Press());
  EXPECT_EQ(loader_->indexSelected, 1);
  Frame();
  rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  GUICrafting* juice = Selected();
  // The selected form takes the place of the plain entry at index 1 and its ingredients follow at
  // 2 and 3.
  ASSERT_EQ(juice, rows[1]->GetComponent<GUICrafting>());
  const float selected = rows[1]->GetComponent<RectTransform>()->Height();
  const float line = rows[2]->GetComponent<RectTransform>()->Height();
  EXPECT_EQ(At(rows[2]), Vec2(5, -(entry + selected)));
  EXPECT_EQ(At(rows[3]), Vec2(5, -(entry + selected + line)));
  EXPECT_FLOAT_EQ(loader_->Canvas->Height(), entry + selected + 2 * line);
  auto* apples = rows[2]->GetComponent<GUIItemDataNeed>();
  auto* water = rows[3]->GetComponent<GUIItemDataNeed>();
  ASSERT_NE(apples, nullptr);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(apples->Item.Get(), Item("Apple"));
  EXPECT_EQ(apples->Inventory.Get(), own_) << "the local player's inventory";
  EXPECT_EQ(apples->Name->GetText(), "Apple");
  EXPECT_TRUE(apples->Icon->Enabled());
  EXPECT_EQ(apples->Icon->SpriteName(), "icon:square:#8B5E34");
  EXPECT_EQ(water->Num->GetText(), "X 1");
  // Nothing has been given to the player yet, so the one water needed is shown as missing.
  EXPECT_EQ(water->Num->GetColor(), water->NotReady);

  // Tapping it again deselects it and takes its rows away.
  juice->Craft();
  EXPECT_EQ(loader_->indexSelected, -1);
  EXPECT_EQ(Rows().size(), 2u) << "the old rows are hidden at once";
  Frame();
  // Counting the children, hidden ones included, shows that the old rows were removed and not just
  // hidden.
  EXPECT_EQ(loader_->Canvas->GetGameObject().Children().size(), 2u);
  EXPECT_EQ(Selected(), nullptr);
}

TEST_F(GUICraftTest, TheCraftButtonNeedsEveryIngredientAndTheBarCountsDownTheRunningCraft) {
  loader_->SelectCraft(1, &manager_->ItemCraftList[1]);
  Frame();
  GUICrafting* juice = Selected();
  ASSERT_NE(juice, nullptr);
  // These references are kept through the whole craft, which works because giving items and
  // crafting leave the selected row in place.
  GameObject& button = juice->CraftButton->GetGameObject();
  GameObject& bar = juice->Process->GetGameObject();
  EXPECT_FALSE(button.ActiveSelf());
  EXPECT_FALSE(bar.ActiveSelf());

  Give("Apple", 2, own_);
  Frame();
  EXPECT_FALSE(button.ActiveSelf()) << "no water yet";
  EXPECT_EQ(Rows()[2]->GetComponent<GUIItemDataNeed>()->Num->GetText(), "X 2 Ready");
  Give("Water", 1, own_);
  Frame();
  ASSERT_TRUE(button.ActiveSelf());
  ASSERT_TRUE(button.GetComponent<Button>()->Press());
  EXPECT_TRUE(manager_->IsCrafting(&manager_->ItemCraftList[1]));
  EXPECT_EQ(manager_->characterInventory.Get(), own_);
  Frame();
  EXPECT_FALSE(button.ActiveSelf()) << "hidden while a craft runs";
  ASSERT_TRUE(bar.ActiveSelf());
  ValueBar& progress = *juice->Process;
  EXPECT_FLOAT_EQ(progress.ValueMax, 1);
  // The bar runs opposite to the progress: a craft a quarter done shows 0.75 of a maximum of 1.
  EXPECT_FLOAT_EQ(progress.Value, 1 - manager_->CraftingDurationNormalize);
  EXPECT_EQ(progress.CustomText, "1 SEC.");
  StepTo(Time::Now() + 1.5);
  EXPECT_FALSE(bar.ActiveSelf());
  EXPECT_EQ(Held("Juice", own_), 1);

  // Cancelling a running craft changes nothing and deselects the recipe.
  Give("Apple", 2, own_);
  // The first craft used up its ingredients, so a second one needs a new set.
  Give("Water", 1, own_);
  Frame();
  ASSERT_TRUE(button.GetComponent<Button>()->Press());
  Frame();
  juice->CancelCraft();
  EXPECT_FALSE(manager_->crafting);
  EXPECT_EQ(loader_->indexSelected, -1);
  // The first craft was done within 1.5 seconds; waiting 2 would bring a second juice if the
  // cancelled one were still running.
  StepTo(Time::Now() + 2);
  EXPECT_EQ(Held("Juice", own_), 1);
  // These are the two apples of the second set, untouched by the cancelled craft.
  EXPECT_EQ(Held("Apple", own_), 2);
}

}  // namespace
}  // namespace morkel::test
