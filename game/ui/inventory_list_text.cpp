// inventory_list_text.cpp: listing an inventory's slots as text.
#include "game/ui/inventory_list_text.h"

#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/item_data.h"
#include "game/network/player_manager.h"

namespace morkel {

// Rewrites a label from an inventory's current slots on each LateUpdate, so no change notice is
// needed. The inventory is reached anew each time through the player manager and the playing
// character, and a missing link ends in a null inventory, which ListOf turns into EmptyText.
MORKEL_REGISTER_COMPONENT(InventoryListText);

void InventoryListText::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  v.Field("Text", Label);
  v.Field("Peer", Peer);
  v.Field("EmptyText", EmptyText);
}

void InventoryListText::LateUpdate() {
  Text* label = Label.Get();
  if (!label) return;
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  const CharacterInventory* inventory = character ? character->inventory.Get() : nullptr;
  // Without a trade peer this becomes null, so the label shows EmptyText rather than the player's
  // own slots.
  if (Peer && inventory) inventory = inventory->PeerTrade.Get();
  label->SetText(ListOf(inventory));
}

std::string InventoryListText::ListOf(const CharacterInventory* inventory) const {
  std::string list;
  if (inventory)
    for (const ItemCollector& slot : inventory->Items) {
      const ItemData* item = slot.Item.Get();
      // Slots without an item leave no blank line. Items "Wood" (3 units) and "Nail" (10) around
      // such a slot give "Wood x 3" and "Nail x 10" on two lines.
      if (!item) continue;
      if (!list.empty()) list += "\n";
      list += item->ItemName + " x " + std::to_string(slot.Num);
    }
  return list.empty() ? EmptyText : list;
}

}  // namespace morkel
