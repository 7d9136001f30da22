// object_placing.h: the identity of an object a player placed: the item that placed it, its data text
// and its unique ID, written by the server and copied to every client. The unique ID names the object
// in the level's save and a placed storage box's stored contents. Also the server's rules for a
// client's placement request.
//
// Wire (all written only by the server):
//   state, dirty bits 0-2: ItemID (string), ItemData (string), ItemUID (string); full state in that
//     order without a mask, an update as the packed mask then each string whose bit is set.
//   RpcTellAllItemData(itemID string, itemData string, itemUID string), channel 2: sent by the host
//     when the object's client side starts there; each client stores the three values and sends
//     "OnPlacingReady" to the object's components.
//
// Messages taken: "SetItemID", "SetItemUID", "SetItemData" (a string each), so that a copy made from
// a placeholder, or a catalogue template, takes them like the setters.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstddef>
#include <string>

namespace morkel {

class CharacterSystem;

class ObjectPlacing : public NetworkBehaviour {
  MORKEL_COMPONENT(ObjectPlacing, NetworkBehaviour)
  MORKEL_NETWORKED(ObjectPlacing)
 public:
  void VisitFields(FieldVisitor& v) override;
  // On the host: tells every client the values it holds now.
  void OnStartClient() override;

  void SetItemID(std::string id) { SetSyncVar(&ObjectPlacing::ItemID, std::move(id)); }
  void SetItemUID(std::string uid) { SetSyncVar(&ObjectPlacing::ItemUID, std::move(uid)); }
  void SetItemData(std::string data) { SetSyncVar(&ObjectPlacing::ItemData, std::move(data)); }
  // A new unique ID (the A-B-C form of unique_id.h).
  static std::string GetUniqueID();

  void RpcTellAllItemData(std::string itemID, std::string itemData, std::string itemUID);

  std::string ItemID;
  std::string ItemData;
  std::string ItemUID;
  // The user ID of the player whose request placed the object; empty for restored ones. Server only.
  std::string PlacedBy;
};

// Limits of a client's placement request (CharacterSystem::CmdRequestSpawnObject): every placement
// persists in the host's save, so a client is held to what a player could build.
struct PlacingLimits {
  static constexpr float kReachMargin = 2.5f;      // beyond the view's ray length, from the character's feet
  static constexpr double kPerSecond = 4;          // placements a second per character, after a burst
  static constexpr double kBurst = 5;
  static constexpr size_t kPerPlayer = 500;        // placed objects standing per player
  static constexpr size_t kPerLevel = 5000;        // placed objects standing in the level
};

// The key under which a character's placements are counted (ObjectPlacing::PlacedBy): its user ID,
// else "#" and its network ID.
std::string PlacerKeyOf(const CharacterSystem& character);
// Why the server refuses `character`'s request to place item `itemID` at `position` with `itemData`,
// or empty text when it may place it. The rate is checked by the caller.
std::string PlacementRefusal(const CharacterSystem& character, Vec3 position, const std::string& itemID,
                             const std::string& itemData);

}  // namespace morkel
