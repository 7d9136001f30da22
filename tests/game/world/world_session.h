// world_session.h: a host and a client on one in-memory network with this folder's content: both
// players are "character/Walker" (with a death backpack), the host's user "u1" and the client's "u2",
// each machine's own character known to it, and helpers to spawn world objects and use them.
#pragma once

#include "game/character/character_system.h"
#include "tests/game/character/character_session.h"

#include <string>

namespace morkel::test {

class WorldSession : public CharacterSession {
 protected:
  void SetUp() override;

  // A client of the host with the world objects' templates spawnable and GUI passes.
  Runtime& JoinLate(const std::string& name);
  // Spawns a copy of `templateId` on the host at `position`; its network id.
  uint32_t Spawn(const std::string& templateId, Vec3 position);
  // `character` (its own machine's copy) uses what lies ahead of (0, 1, 0) along +z.
  void Use(Runtime& machine, CharacterSystem& character);
  bool Logged(Runtime& machine, const std::string& text) { return machine.GetLog().Contains(text); }
  // The catalogue entry `itemID` on `machine`.
  ItemData* Entry(Runtime& machine, const std::string& itemID);

  Runtime& Ready(Runtime& machine);

  Runtime* host = nullptr;
  Runtime* client = nullptr;
  CharacterSystem* hostPlayer = nullptr;  // the host's own character
  CharacterSystem* clientOnHost = nullptr;  // the server's copy of the client's character
  CharacterSystem* own = nullptr;         // the client's own copy of its character
};

}  // namespace morkel::test
