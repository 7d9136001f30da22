// item_data.cpp: item templates and world items: fields, synchronized state, pick-up and info text.
#include "game/items/item_data.h"

#include "game/core/morkel.h"
#include "game/ui/player_hud_canvas.h"

namespace morkel {

// Serves both as a catalogue entry and as an item lying in the world. A pick-up message passes a
// one-time guard, reaches the overridable hand-over, and ends with the object's removal; an info
// message sends the item's text and position to the HUD. Quantity and tag are the synchronized
// values, set through SetupDrop before spawning.
MORKEL_REGISTER_COMPONENT(ItemData, Receive("Pickup", &ItemData::ReceivePickup),
                          Receive("GetInfo", &ItemData::GetInfo));

// A world item's whole per-instance state; derived world items add nothing to it.
MORKEL_NET_TABLE(ItemData,
    NetSync("Quantity", &ItemData::Quantity),
    NetSync("NumTag", &ItemData::NumTag));

void ItemData::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ImageSprite", ImageSprite);
  v.Field("ItemName", ItemName);
  v.Field("Description", Description);
  v.Field("Price", Price);
  v.Field("Stack", Stack);
  v.Field("UniqueItem", UniqueItem);
  v.Field("HideOnUse", HideOnUse);
  v.Field("ItemFPS", ItemFPS);
  v.Field("ItemEquip", ItemEquip);
  v.Field("Quantity", Quantity);
  v.Field("NumTag", NumTag);
  v.Field("SoundPickup", SoundPickup);
  v.Field("ItemID", ItemID);
  v.Field("ItemIndex", ItemIndex);
  v.Field("SavePreviousUse", SavePreviousUse);
}

void ItemData::ReceivePickup(Component* character) {
  if (*pickedUp_) return;
  // Refused before the flag is set, so the item stays in the world and a later message with a
  // character can still take it.
  if (!character) {
    LogWarning("Pickup of '" + Name() + "' without a character");
    return;
  }
  *pickedUp_ = true;
  // A virtual call: derived items such as ItemBackpack change the hand-over but keep the guard
  // above. Calling Pickup directly bypasses it.
  Pickup(character);
}

void ItemData::Pickup(Component* character) {
  if (character)
    character->GetGameObject().SendMessage("PickupItemCallback", this, SendMessageOptions::RequireReceiver);
  RemoveItem();
}

void ItemData::RemoveItem() {
  // An object that belongs to no runtime is left as it is.
  if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Destroy(&GetGameObject());
}

void ItemData::SetupDrop(int numtag, int num) {
  SetNumTag(numtag);
  SetQuantity(num);
}

// An item named "Rope" with Quantity 3 gives "Rope x 3" on the first line and the button hint on
// the second.
std::string ItemData::InfoText() const {
  return ItemName + " x " + std::to_string(Quantity) + "\n Press the Pickup button";
}

void ItemData::GetInfo() {
  if (PlayerHUDCanvas* hud = Morkel::Hud())
    hud->GetGameObject().SendMessage("ShowInfo", HudInfo{InfoText(), GetTransform().Position()});
}

}  // namespace morkel
