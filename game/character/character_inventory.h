// character_inventory.h: a character's (or an item box's) list of item slots: adding units, testing
// whether an add would fit, emptying, starter items and the item list text in which a list of slots is
// saved and exchanged. Attachment points, the hands, removal and the trade commands complete it later;
// FPSEquipment stays none until then.
//
// Item list text: four lists separated by "|" (item IDs, counts, tags, shortcuts), each value followed
// by ",", the nth value of each list belonging to the nth slot: "MK3,MK7,|30,1,|-1,12,|0,-1,". An
// empty inventory gives "|||".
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
#include <vector>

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
  // The same without the slot limit (rebuilding from text).
  ItemCollector* AddItemByItemDataNoLimit(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  // Whether AddItemByItemData would take the units; changes nothing.
  bool AddItemTest(const ItemData* itemdata, int32_t num) const;
  // The occupied slots (those whose Item is set).
  int32_t OccupiedSlots() const;
  // Empties the inventory; raises UpdateCount.
  void RemoveAllItem();
  // Replaces the contents with StarterItems, in order, each bound to the shortcut of its position
  // (0, 1...). Entries without an item are passed over but still take their shortcut number.
  void SetupStarterItem();

  // The item list text of the slots that hold an item, in list order.
  std::string GetItemDataText() const;
  // Replaces the contents with the slots listed in `itemdatatext`, without the slot limit. False (the
  // contents untouched) without a catalogue or for a text of fewer than four lists. Unknown IDs and
  // slots missing from a list are logged and passed over; a value that is not an integer reads as 0
  // (so a count that does not read adds nothing). The slots that take units are marked Active. Raises
  // UpdateCount first.
  bool SetItemsFromText(const std::string& itemdatatext);
  // Adds the slots listed in `itemdatatext` to what is there, without the slot limit and without
  // shortcuts (stacking units merge into their slot). Reads the IDs, counts and tags only, so three
  // lists are enough; otherwise as SetItemsFromText.
  bool AddItemFromText(const std::string& itemdatatext);
  // Passes a shot to the equipment model in the hands as others see it (TDEquipment), when there is one.
  void EquipmentOnAction(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed);

  // ---- counting and removing (character_inventory.cpp) ----
  // Num of the first slot with `itemdata`'s ItemID; 0 when none.
  int32_t GetItemNum(const ItemData* itemdata) const;
  // True when one slot with `itemdata`'s ItemID alone holds at least `num` (>= 1) units.
  bool CheckItem(const ItemData* itemdata, int32_t num) const;
  // Takes up to `num` units from the first slot with that ItemID; a slot reaching 0 is unequipped and
  // removed. True when units were taken.
  bool RemoveItem(const ItemData* itemdata, int32_t num);
  // The same from that very slot record.
  bool RemoveItemByCollector(ItemCollector* itemcollector, int32_t num);
  // Removes up to `num` units of that slot and asks the server to put them into the world as one item
  // at the character's feet. True when units were removed.
  bool DropItemByCollector(ItemCollector* item, int32_t num);
  // The first slot bound to shortcut `index`, or nullptr.
  ItemCollector* GetItemCollectorByShortCutIndex(int32_t index);

  // ---- attachment points and the hands (character_equipment.cpp) ----
  // Equips the slot when it has a catalogue index and at least one unit.
  void EquipItemByCollector(ItemCollector* itemCollector);
  // Takes the slot's item off its attachment point; a slot without a point is left alone.
  void RemoveEquipItemByCollector(ItemCollector* item);
  // Takes the slot's item into the hands.
  void ToggleUseEquipped(ItemCollector* collector);
  // The attachment-point text of what the points show now.
  std::string GenStickerTextData() const;
  // Called just before a slot record leaves Items: every attachment point, view and reference that
  // still points at it lets go, so nothing writes through a dangling slot.
  void ForgetCollector(ItemCollector* slot);

  void SetUpdateCount(int32_t count) { SetSyncVar(&CharacterInventory::UpdateCount, count); }

  std::list<ItemCollector> Items;  // the slots in insertion order; a slot's address stays valid
  Ref<FPSItemEquipment> FPSEquipment;  // the first-person view in the hands; none
  Ref<ItemEquipment> TDEquipment;      // the model last attached to a PrimaryUse point; none
  Ref<GameObject> Pointer;             // the first-person camera's ray pointer, set at start; none
  std::string StickerTextData;
  int32_t UpdateCount = 0;
  bool Limited = false;
  int32_t LimitedSlot = 30;
  std::vector<ItemDataPackage> StarterItems;
  Ref<CharacterInventory> PeerTrade;  // the inventory on the other side of an open trade

 private:
  // Takes up to `num` units from `slot` (a slot of Items); a slot reaching 0 is unequipped and leaves
  // the list. False when the slot held none (logged as "<ItemName> Is no more" when `logEmpty`).
  bool TakeUnits(ItemCollector& slot, int32_t num, bool logEmpty);
  ItemCollector* AddUnits(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut, bool limited);
  // Reads the first `lists` lists of an item list text (3 or 4) into the slots; see SetItemsFromText.
  bool ReadText(const std::string& itemdatatext, size_t lists, bool replace);
};

}  // namespace morkel
