// item_crafter.h: a recipe (ItemCrafter) and its ingredients (ItemNeeded), authored in lists: the
// player's crafting list (ItemCrafterManager) and a cooker's mixes (ItemCooker). Also the ingredient
// tests and the removal both machines share.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class CharacterInventory;
class ItemData;

// One ingredient: `Num` units of catalogue item `Item` per run. An entry without an item is ignored by
// every test and removal.
struct ItemNeeded {
  Ref<ItemData> Item;
  int32_t Num = 0;

  void VisitFields(FieldVisitor& v);
};

struct ItemCrafter {
  Ref<ItemData> ItemResult;  // what the recipe makes
  int32_t NumResult = 1;     // units made per run
  std::vector<ItemNeeded> ItemNeeds;
  float CraftTime = 2;       // seconds of one run
  double CraftTimeTemp = 0;  // cooker: game time of this recipe's last run
  bool StartBuild = false;   // cooker: the ingredients were there at the last check
  int32_t ItemType = 0;      // authored; nothing depends on it

  void VisitFields(FieldVisitor& v);

  // The crafting test: for every ingredient, the first slot of its item (GetItemNum) holds at least
  // Num units. False without an inventory.
  bool NeedsInFirstSlots(const CharacterInventory* inventory) const;
  // The cooker's test: for every ingredient, some slot alone holds at least Num units (CheckItem).
  bool NeedsInOneSlot(const CharacterInventory* inventory) const;
  // Takes every ingredient's units, in list order (RemoveItem).
  void TakeNeeds(CharacterInventory& inventory) const;
  // The result's name for log lines and the interface ("" without a result).
  std::string ResultName() const;
};

}  // namespace morkel
