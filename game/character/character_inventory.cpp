// character_inventory.cpp: adding units to the slots, testing an add, emptying, starter items and the
// item list text.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "runtime/math/number_text.h"

#include <string_view>

namespace morkel {

MORKEL_REGISTER_COMPONENT(CharacterInventory, Receive("OnViewChanged", &CharacterInventory::OnViewChanged));
MORKEL_NET_TABLE(CharacterInventory,
                 NetSync("StickerTextData", &CharacterInventory::StickerTextData,
                         &CharacterInventory::OnInventoryChanged),
                 NetSync("UpdateCount", &CharacterInventory::UpdateCount),
                 NetCommand("CmdUpdateOtherInventory", &CharacterInventory::CmdUpdateOtherInventory, "text")
                     .Channel(1)
                     .MaxLength("text", CharacterInventory::kMaxStickerTextBytes));

void CharacterInventory::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  VisitEquipmentFields(v);
  v.Field("Limited", Limited);
  v.Field("LimitedSlot", LimitedSlot);
  v.Field("StarterItems", StarterItems);
}

int32_t CharacterInventory::OccupiedSlots() const {
  int32_t count = 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item) ++count;
  return count;
}

ItemCollector* CharacterInventory::AddItemByItemData(const ItemData* item, int32_t num, int32_t numtag,
                                                     int32_t shortcut) {
  return AddUnits(item, num, numtag, shortcut, true);
}

ItemCollector* CharacterInventory::AddItemByItemDataNoLimit(const ItemData* item, int32_t num, int32_t numtag,
                                                            int32_t shortcut) {
  return AddUnits(item, num, numtag, shortcut, false);
}

ItemCollector* CharacterInventory::AddUnits(const ItemData* item, int32_t num, int32_t numtag, int32_t shortcut,
                                            bool limited) {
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
  if (limited && Limited && OccupiedSlots() >= LimitedSlot) return nullptr;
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

void CharacterInventory::EquipmentOnAction(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed) {
  if (ItemEquipment* held = TDEquipment.Get()) held->Action(direction, num, spread, seed);
}

void CharacterInventory::RemoveAllItem() {
  SetUpdateCount(UpdateCount + 1);
  for (ItemCollector& slot : Items) ForgetCollector(&slot);
  Items.clear();
}

int32_t CharacterInventory::GetItemNum(const ItemData* itemdata) const {
  if (!Morkel::itemManager() || !itemdata) return 0;
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return slot.Num;
  return 0;
}

bool CharacterInventory::CheckItem(const ItemData* itemdata, int32_t num) const {
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  for (const ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID && slot.Num >= num) return true;
  return false;
}

bool CharacterInventory::RemoveItem(const ItemData* itemdata, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  if (!Morkel::itemManager() || !itemdata || num < 1) return false;
  for (ItemCollector& slot : Items)
    if (slot.Item && slot.Item->ItemID == itemdata->ItemID) return TakeUnits(slot, num, true);
  return false;
}

bool CharacterInventory::RemoveItemByCollector(ItemCollector* itemcollector, int32_t num) {
  SetUpdateCount(UpdateCount + 1);
  if (!Morkel::itemManager() || !itemcollector || num < 1) return false;
  for (ItemCollector& slot : Items)
    if (&slot == itemcollector) return TakeUnits(slot, num, true);
  return false;
}

bool CharacterInventory::TakeUnits(ItemCollector& slot, int32_t num, bool logEmpty) {
  if (slot.Num <= 0) {
    if (logEmpty) LogInfo((slot.Item ? slot.Item->ItemName : std::string()) + " Is no more");
    return false;
  }
  slot.Num = slot.Num >= num ? slot.Num - num : 0;
  if (slot.Num <= 0) {
    RemoveEquipItemByCollector(&slot);
    ForgetCollector(&slot);
    Items.remove_if([&](const ItemCollector& each) { return &each == &slot; });
  }
  return true;
}

bool CharacterInventory::DropItemByCollector(ItemCollector*, int32_t) { return false; }

ItemCollector* CharacterInventory::GetItemCollectorByShortCutIndex(int32_t index) {
  if (!Morkel::itemManager()) return nullptr;
  for (ItemCollector& slot : Items)
    if (slot.Shortcut == index) return &slot;
  return nullptr;
}

// A weapon among the starter items is not taken into the hands: that needs the attachment points.
void CharacterInventory::SetupStarterItem() {
  RemoveAllItem();
  int32_t shortcut = 0;
  for (const ItemDataPackage& entry : StarterItems) {
    if (entry.item) AddItemByItemData(entry.item.Get(), entry.Num, -1, shortcut);
    ++shortcut;
  }
}

// ---------------- the item list text ----------------

namespace {

// `text` cut at every `separator`; a text ending with the separator gives an empty last value.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string CharacterInventory::GetItemDataText() const {
  std::string ids, counts, tags, shortcuts;
  for (const ItemCollector& slot : Items) {
    if (!slot.Item) continue;
    ids += slot.Item->ItemID + ",";
    counts += std::to_string(slot.Num) + ",";
    tags += std::to_string(slot.NumTag) + ",";
    shortcuts += std::to_string(slot.Shortcut) + ",";
  }
  return ids + "|" + counts + "|" + tags + "|" + shortcuts;
}

bool CharacterInventory::SetItemsFromText(const std::string& itemdatatext) {
  return ReadText(itemdatatext, 4, true);
}

bool CharacterInventory::AddItemFromText(const std::string& itemdatatext) {
  return ReadText(itemdatatext, 3, false);
}

bool CharacterInventory::ReadText(const std::string& itemdatatext, size_t lists, bool replace) {
  SetUpdateCount(UpdateCount + 1);
  ItemManager* catalogue = Morkel::itemManager();
  if (!catalogue) return false;
  std::vector<std::string_view> parts = Split(itemdatatext, '|');
  if (parts.size() < lists) {
    LogWarning("Item list text of '" + Name() + "' has " + std::to_string(parts.size()) + " lists, needs " +
               std::to_string(lists) + ": ignored");
    return false;
  }
  if (replace) RemoveAllItem();
  std::vector<std::vector<std::string_view>> values;
  for (size_t list = 0; list < lists; ++list) values.push_back(Split(parts[list], ','));
  const std::vector<std::string_view>& ids = values[0];
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i].empty()) continue;
    std::string id(ids[i]);
    ItemData* entry = catalogue->GetItemDataByID(id);
    if (!entry) {
      LogWarning("Item list text of '" + Name() + "' names unknown item '" + id + "': passed over");
      continue;
    }
    bool complete = true;
    for (size_t list = 1; list < lists; ++list) complete = complete && i < values[list].size();
    if (!complete) {
      LogWarning("Item list text of '" + Name() + "' lacks values for slot " + std::to_string(i) + ": passed over");
      continue;
    }
    int32_t shortcut = lists > 3 ? ParseInt32(values[3][i]) : -1;
    if (ItemCollector* slot = AddItemByItemDataNoLimit(entry, ParseInt32(values[1][i]), ParseInt32(values[2][i]),
                                                       shortcut))
      slot->Active = true;
  }
  return true;
}

}  // namespace morkel
