// character_item_droper.h: a dead player's items stay where they died. At the death the owner's machine
// sends its inventory as an item list text (CmdDropItem) and empties the inventory; the server spawns
// the Backpack template there holding that text. The server takes one text per death, only while the
// character is dead, from the character's owner (the network layer takes commands from owners only),
// and at most kMaxItemDataBytes of it; anything else is refused with a log line.
//
// Wire: no state. Calls: CmdDropItem(itemdata string, at most kMaxItemDataBytes).
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstddef>
#include <string>

namespace morkel {

class CharacterSystem;

class CharacterItemDroper : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterItemDroper, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterItemDroper)
 public:
  static constexpr size_t kMaxItemDataBytes = 16 * 1024;

  void VisitFields(FieldVisitor& v) override;
  // Finds the character and makes the backpack spawnable.
  void Awake() override;
  // On the server: a living character may leave a backpack at its next death.
  void Update() override;

  // At the character's death, on every machine; acts only on the machine that owns the character, when
  // the character and its inventory exist and the inventory holds something.
  void DropItem();
  // Server: spawns the backpack with `itemdata` at the character's position (see the top of this file).
  void CmdDropItem(std::string itemdata);

  Ref<GameObject> Backpack;  // the template carrying an ItemBackpack
  Ref<CharacterSystem> character;

 private:
  void Refuse(const std::string& why);

  Transient<bool> droppedThisDeath_;
};

}  // namespace morkel
