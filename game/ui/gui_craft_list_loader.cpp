// gui_craft_list_loader.cpp: building the crafting list and its ingredient rows.
#include "game/ui/gui_craft_list_loader.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_crafter_manager.h"
#include "game/network/player_manager.h"
#include "game/ui/gui_craft.h"
#include "game/ui/gui_item_data.h"

#include <vector>

namespace morkel {

// Lays out the recipes as a column of template copies, carrying a running y from one entry to the
// next. A selection change only stores the index and rebuilds everything, so the selected entry's
// larger template and its ingredient rows push the later entries down without any being moved.
// Each entry gets a pointer back to this loader, through which its tap returns as the next
// selection.
MORKEL_REGISTER_COMPONENT(GUICraftListLoader);

namespace {

float HeightOf(const GameObject& object) {
  const RectTransform* rect = object.GetComponent<RectTransform>();
  // A template without a rectangle counts as 0 high, so whatever follows it lands at the same y.
  return rect ? rect->Height() : 0;
}

}  // namespace

void GUICraftListLoader::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Canvas", Canvas);
  v.Field("GUICraftPrefab", GUICraftPrefab);
  v.Field("GUICraftingPrefab", GUICraftingPrefab);
  v.Field("GUICraftNeed", GUICraftNeed);
}

// Canvas is dereferenced unchecked here, so callers must test it first. y counts downwards and is
// negated for the anchored position.
GameObject& GUICraftListLoader::Place(const GameObject& prefab, float y) {
  GameObject& copy = Runtime::Current().Instantiate(prefab, &Canvas->GetGameObject());
  if (RectTransform* rect = copy.GetComponent<RectTransform>()) rect->SetAnchoredPosition({kIndent, -y});
  return copy;
}

void GUICraftListLoader::SetupCrafterList() {
  ItemCrafterManager* manager = Morkel::itemCraftManager();
  if (!manager || !Canvas || !GUICraftPrefab) return;
  // Destruction waits for the end of the frame: the old entries are hidden now so that they neither
  // draw nor take taps in between.
  std::vector<GameObject*> old;
  for (const auto& child : Canvas->GetGameObject().Children()) old.push_back(child.get());
  for (GameObject* child : old) {
    child->SetActive(false);
    Runtime::Current().Destroy(child);
  }
  float y = 0;
  for (size_t i = 0; i < manager->ItemCraftList.size(); ++i) {
    const ItemCrafter& recipe = manager->ItemCraftList[i];
    // Without the selected template the entry falls back to the plain one and gets no ingredient
    // rows. An indexSelected of -1 matches no entry.
    const bool selected = static_cast<int32_t>(i) == indexSelected && GUICraftingPrefab;
    GameObject& entry = Place(selected ? *GUICraftingPrefab : *GUICraftPrefab, y);
    if (GUICraft* view = entry.GetComponent<GUICraft>()) {
      view->CrafterLoader = this;
      view->Index = static_cast<int32_t>(i);
      // This is the address of the manager's own element, not a copy, so it holds only while that
      // list keeps its elements in place.
      view->Crafter = &recipe;
    }
    const float height = HeightOf(entry);
    const float needs = selected ? DrawNeeds(recipe, y + height) : 0;
    // With entries 40 high and rows 20 high, a selected second entry with two ingredients sits at
    // 40, its rows at 80 and 100, and the third entry at 120.
    y += height + needs;
  }
  Canvas->SetHeight(y);
}

float GUICraftListLoader::DrawNeeds(const ItemCrafter& crafter, float offset) {
  if (!Canvas || !GUICraftNeed) return 0;
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  CharacterInventory* inventory = character ? character->inventory.Get() : nullptr;
  const float rowHeight = HeightOf(*GUICraftNeed);
  float total = 0;
  for (const ItemNeeded& need : crafter.ItemNeeds) {
    // A skipped ingredient takes no height, so the rows stay without gaps.
    if (!need.Item) continue;
    GameObject& row = Place(*GUICraftNeed, offset + total);
    if (GUIItemDataNeed* view = row.GetComponent<GUIItemDataNeed>()) {
      view->Item = need.Item;
      view->Need = need.Num;
      view->Inventory = inventory;
    }
    total += rowHeight;
  }
  return total;
}

void GUICraftListLoader::SelectCraft(int32_t index, const ItemCrafter*) {
  // With 2 selected, tapping 2 gives -1 and tapping 3 gives 3.
  indexSelected = indexSelected == index ? -1 : index;
  SetupCrafterList();
}

}  // namespace morkel
