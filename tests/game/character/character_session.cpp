// character_session.cpp: machines on one in-memory network for the character tests.
#include "tests/game/character/character_session.h"

#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"

namespace morkel::test {

// Builds the machines the character tests run on and finds the players in them. StartHost and Join
// both go through Machine, which loads the scene, fills the Morkel slots and sets up a GameNetwork
// before hosting or joining begins. PlayerOf goes from the host's connection for a client to its
// player object.
MORKEL_REGISTER_COMPONENT(HitCounter, Receive("OnHit", &HitCounter::OnHit));

Runtime& CharacterSession::Machine(const std::string& name) {
  Runtime& machine = AddMachine(name, std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content");
  RuntimeScope scope(machine);
  EXPECT_TRUE(machine.LoadSceneNow("field"));
  Morkel::Slots().itemManager = machine.FindObjectOfType<ItemManager>();
  auto& manager = machine.CreateGameObject("Network").AddComponent<GameNetwork>();
  Morkel::Slots().gameNetwork = &manager;
  // Port 0 asks for a free port instead of a fixed one.
  manager.NetworkPort = 0;
  manager.PlayerPrefab = machine.Templates().Get(playerTemplate_);
  // Host and clients get the same list, so a client can build what the host spawns.
  manager.SpawnPrefabs = {machine.Templates().Get("character/Post"), machine.Templates().Get("character/Brute")};
  return machine;
}

Runtime& CharacterSession::StartHost(bool dedicated) { return StartHostOn(Machine("host"), dedicated); }

Runtime& CharacterSession::Join(Runtime& host, const std::string& name) { return JoinOn(host, Machine(name), 4); }

GameObject* CharacterSession::PlayerOf(Runtime& host, Runtime& client) {
  NetworkConnection* connection = ConnectionOf(host, client);
  // Null without a connection, which the template overload passes on.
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
