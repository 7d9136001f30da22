// item_crafter.cpp: the recipe records, their ingredient tests and the removal of their ingredients.
#include "game/items/item_crafter.h"

#include "game/character/character_inventory.h"
#include "game/items/item_data.h"

namespace morkel {

// Holds the recipe data with two ways to test its ingredients and one way to remove them. The
// player's crafting and the cooker each pick their own test, then share the removal, which relies
// on that test having passed.
void ItemNeeded::VisitFields(FieldVisitor& v) {
  v.Field("Item", Item);
  v.Field("Num", Num);
}

void ItemCrafter::VisitFields(FieldVisitor& v) {
  v.Field("ItemResult", ItemResult);
  v.Field("NumResult", NumResult);
  v.Field("ItemNeeds", ItemNeeds);
  v.Field("CraftTime", CraftTime);
  v.Field("CraftTimeTemp", CraftTimeTemp);
  v.Field("StartBuild", StartBuild);
  v.Field("ItemType", ItemType);
}

// A recipe with no ingredients passes, as long as there is an inventory.
bool ItemCrafter::NeedsInFirstSlots(const CharacterInventory* inventory) const {
  if (!inventory) return false;
  for (const ItemNeeded& need : ItemNeeds)
    if (const ItemData* item = need.Item.Get(); item && inventory->GetItemNum(item) < need.Num) return false;
  return true;
}

// Accepts split stacks that NeedsInFirstSlots refuses: with slots of 2 and 5 units and a need of
// 4, the first slot is too small but the second is enough.
bool ItemCrafter::NeedsInOneSlot(const CharacterInventory* inventory) const {
  if (!inventory) return false;
  for (const ItemNeeded& need : ItemNeeds)
    if (const ItemData* item = need.Item.Get(); item && !inventory->CheckItem(item, need.Num)) return false;
  return true;
}

// Tests nothing itself; the cooker and the crafting manager's Update run their ingredient test
// just before.
void ItemCrafter::TakeNeeds(CharacterInventory& inventory) const {
  for (const ItemNeeded& need : ItemNeeds)
    if (const ItemData* item = need.Item.Get()) inventory.RemoveItem(item, need.Num);
}

std::string ItemCrafter::ResultName() const {
  const ItemData* result = ItemResult.Get();
  return result ? result->ItemName : "";
}

}  // namespace morkel
