// character_inventory_slots.cpp: shortcuts and moving slot contents: binding and exchanging shortcuts,
// copying, exchanging and writing slot records. A weapon view in the hands writes its rounds into its
// bound slot every frame, so a move that touches the slot in the hands lets the hands go first and
// takes the item again from wherever it lies after, and rounds never land on another item.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"

namespace morkel {

// ---------------- shortcuts ----------------

void CharacterInventory::DeleteShortcut(ItemCollector* itemCollector, int32_t shortcut) {
  if (!Morkel::itemManager()) return;
  SetUpdateCount(UpdateCount + 1);
  for (ItemCollector& slot : Items) {
    if (&slot == itemCollector) slot.Shortcut = shortcut;
    else if (slot.Shortcut == shortcut) slot.Shortcut = -1;
  }
}

void CharacterInventory::SwarpShortcut(ItemCollector* item1, ItemCollector* item2) {
  int32_t first = item1 ? item1->Shortcut : -1;
  int32_t second = item2 ? item2->Shortcut : -1;
  if (item1) item1->Shortcut = second;
  if (item2) item2->Shortcut = first;
  SetUpdateCount(UpdateCount + 1);
}

void CharacterInventory::CopyShortcut(ItemCollector* item, const ItemCollector* source) {
  if (!item || !source) return;
  item->Shortcut = source->Shortcut;
  SetUpdateCount(UpdateCount + 1);
}

// ---------------- slot records ----------------

void CharacterInventory::CopyCollector(ItemCollector* item, const ItemCollector* source) {
  if (!item || !source) return;
  item->Active = source->Active;
  item->ItemIndex = source->ItemIndex;
  item->Item = source->Item;
  item->Num = source->Num;
  item->NumTag = source->NumTag;
  item->Shortcut = source->Shortcut;
  item->EquipIndex = source->EquipIndex;
}

void CharacterInventory::SwarpCollector(ItemCollector* item1, ItemCollector* item2) {
  if (!item1 || !item2 || item1 == item2) return;
  ItemCollector* held = ReleaseHands(item1, item2);
  ItemCollector kept;
  CopyCollector(&kept, item1);
  CopyCollector(item1, item2);
  CopyCollector(item2, &kept);
  SetUpdateCount(UpdateCount + 1);
  if (held) RetakeHands(held == item1 ? item2 : item1);
}

bool CharacterInventory::PutCollector(const ItemCollector* item, int32_t invindex) {
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* entry = catalogue && item ? catalogue->CloneItemData(item->Item.Get()) : nullptr;
  ItemCollector* slot = SlotAt(invindex);
  if (!entry || !slot || item->Num < 1) return false;
  WriteSlot(*slot, entry, item->Num, item->NumTag);
  return true;
}

void CharacterInventory::WriteSlot(ItemCollector& slot, ItemData* entry, int32_t num, int32_t numtag) {
  bool sameItem = slot.Item && slot.Item->ItemID == entry->ItemID;
  ItemCollector* held = ReleaseHands(&slot, nullptr);
  // The attachment point would go on showing (and armouring with) an item the slot no longer holds.
  if (!sameItem && slot.EquipIndex != -1) RemoveEquipItemByCollector(&slot);
  ItemManager* catalogue = Morkel::itemManager();
  slot.Item = entry;
  slot.ItemIndex = catalogue ? catalogue->GetItemIndexByItemData(entry) : -1;
  slot.Num = num;
  slot.NumTag = numtag;
  slot.Shortcut = -1;
  SetUpdateCount(UpdateCount + 1);
  if (held && sameItem) RetakeHands(held);
}

// ---------------- the hands ----------------

ItemCollector* CharacterInventory::ReleaseHands(ItemCollector* a, ItemCollector* b) {
  ItemCollector* held = a && a->InUse ? a : b && b->InUse ? b : nullptr;
  if (!held) return nullptr;
  ForgetCollector(held);
  held->InUse = false;
  return held;
}

void CharacterInventory::RetakeHands(ItemCollector* slot) {
  if (slot && PositionOf(slot) >= 0 && slot->Item && slot->Num >= 1) ToggleUseEquipped(slot);
}

}  // namespace morkel
