// item_backpack.h: a world item that carries a whole item list, dropped where a player died. Picking
// it up hands the list to the picker's character, whose owner adds every listed slot.
#pragma once

#include "game/items/item_collector.h"
#include "game/items/item_data.h"

#include <string>
#include <vector>

namespace morkel {

// Synchronizes exactly the world item's state: the list is set on the server before spawning and only
// the server reads it.
class ItemBackpack : public ItemData {
  MORKEL_COMPONENT(ItemBackpack, ItemData)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Sends "PickupItemBackpackCallback" with this backpack to `character`'s object (a receiver is
  // required; a missing one is logged), then removes the backpack. Runs on the server.
  void Pickup(Component* character) override;

  std::vector<ItemCollector> Items;  // kept empty: the contents travel as SyncItemdata
  std::string SyncItemdata;          // the item list text of the contents
};

}  // namespace morkel
