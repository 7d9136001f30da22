// character_inventory.h: a character's (or an item box's) list of item slots. This is the part that
// pick-ups need: adding units and testing whether an add would fit. Attachment points, the hands,
// removal, trading and the text forms complete it later; FPSEquipment stays none until then.
//
// Wire: state with dirty bits 0-1: StickerTextData (string), UpdateCount (int).
#pragma once

#include "game/items/fps_item_equipment.h"
#include "game/items/item_collector.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <list>
#include <string>

namespace morkel {

class ItemData;

class CharacterInventory : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterInventory, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterInventory)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Adds `num` units of the catalogue template with `item`'s ItemID: onto the first slot of that
  // item when it stacks, else into a new slot (one unit for an item that does not stack), unless the
  // slot limit is reached. The slot that took the units, or nullptr (no catalogue, no item, num < 1,
  // unknown item, limit reached). Raises UpdateCount first, whatever the outcome.
  ItemCollector* AddItemByItemData(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  // Whether AddItemByItemData would take the units; changes nothing.
  bool AddItemTest(const ItemData* itemdata, int32_t num) const;
  // The occupied slots (those whose Item is set).
  int32_t OccupiedSlots() const;
  // Passes a shot to the equipment model in the hands as others see it; no equipment acts on it yet.
  void EquipmentOnAction(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed);

  void SetUpdateCount(int32_t count) { SetSyncVar(&CharacterInventory::UpdateCount, count); }

  std::list<ItemCollector> Items;  // the slots in insertion order; a slot's address stays valid
  Ref<FPSItemEquipment> FPSEquipment;  // the first-person view in the hands; none
  std::string StickerTextData;
  int32_t UpdateCount = 0;
  bool Limited = false;
  int32_t LimitedSlot = 30;
  Ref<CharacterInventory> PeerTrade;  // the inventory on the other side of an open trade
};

}  // namespace morkel
