// character_inventory_text.cpp: the item list text in which a list of slots is saved and exchanged:
// writing it, and reading it into an inventory in place of, or beside, what is there.
#include "game/character/character_inventory.h"

#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "runtime/core/script_text.h"
#include "runtime/math/number_text.h"

#include <string_view>

namespace morkel {


// Turns the slots into text and back, pairing values purely by position. The writer skips a slot
// without an item in all four lists at once, so the nth values still belong together. Both readers
// go through ReadText, differing only in how many lists they need and whether the inventory is
// emptied first.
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
  std::vector<std::string_view> parts = script_text::SplitAt(itemdatatext, '|');
  if (parts.size() < lists) {
    LogWarning("Item list text of '" + Name() + "' has " + std::to_string(parts.size()) + " lists, needs " +
               std::to_string(lists) + ": ignored");
    return false;
  }
  // Emptying waits until the catalogue and the number of lists have been checked, so a refused
  // text costs no items.
  if (replace) RemoveAllItem();
  std::vector<std::vector<std::string_view>> values;
  for (size_t list = 0; list < lists; ++list) values.push_back(script_text::SplitAt(parts[list], ','));
  const std::vector<std::string_view>& ids = values[0];
  for (size_t i = 0; i < ids.size(); ++i) {
    // The comma after the last ID can leave an empty piece; passing over it without removing it
    // keeps i in step with the other lists.
    if (ids[i].empty()) continue;
    std::string id(ids[i]);
    ItemData* entry = catalogue->GetItemDataByID(id);
    if (!entry) {
      LogWarning("Item list text of '" + Name() + "' names unknown item '" + id + "': passed over");
      continue;
    }
    bool complete = true;
    // Guards the indexing below: IDs "MK3,MK7," with counts "30" still add slot 0, but slot 1 has
    // no count and is passed over.
    for (size_t list = 1; list < lists; ++list) complete = complete && i < values[list].size();
    if (!complete) {
      LogWarning("Item list text of '" + Name() + "' lacks values for slot " + std::to_string(i) + ": passed over");
      continue;
    }
    // With three lists there is no values[3] to read, so the units arrive unbound.
    int32_t shortcut = lists > 3 ? ParseInt32(values[3][i]) : -1;
    // A count below 1 yields nullptr, so no slot is marked for it.
    if (ItemCollector* slot = AddItemByItemDataNoLimit(entry, ParseInt32(values[1][i]), ParseInt32(values[2][i]),
                                                       shortcut))
      slot->Active = true;
  }
  return true;
}

}  // namespace morkel
