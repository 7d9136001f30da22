// item_manager.cpp: the catalogue's start-up, its registration of spawnable templates, its lookups and
// the spawning of placed objects.
#include "game/items/item_manager.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/core/lifecycle.h"
#include "runtime/net/net.h"

#include <any>

namespace morkel {

MORKEL_REGISTER_COMPONENT(ItemManager);

namespace {

// The objects a first-person view puts into the world; a view object may carry several views.
GameObject* PlacedBy(const FPSItemEquipment& view) {
  for (FPSItemEquipment* each : view.GetGameObject().GetComponents<FPSItemEquipment>())
    if (GameObject* placed = each->PlacedObject()) return placed;
  return nullptr;
}

GameObject* ThrownBy(const FPSItemEquipment& view) {
  for (FPSItemEquipment* each : view.GetGameObject().GetComponents<FPSItemEquipment>())
    if (GameObject* thrown = each->ThrownObject()) return thrown;
  return nullptr;
}

// Whether a component of `object` takes the message `name`.
bool Receives(const GameObject& object, std::string_view name) {
  for (Component* component : object.GetComponents<Component>())
    if (component->Messages().Find(name)) return true;
  return false;
}

// Hands `text` to every component of `object` that takes the message `name`. The placed objects take
// their item ID and unique ID through setters whose names double as message names; the handlers are
// called directly because templates, which are written at start-up, receive no messages.
void HandText(GameObject& object, const char* name, const std::string& text) {
  std::any argument(text);
  for (Component* component : object.GetComponents<Component>()) component->ReceiveMessage(name, &argument);
}

}  // namespace

void ItemManager::VisitFields(FieldVisitor& v) {
  v.Field("ItemsList", ItemsList);
  v.Field("Suffix", Suffix);
}

void ItemManager::Awake() {
  ItemEquipments.clear();
  ItemEquipments.reserve(ItemsList.size());
  for (size_t i = 0; i < ItemsList.size(); ++i) {
    ItemData* item = ItemsList[i].Get();
    if (!item) continue;
    int32_t index = static_cast<int32_t>(i);
    item->ItemID = Suffix + std::to_string(index);
    FPSItemEquipment* view = item->ItemFPS.Get();
    if (!view) continue;
    view->ItemIndex = index;
    view->SetItemID(item->ItemID);
    ItemEquipments[index] = view;
    // A placeholder placed by the view hands this ID on to the copy it turns into.
    if (GameObject* placed = PlacedBy(*view)) HandText(*placed, "SetItemID", item->ItemID);
  }
}

void ItemManager::Start() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  auto registerNetworked = [&runtime](const GameObject* object) {
    if (object && object->GetComponent<NetworkIdentity>()) Network::Of(runtime).RegisterSpawnable(object->TemplateId());
  };
  for (const Ref<ItemData>& entry : ItemsList) {
    ItemData* item = entry.Get();
    if (!item) continue;
    Network::Of(runtime).RegisterSpawnable(item->GetGameObject().TemplateId());
    if (FPSItemEquipment* view = item->ItemFPS.Get()) {
      registerNetworked(PlacedBy(*view));
      registerNetworked(ThrownBy(*view));
    }
  }
}

ItemData* ItemManager::GetItem(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= ItemsList.size()) return nullptr;
  return ItemsList[static_cast<size_t>(index)].Get();
}

int ItemManager::GetIndexByID(const std::string& itemid) const {
  for (size_t i = 0; i < ItemsList.size(); ++i)
    if (const ItemData* item = ItemsList[i].Get(); item && item->ItemID == itemid) return static_cast<int>(i);
  return -1;
}

int ItemManager::GetIndexByName(const std::string& itemname) const {
  for (size_t i = 0; i < ItemsList.size(); ++i)
    if (const ItemData* item = ItemsList[i].Get(); item && item->ItemName == itemname) return static_cast<int>(i);
  return -1;
}

int ItemManager::GetItemIndexByItemData(const ItemData* item) const {
  return item ? GetIndexByID(item->ItemID) : -1;
}

ItemData* ItemManager::GetItemDataByID(const std::string& itemid) const { return GetItem(GetIndexByID(itemid)); }

ItemData* ItemManager::GetItemDataByName(const std::string& itemname) const {
  return GetItem(GetIndexByName(itemname));
}

ItemData* ItemManager::CloneItemData(const ItemData* item) const {
  return item ? GetItemDataByID(item->ItemID) : nullptr;
}

ItemData* ItemManager::CloneItemDataByIndex(const std::string& itemID) const { return GetItemDataByID(itemID); }

FPSItemEquipment* ItemManager::GetFPSitem(int index) const {
  auto found = ItemEquipments.find(index);
  return found == ItemEquipments.end() ? nullptr : found->second.Get();
}

GameObject* ItemManager::PlacedObjectOf(const std::string& itemid) const {
  const ItemData* item = GetItemDataByID(itemid);
  const FPSItemEquipment* view = item ? item->ItemFPS.Get() : nullptr;
  return view ? PlacedBy(*view) : nullptr;
}

GameObject* ItemManager::SpawnPlaced(GameObject& placed, Vec3 position, Quat rotation) const {
  GameNetwork* network = Morkel::gameNetwork();
  return network ? network->RequestSpawnObject(&placed, position, rotation) : nullptr;
}

void ItemManager::PlacingObject(const std::string& itemid, Vec3 position, Vec3 normal) {
  GameObject* placed = PlacedObjectOf(itemid);
  GameObject* spawned = placed ? SpawnPlaced(*placed, position, Identity()) : nullptr;
  if (!spawned || !Receives(*spawned, "SetItemID")) return;
  spawned->GetTransform().SetForward(normal);
  HandText(*spawned, "SetItemID", itemid);
}

void ItemManager::DirectPlacingObject(const std::string& itemid, const std::string& itemuid, Vec3 position,
                                      Quat rotation) {
  GameObject* placed = PlacedObjectOf(itemid);
  GameObject* spawned = placed ? SpawnPlaced(*placed, position, rotation) : nullptr;
  if (!spawned || !Receives(*spawned, "SetItemID")) return;
  HandText(*spawned, "SetItemID", itemid);
  HandText(*spawned, "SetItemUID", itemuid);
}

}  // namespace morkel
