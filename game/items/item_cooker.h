// item_cooker.h: a cooker (a campfire, an oven): a networked object with an inventory of its own,
// filled by players through its box (ItemStocker), whose recipes (ItemMixes) turn the ingredients
// lying in it into results. Only the server cooks: once every UpdateInterval seconds it notes which
// recipes have their ingredients, and each of those whose CraftTime has passed since its last run (or
// since the game started) cooks once. Clients see the results through the box's published contents.
//
// A recipe is tested again just before it cooks, so two recipes that both found the last units of a
// shared ingredient make one result between them, never one from units the other already took; and
// the ingredients leave before the result comes in.
//
// Wire: no state and no calls of its own.
#pragma once

#include "game/items/item_crafter.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <vector>

namespace morkel {

class CharacterInventory;

class ItemCooker : public NetworkBehaviour {
  MORKEL_COMPONENT(ItemCooker, NetworkBehaviour)
  MORKEL_NETWORKED(ItemCooker)
 public:
  // Fields "ItemMixes", "UpdateInterval".
  void VisitFields(FieldVisitor& v) override;
  // Finds the inventory on the same object.
  void Start() override;
  // The server's check (see the top of this file); nothing on a client or without an inventory.
  void Update() override;

  Ref<CharacterInventory> inventory;
  std::vector<ItemCrafter> ItemMixes;
  float UpdateInterval = 1;  // seconds between two checks
  double timeTmp = 0;        // game time of the last check

 private:
  // The server, or a cooker outside any session (which is its own server).
  bool Cooks() const { return IsServer() || !IsClient(); }
};

}  // namespace morkel
