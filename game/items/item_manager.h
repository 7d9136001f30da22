// item_manager.h: the item catalogue. Its list of item templates is ordered: a template's position is
// its catalogue index, and at start-up each template gets the item ID Suffix + index ("MK0", "MK1"...).
// Items cross machines and saves only by that ID or index, so every machine must hold the same list in
// the same order, and new items are only ever appended.
#pragma once

#include "game/items/fps_item_equipment.h"
#include "game/items/item_data.h"
#include "runtime/core/core.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace morkel {

class ItemManager : public Component {
  MORKEL_COMPONENT(ItemManager, Component)
 public:
  // Writes the item IDs into the live templates and rebuilds ItemEquipments.
  void Awake() override;
  // Registers with the network every template that may be spawned: each item template, and the
  // networked objects its first-person view places or throws.
  void Start() override;
  void VisitFields(FieldVisitor& v) override;

  // ---- lookups: linear in catalogue order, first match wins, exact and case-sensitive ----
  // The template at `index`; nullptr when `index` < 0 or >= the catalogue length.
  ItemData* GetItem(int index) const;
  // The catalogue index of the template with that ItemID / ItemName; -1 when none.
  int GetIndexByID(const std::string& itemid) const;
  int GetIndexByName(const std::string& itemname) const;
  // The catalogue index of the template whose ItemID equals `item`'s; -1 when none (or no item).
  int GetItemIndexByItemData(const ItemData* item) const;
  // The template with that ItemID / the first with that ItemName; nullptr when none.
  ItemData* GetItemDataByID(const std::string& itemid) const;
  ItemData* GetItemDataByName(const std::string& itemname) const;
  // The shared catalogue template (no copy) whose ItemID equals `item`'s, for a template or a world
  // item; nullptr when none.
  ItemData* CloneItemData(const ItemData* item) const;
  // The template with that ItemID (as GetItemDataByID).
  ItemData* CloneItemDataByIndex(const std::string& itemID) const;
  // The first-person view registered for that catalogue index; nullptr when its template has none.
  FPSItemEquipment* GetFPSitem(int index) const;

  // ---- placing (server) ----
  // Spawns the object that the placing item `itemid` places, at `position` with no rotation, turns
  // its forward axis along `normal` and gives it the item ID. Does nothing for an unknown ID or an
  // item that places nothing; stops after the spawn when the object takes no item ID.
  void PlacingObject(const std::string& itemid, Vec3 position, Vec3 normal);
  // The same at a known pose, with a known unique ID (restoring a level's saved objects).
  void DirectPlacingObject(const std::string& itemid, const std::string& itemuid, Vec3 position, Quat rotation);

  std::vector<Ref<ItemData>> ItemsList;  // the catalogue, in index order
  // The first-person view of every template that has one, by catalogue index (rebuilt at start-up).
  std::unordered_map<int32_t, Ref<FPSItemEquipment>> ItemEquipments;
  std::string Suffix = "MK";

 private:
  // The object that the placing view of item `itemid` places, or nullptr.
  GameObject* PlacedObjectOf(const std::string& itemid) const;
  // Spawns `placed` at the pose on every machine; nullptr when that cannot be done.
  GameObject* SpawnPlaced(GameObject& placed, Vec3 position, Quat rotation) const;
};

}  // namespace morkel
