// item_crafter_manager.h: crafting for the local player (one per game, Morkel::itemCraftManager()).
// The player picks a recipe of ItemCraftList and confirms it; the craft then runs for the recipe's
// CraftTime and, provided every ingredient stayed in the inventory all along, takes the ingredients
// and gives the result at its end. One craft runs at a time. It runs only on the player's own machine,
// against the player's own inventory, which is never synchronized.
//
// Log lines: "stop crafting" when a running craft loses an ingredient (nothing is taken), "craft
// complete" when a craft finishes, and "craft stopped: no room for <result>" when the result would
// not fit (the slot limit): then nothing is taken either.
#pragma once

#include "game/items/item_crafter.h"
#include "runtime/core/core.h"

#include <vector>

namespace morkel {

class CharacterInventory;

class ItemCrafterManager : public Component {
  MORKEL_COMPONENT(ItemCrafterManager, Component)
 public:
  // Fields "ItemCraftList" (the recipes, authored).
  void VisitFields(FieldVisitor& v) override;

  // ItemSelected := item.
  void CraftSelected(const ItemCrafter* item) { ItemSelected = item; }
  // True when the inventory holds every ingredient of the recipe in the needed number (the first slot
  // of each item counts); false when either is missing.
  bool CheckNeeds(const ItemCrafter* crafter, const CharacterInventory* inventory) const;
  // Starts the selected recipe against `inventory` (which becomes characterInventory). False, and
  // nothing started, without a selection or an inventory or when an ingredient is missing.
  bool Craft(CharacterInventory* inventory);
  // Finishes the running craft: when the result fits, takes the ingredients and adds the result;
  // either way the manager is idle afterwards.
  void CraftComplete();
  // Stops the running craft; no inventory changes.
  void CancelCraft();
  // While crafting: counts down, stops on a missing ingredient, completes once CraftTime has passed.
  void Update() override;

  // Whether `crafter` is the recipe being crafted.
  bool IsCrafting(const ItemCrafter* crafter) const { return crafting && crafter && ItemSelected == crafter; }
  // The recipe of ItemCraftList whose result is named `name`, or nullptr.
  const ItemCrafter* FindByResultName(const std::string& name) const;

  std::vector<ItemCrafter> ItemCraftList;
  // The recipe chosen or being crafted. The lists are authored and never change while the game runs,
  // so a recipe's address stays valid.
  const ItemCrafter* ItemSelected = nullptr;
  Ref<CharacterInventory> characterInventory;  // the inventory the running craft takes from and gives to
  bool crafting = false;
  double timeTemp = 0;                    // game time when the running craft started
  float CraftingDuration = 0;             // seconds left of the running craft
  float CraftingDurationNormalize = 0;    // seconds left / CraftTime: 1 at the start, 0 at the end

 private:
  // Back to idle: no craft, no selection, an empty bar.
  void Stop();
};

}  // namespace morkel
