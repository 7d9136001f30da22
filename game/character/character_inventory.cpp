// character_inventory.cpp: adding units to the slots and testing an add.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(CharacterInventory);
MORKEL_NET_TABLE(CharacterInventory,
                 NetSync("StickerTextData", &CharacterInventory::StickerTextData),
                 NetSync("UpdateCount", &CharacterInventory::UpdateCount));

void CharacterInventory::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Limited", Limited);
  v.Field("LimitedSlot", LimitedSlot);
}

int32_t CharacterInventory::OccupiedSlots() const {
  int32_t count = 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item) ++count;
  return count;
}

ItemCollector* CharacterInventory::AddItemByItemData(const ItemData* item, int32_t num, int32_t numtag,
                                                     int32_t shortcut) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue || !item || num < 1) return nullptr;
  ItemData* entry = catalogue->CloneItemData(item);
  if (!entry) return nullptr;
  for (ItemCollector& slot : Items) {
    if (!slot.Item || slot.Item->ItemID != entry->ItemID || !entry->Stack) continue;
    slot.Num += num;
    return &slot;
  }
  if (Limited && OccupiedSlots() >= LimitedSlot) return nullptr;
  ItemCollector& slot = Items.emplace_back();
  slot.Item = entry;
  slot.ItemIndex = catalogue->GetItemIndexByItemData(entry);
  slot.NumTag = numtag;
  slot.Shortcut = shortcut;
  slot.EquipIndex = -1;
  slot.Num = entry->Stack ? num : 1;
  slot.InventoryIndex = static_cast<int32_t>(Items.size()) - 1;
  return &slot;
}

bool CharacterInventory::AddItemTest(const ItemData* itemdata, int32_t num) const {
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  if (itemdata->Stack)
    for (const ItemCollector& slot : Items)
      if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return true;
  return !(Limited && OccupiedSlots() >= LimitedSlot);
}

void CharacterInventory::EquipmentOnAction(Vec3, uint8_t, uint8_t, uint8_t) {}

}  // namespace morkel
