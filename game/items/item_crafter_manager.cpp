// item_crafter_manager.cpp: starting, running, completing and cancelling the local player's craft.
#include "game/items/item_crafter_manager.h"

#include "game/character/character_inventory.h"
#include "game/items/item_data.h"

namespace morkel {

// Runs one craft at a time as a small state machine driven by Update. A selection must come first,
// then Craft stores the inventory and start time, and Update recomputes the time left until it
// completes or stops the craft. The selection doubles as the running recipe, so clearing it ends
// the craft.
MORKEL_REGISTER_COMPONENT(ItemCrafterManager);

void ItemCrafterManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemCraftList", ItemCraftList);
}

bool ItemCrafterManager::CheckNeeds(const ItemCrafter* crafter, const CharacterInventory* inventory) const {
  return crafter && crafter->NeedsInFirstSlots(inventory);
}

bool ItemCrafterManager::Craft(CharacterInventory* inventory) {
  if (!ItemSelected || !inventory) return false;
  // Stored before the ingredient test, so a refused craft still changes characterInventory.
  characterInventory = inventory;
  if (!CheckNeeds(ItemSelected, inventory)) return false;
  crafting = true;
  timeTemp = Time::Now();
  CraftingDuration = ItemSelected->CraftTime;
  CraftingDurationNormalize = 1;
  return true;
}

void ItemCrafterManager::CraftComplete() {
  CharacterInventory* inventory = characterInventory.Get();
  if (const ItemCrafter* recipe = ItemSelected; inventory && recipe) {
    // The room is tested before anything is taken, so a result that would not fit costs nothing.
    if (!inventory->AddItemTest(recipe->ItemResult.Get(), recipe->NumResult)) {
      LogInfo("craft stopped: no room for " + recipe->ResultName());
      Stop();
      return;
    }
    // The room test ran with the ingredients still in their slots, so space freed by removing them
    // did not count.
    recipe->TakeNeeds(*inventory);
    inventory->AddItemByItemData(recipe->ItemResult.Get(), recipe->NumResult, -1, -1);
  }
  LogInfo("craft complete");
  Stop();
}

// Unlike Stop, this keeps ItemSelected, so Craft can start the same recipe again without a new
// selection.
void ItemCrafterManager::CancelCraft() {
  crafting = false;
  CraftingDurationNormalize = 0;
}

void ItemCrafterManager::Update() {
  if (!crafting) return;
  const ItemCrafter* recipe = ItemSelected;
  if (!recipe) {
    CraftingDurationNormalize = 0;
    crafting = false;
    return;
  }
  CharacterInventory* inventory = characterInventory.Get();
  if (!inventory) return;
  const double now = Time::Now();
  // Derived from the fixed start time, so frame length adds no drift: started at 10 with CraftTime
  // 4, time 13 leaves 1 second and a bar of 0.25.
  CraftingDuration = static_cast<float>(timeTemp + recipe->CraftTime - now);
  // A recipe of no time has no bar to fill.
  CraftingDurationNormalize = recipe->CraftTime > 0 ? CraftingDuration / recipe->CraftTime : 0;
  // Comes before the completion test, so an ingredient lost in the last frame still stops the
  // craft.
  if (!recipe->NeedsInFirstSlots(inventory)) {
    LogInfo("stop crafting");
    Stop();
    return;
  }
  if (now >= timeTemp + recipe->CraftTime) CraftComplete();
}

// When several recipes make results of the same name, the first in list order wins. The pointer
// refers into ItemCraftList and lasts only while that list is not resized.
const ItemCrafter* ItemCrafterManager::FindByResultName(const std::string& name) const {
  for (const ItemCrafter& recipe : ItemCraftList)
    if (recipe.ResultName() == name) return &recipe;
  return nullptr;
}

void ItemCrafterManager::Stop() {
  CraftingDurationNormalize = 0;
  crafting = false;
  ItemSelected = nullptr;
}

}  // namespace morkel
