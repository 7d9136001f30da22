// game_machines.h: several machines (runtimes) running the real game content on one in-memory network
// and one in-memory match book, stepped in turn with the same frame time.
#pragma once

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/core/core.h"
#include "runtime/net/net.h"
#include "runtime/prefs/prefs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace morkel::test {

class GameMachines : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.02;

  // Prints every machine's log when the test failed.
  void TearDown() override;

  // A machine with the first scene loaded and started, its session manager on the in-memory network.
  Runtime& Machine(const std::string& name);
  void Step(int frames = 1);
  template <class F>
  void On(Runtime& machine, F&& action) {
    RuntimeScope scope(machine);
    action();
  }
  GameNetwork& NetworkOf(Runtime& machine);
  GameManager& GameOf(Runtime& machine);
  Network& Net(Runtime& machine) { return Network::Of(machine); }
  bool Logged(Runtime& machine, const std::string& text) { return machine.GetLog().Contains(text); }

  MemoryNetwork network_{5};
  MemoryMatchService matches_;
  std::vector<std::unique_ptr<Runtime>> machines_;
};

}  // namespace morkel::test
