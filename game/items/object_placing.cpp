// object_placing.cpp: a placed object's synchronized identity, the host's announcement of it, and the
// server's checks of a client's placement request.
#include "game/items/object_placing.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/items/fps_item_placing.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/save/unique_id.h"

#include <cmath>

namespace morkel {

// Carries a placed object's identity from the server to its clients and decides whether a client
// may place another. The setters write synchronized values, and the host also sends them together
// by RPC, after which the object's components are told they are ready. PlacementRefusal runs its
// checks in order and returns the first reason that applies; its per-player count relies on
// PlacedBy holding the same key that PlacerKeyOf builds.
MORKEL_REGISTER_COMPONENT(ObjectPlacing, Receive("SetItemID", &ObjectPlacing::SetItemID),
                          Receive("SetItemUID", &ObjectPlacing::SetItemUID),
                          Receive("SetItemData", &ObjectPlacing::SetItemData));

MORKEL_NET_TABLE(ObjectPlacing, NetSync("ItemID", &ObjectPlacing::ItemID),
                 NetSync("ItemData", &ObjectPlacing::ItemData), NetSync("ItemUID", &ObjectPlacing::ItemUID),
                 NetRpc("RpcTellAllItemData", &ObjectPlacing::RpcTellAllItemData, "itemID, itemData, itemUID")
                     .Channel(2));

void ObjectPlacing::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ItemID", ItemID);
  v.Field("ItemData", ItemData);
  v.Field("ItemUID", ItemUID);
}

// The qualifier selects the namespace function; without it, the member would call itself.
std::string ObjectPlacing::GetUniqueID() { return morkel::GetUniqueID(); }

void ObjectPlacing::OnStartClient() {
  Base::OnStartClient();
  // Both roles must be present: this hook belongs to the client side, and the server test limits
  // the call to a host.
  if (IsServer()) CallRpc(&ObjectPlacing::RpcTellAllItemData, ItemID, ItemData, ItemUID);
}

void ObjectPlacing::RpcTellAllItemData(std::string itemID, std::string itemData, std::string itemUID) {
  SetItemID(std::move(itemID));
  SetItemData(std::move(itemData));
  SetItemUID(std::move(itemUID));
  // Sent after all three setters, so a receiver can read the complete identity.
  GetGameObject().SendMessage("OnPlacingReady");
}

std::string PlacerKeyOf(const CharacterSystem& character) {
  // Without a user ID, a character with network ID 42 gets the key "#42". The key is therefore
  // never empty and cannot match restored objects, whose PlacedBy is empty.
  if (!character.UserID.empty()) return character.UserID;
  std::string key(1, '#');
  key += std::to_string(character.NetID);
  return key;
}

std::string PlacementRefusal(const CharacterSystem& character, Vec3 position, const std::string& itemID,
                             const std::string& itemData) {
  if (!itemData.empty()) return "a data text from a client";
  ItemManager* catalogue = Morkel::itemManager();
  ItemData* item = catalogue ? catalogue->GetItemDataByID(itemID) : nullptr;
  // A missing catalogue, an unknown item and an item without a view all end as a null view, which
  // the next test refuses.
  FPSItemEquipment* view = item ? item->ItemFPS.Get() : nullptr;
  if (!view || !view->PlacedObject()) return "item '" + itemID + "' places nothing";
  // Must precede the distance test: a NaN coordinate gives a NaN distance, and NaN > reach is
  // false, so that test would let it through.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return "a position that is not finite";
  float reach = PlacingLimits::kReachMargin;
  // A placing view with Ranged 4 allows 4 + 2.5 = 6.5 units; any other view leaves just the
  // margin.
  if (const auto* placing = dynamic_cast<const FPSItemPlacing*>(view)) reach += placing->Ranged;
  if (glm::distance(character.GetTransform().Position(), position) > reach) return "a position out of reach";
  const std::vector<ObjectPlacing*> standing = FindObjectsOfType<ObjectPlacing>();
  // Counts every standing object, restored ones included, whereas the per-player limit below
  // counts only those with a matching key. With 499 of their own standing a player may place one
  // more; with 500 the request is refused.
  if (standing.size() >= PlacingLimits::kPerLevel) return "the level holds the most placed objects it may";
  const std::string placer = PlacerKeyOf(character);
  size_t own = 0;
  for (const ObjectPlacing* placed : standing) own += placed->PlacedBy == placer ? 1 : 0;
  if (own >= PlacingLimits::kPerPlayer) return "the player has placed the most objects one may";
  return "";
}

}  // namespace morkel
