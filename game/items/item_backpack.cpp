// item_backpack.cpp: the backpack's fields and pick-up.
#include "game/items/item_backpack.h"

namespace morkel {

// Makes a backpack readable as item data plus its contents, and hands the whole object to the
// picking character under its own message.
MORKEL_REGISTER_COMPONENT(ItemBackpack);

void ItemBackpack::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Items", Items);
  v.Field("SyncItemdata", SyncItemdata);
}

void ItemBackpack::Pickup(Component* character) {
  if (character)
    character->GetGameObject().SendMessage("PickupItemBackpackCallback", this, SendMessageOptions::RequireReceiver);
  // Runs without a character too, so a direct call with null still removes the backpack.
  RemoveItem();
}

}  // namespace morkel
