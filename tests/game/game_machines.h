// game_machines.h: machines running the real game content on one in-memory network and one in-memory
// match book.
#pragma once

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "runtime/prefs/prefs.h"
#include "tests/support/machines.h"

#include <string>

namespace morkel::test {

class GameMachines : public Machines {
 protected:
  GameMachines() : Machines(5) {}

  // A machine with the first scene loaded and started, its session manager on the in-memory network.
  Runtime& Machine(const std::string& name);
  GameNetwork& NetworkOf(Runtime& machine);
  GameManager& GameOf(Runtime& machine);
  // Points `client`'s session at `host`'s address on 127.0.0.1 and starts joining it (no step taken).
  void ConnectTo(Runtime& client, Runtime& host);
  bool Logged(Runtime& machine, const std::string& text) { return machine.GetLog().Contains(text); }

  MemoryMatchService matches_;
};

}  // namespace morkel::test
