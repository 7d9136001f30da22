// game_machines.cpp: machines running the game content for multi-machine tests.
#include "tests/game/game_machines.h"

#include <cstdio>

namespace morkel::test {

void GameMachines::TearDown() {
  if (!HasFailure()) return;
  for (const auto& machine : machines_) {
    std::printf("---- log of %s\n", machine->Options().name.c_str());
    for (const Log::Line& line : machine->GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }
}

Runtime& GameMachines::Machine(const std::string& name) {
  machines_.push_back(std::make_unique<Runtime>(
      RuntimeOptions{.name = name, .randomSeed = 1, .captureLog = true, .echoLog = false}));
  Runtime& machine = *machines_.back();
  RuntimeScope scope(machine);
  Network::Of(machine).SetTransportFactory(network_.Factory());
  EXPECT_TRUE(machine.LoadSceneNow("bootstrap"));
  GameNetwork& network = NetworkOf(machine);
  network.NetworkPort = 0;
  network.RelayListenPort = 0;
  network.SetMatchmakerFactory(matches_.Factory());
  machine.Step(kFrame);
  return machine;
}

void GameMachines::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& machine : machines_) machine->Step(kFrame);
}

GameNetwork& GameMachines::NetworkOf(Runtime& machine) {
  RuntimeScope scope(machine);
  GameNetwork* network = Morkel::gameNetwork();
  EXPECT_NE(network, nullptr);
  return *network;
}

GameManager& GameMachines::GameOf(Runtime& machine) {
  RuntimeScope scope(machine);
  GameManager* game = Morkel::gameManager();
  EXPECT_NE(game, nullptr);
  return *game;
}

}  // namespace morkel::test
