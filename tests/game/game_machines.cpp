// game_machines.cpp: machines running the game content for multi-machine tests.
#include "tests/game/game_machines.h"

namespace morkel::test {

// Brings up a machine with the bootstrap scene loaded, its ports cleared and its matchmaker set
// before the first step, and gives the tests access to its session objects.
Runtime& GameMachines::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name);
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow("bootstrap"));
  GameNetwork& network = NetworkOf(machine);
  network.NetworkPort = 0;
  network.RelayListenPort = 0;
  network.SetMatchmakerFactory(matches_.Factory());
  machine.Step(kFrame);
  return machine;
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

void GameMachines::ConnectTo(Runtime& client, Runtime& host) {
  NetworkOf(client).NetworkAddress = "127.0.0.1";
  // The host must already be serving: its port setting was left at 0, so the number is read from
  // the running server.
  NetworkOf(client).NetworkPort = Net(host).ServerPort();
  On(client, [&] { GameOf(client).StartGame("", MorkelGameType::Connect); });
}

}  // namespace morkel::test
