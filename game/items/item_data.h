// item_data.h: one kind of item. As a template it is an entry of the catalogue (name, icon, text,
// stacking, views); as a networked world object spawned from that template it is an item lying in
// the world, holding how many units it gives and their tag.
#pragma once

#include "game/items/fps_item_equipment.h"
#include "game/items/item_equipment.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <string>

namespace morkel {

// What an object under the look ray asks the HUD to show (message "ShowInfo" to the HUD's object).
struct HudInfo {
  std::string text;
  Vec3 position{0, 0, 0};
};

class ItemData : public NetworkBehaviour {
  MORKEL_COMPONENT(ItemData, NetworkBehaviour)
  MORKEL_NETWORKED(ItemData)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Hands this item to `character` (any component of the character's object): sends it
  // "PickupItemCallback" with this item (a receiver is required; a missing one is logged), then
  // removes the item. Runs on the server. Derived world items override it.
  virtual void Pickup(Component* character);
  // Destroys the item's own object (on every machine when it is a spawned world item on the server).
  void RemoveItem();
  // NumTag := numtag, then Quantity := num, both synchronized; the server calls it before spawning.
  void SetupDrop(int numtag, int num);
  // Shows InfoText() at the item's position on the HUD, when there is one.
  void GetInfo();
  // "<ItemName> x <Quantity>", a line break, then " Press the Pickup button".
  std::string InfoText() const;

  void SetQuantity(int32_t quantity) { SetSyncVar(&ItemData::Quantity, quantity); }
  void SetNumTag(int32_t numtag) { SetSyncVar(&ItemData::NumTag, numtag); }

  std::string ImageSprite;  // icon: a texture path or "icon:<pictogram>:#RRGGBB"
  std::string ItemName;
  std::string Description;
  int32_t Price = 0;
  bool Stack = true;         // units merge into one inventory slot; false: one slot per unit
  bool UniqueItem = false;   // a character keeps no more than it has attachment points of its kind
  bool HideOnUse = true;
  Ref<FPSItemEquipment> ItemFPS;  // the first-person view that holds it; none when it cannot be held
  Ref<ItemEquipment> ItemEquip;   // the model shown when equipped; none when it cannot be equipped
  int32_t Quantity = 1;      // world item: units given when picked up (synchronized, bit 0)
  int32_t NumTag = -1;       // world item: the units' tag, e.g. rounds loaded; -1 none (bit 1)
  std::string SoundPickup;   // clip played at the character when the item reaches its inventory
  std::string ItemID;        // written by the catalogue at start-up
  int32_t ItemIndex = 0;     // authored number; the catalogue neither sets nor reads it
  bool SavePreviousUse = true;

 private:
  // The "Pickup" message: only the first one is answered, so one world item is never handed out
  // twice even when two characters reach it in the same frame (it is destroyed only at frame end).
  void ReceivePickup(Component* character);

  Transient<bool> pickedUp_;
};

}  // namespace morkel
