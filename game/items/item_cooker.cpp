// item_cooker.cpp: the server's cooking check.
#include "game/items/item_cooker.h"

#include "game/character/character_inventory.h"

namespace morkel {

// Turns ingredients into results on a timer: one pass marks the recipes whose ingredients are
// present, a second cooks the marked ones that are due. Both passes work on the same inventory, so
// the second tests again before it takes anything.
MORKEL_REGISTER_COMPONENT(ItemCooker);
MORKEL_NET_TABLE(ItemCooker);

void ItemCooker::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemMixes", ItemMixes);
  v.Field("UpdateInterval", UpdateInterval);
}

void ItemCooker::Start() {
  if (!inventory) inventory = GetComponent<CharacterInventory>();
}

void ItemCooker::Update() {
  CharacterInventory* items = inventory.Get();
  if (!items || !Cooks()) return;
  const double now = Time::Now();
  if (now <= timeTmp + UpdateInterval) return;
  for (ItemCrafter& recipe : ItemMixes) recipe.StartBuild = recipe.NeedsInOneSlot(items);
  timeTmp = now;
  for (ItemCrafter& recipe : ItemMixes) {
    // The wait counts from the last run, not from the filling: with CraftTimeTemp 0 and CraftTime
    // 2, ingredients added at time 10 cook at the next check.
    if (!recipe.StartBuild || now < recipe.CraftTimeTemp + recipe.CraftTime) continue;
    // An earlier recipe of this check may have taken what this one found.
    if (!recipe.NeedsInOneSlot(items)) continue;
    recipe.TakeNeeds(*items);
    items->AddItemByItemDataNoLimit(recipe.ItemResult.Get(), recipe.NumResult, -1, -1);
    recipe.CraftTimeTemp = now;
  }
}

}  // namespace morkel
