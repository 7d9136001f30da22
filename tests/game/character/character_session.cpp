// character_session.cpp: machines on one in-memory network for the character tests.
#include "tests/game/character/character_session.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"

#include <cstdio>

namespace morkel::test {

MORKEL_REGISTER_COMPONENT(HitCounter, Receive("OnHit", &HitCounter::OnHit));

void CharacterSession::TearDown() {
  if (!HasFailure()) return;
  for (const auto& machine : machines_) {
    std::printf("---- log of %s\n", machine->Options().name.c_str());
    for (const Log::Line& line : machine->GetLog().Captured()) std::printf("%s\n", line.text.c_str());
  }
}

Runtime& CharacterSession::Machine(const std::string& name) {
  RuntimeOptions options{.name = name,
                         .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                         .randomSeed = 1,
                         .captureLog = true,
                         .echoLog = false};
  machines_.push_back(std::make_unique<Runtime>(options));
  Runtime& machine = *machines_.back();
  RuntimeScope scope(machine);
  Network::Of(machine).SetTransportFactory(network_.Factory());
  EXPECT_TRUE(machine.LoadSceneNow("field"));
  Morkel::Slots().itemManager = machine.FindObjectOfType<ItemManager>();
  auto& manager = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &manager;
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get("character/Walker");
  manager.SpawnPrefabs = {machine.Templates().Get("character/Post"), machine.Templates().Get("character/Brute")};
  return machine;
}

NetworkManager& CharacterSession::Manager(Runtime& machine) {
  RuntimeScope scope(machine);
  auto* manager = machine.FindObjectOfType<NetworkManager>();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

Runtime& CharacterSession::StartHost(bool dedicated) {
  Runtime& host = Machine("host");
  On(host, [&] {
    NetworkManager& manager = Manager(host);
    EXPECT_TRUE(dedicated ? manager.StartDedicatedHost() : manager.StartHost());
  });
  Step();
  return host;
}

Runtime& CharacterSession::Join(Runtime& host, const std::string& name) {
  Runtime& client = Machine(name);
  NetworkManager& manager = Manager(client);
  manager.NetworkAddress = "127.0.0.1";
  manager.NetworkPort = Net(host).ServerPort();
  On(client, [&] { EXPECT_TRUE(manager.StartClient()); });
  Step(4);
  std::vector<NetworkConnection*> connections = Net(host).Connections();
  EXPECT_FALSE(connections.empty());
  if (!connections.empty()) connectionIds_.emplace_back(&client, connections.back()->ConnectionId());
  return client;
}

void CharacterSession::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame)
    for (const auto& machine : machines_) machine->Step(kFrame);
}

GameObject* CharacterSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = nullptr;
  if (&host == &client) connection = Net(host).LocalConnection();
  for (const auto& [machine, id] : connectionIds_)
    if (machine == &client) connection = Net(host).FindConnection(id);
  return connection ? connection->PlayerObject() : nullptr;
}

}  // namespace morkel::test

namespace morkel::test {

void CharacterSession::SetLocalUser(Runtime& machine, const std::string& userID) {
  RuntimeScope scope(machine);
  auto& game = machine.CreateGameObject("Game").AddComponent<GameManager>();
  game.UserID = userID;
  Morkel::Slots().gameManager = &game;
}

}  // namespace morkel::test
