// character_session.h: machines (runtimes) on one in-memory network for the character tests: a host (or
// a dedicated host) and clients, each connection's player a "character/Walker"; "character/Post" is a
// spawnable box that counts the hits it receives; the item catalogue holds "character/Apple".
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace morkel::test {

// Counts "OnHit" on its machine and keeps the last package.
class HitCounter : public Component {
  MORKEL_COMPONENT(HitCounter, Component)
 public:
  void OnHit(DamagePackage pack) {
    ++hits;
    last = pack;
  }
  int hits = 0;
  DamagePackage last;
};

class CharacterSession : public Machines {
 protected:

  // The players' template of the machines made from now on.
  std::string playerTemplate_ = "character/Walker";
  // A machine with the empty field loaded and a session manager whose players are playerTemplate_.
  Runtime& Machine(const std::string& name);
  // A host on a free port, stepped until its own player exists (a dedicated host has none).
  Runtime& StartHost(bool dedicated = false);
  // A client of `host`, stepped until it has joined and holds every object.
  Runtime& Join(Runtime& host, const std::string& name);


  // The component T on `machine` of the object spawned as `netId`, or nullptr.
  template <class T>
  T* CopyOf(Runtime& machine, uint32_t netId) {
    GameObject* object = Net(machine).FindObject(netId);
    return object ? object->GetComponent<T>() : nullptr;
  }
  static uint32_t IdOf(const Component& component) { return NetIdOf(&component.GetGameObject()); }
  // The server's copy of `client`'s player object (`client` may be the host itself).
  GameObject* PlayerOf(Runtime& host, Runtime& client);
  template <class T>
  T* PlayerOf(Runtime& host, Runtime& client) {
    GameObject* player = PlayerOf(host, client);
    return player ? player->GetComponent<T>() : nullptr;
  }

  // Gives `machine` a game manager whose local user is `userID` (what makes a character "mine").
  void SetLocalUser(Runtime& machine, const std::string& userID);

};

}  // namespace morkel::test
