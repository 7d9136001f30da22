// item_shop.h: a shop stand that gives items to the player using it from an on-screen list. The use
// ("Pickup") reaches the server, which names the user to every client; only the user's own machine
// shows the list, and only while the user stays within DistanceLimit of the stand's trigger (2 units
// without one). Each row is the item's icon, its name and a "Buy" button; buying adds one unit to the
// local player's inventory. Nothing is charged.
//
// Wire: no state. Calls: RpcOpenShop(user objectid) - the using character.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class CharacterSystem;
class ItemData;
class Texture;

class ItemShop : public NetworkBehaviour {
  MORKEL_COMPONENT(ItemShop, NetworkBehaviour)
  MORKEL_NETWORKED(ItemShop)
 public:
  void VisitFields(FieldVisitor& v) override;
  // While its user may see it: for item i, with y = 80 * i, the icon in (10, y, 50, 50), the name in
  // (80, y, 200, 50) and "Buy" in (400, y, 100, 50).
  void OnGUI() override;

  // Receiver of "Pickup" (on the server, from the character using the stand).
  void Pickup(Component* character);
  // On a client: the stand opens when `user` is this machine's own player.
  void RpcOpenShop(NetworkId user);
  // Adds one unit of `item` to the local player's inventory; nothing without a local player.
  void Buy(ItemData* item);

  // The character this machine shows the list to, while it stays in reach; nullptr when none.
  CharacterSystem* ShownTo();

  std::vector<Ref<ItemData>> Items;

 private:
  float Reach() const;
  Vec3 ReachOffset() const;
  const Texture* Icon(const std::string& sprite);

  Transient<Ref<CharacterSystem>> user_;
  Transient<std::map<std::string, std::shared_ptr<Texture>>> icons_;
};

}  // namespace morkel
