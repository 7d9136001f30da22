// spawn_player_test.cpp: the server's spawn helper for players' characters.
#include "game/character/character_system.h"
#include "game/items/item_backpack.h"
#include "game/network/player_manager.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

// The smallest prefab a spawned player can have here: InstantiatePlayer takes CharacterSystem from
// the copy without a null check, so that component must stay in the text.
constexpr const char* kHero = R"({"name": "Hero", "components": [
  {"type": "NetworkIdentity"}, {"type": "CharacterSystem", "DestroyOnDead": false}]})";

// Makes characters at one spawn point, as the level's player manager will.
class SpawningPlayerManager : public PlayerManager {
  MORKEL_COMPONENT(SpawningPlayerManager, PlayerManager)
 public:
  // Of all the arguments only userid is used. The requested position is not among those named, so
  // a character placed anywhere other than (5, 0, 5) was moved by the caller after this returns.
  GameObject* InstantiatePlayer(int32_t, const std::string& userid, const std::string&, const std::string&,
                                int32_t, uint8_t, int32_t) override {
    // The template is looked up on the current runtime and dereferenced at once, so this must run
    // inside On() for a machine that went through Prepared().
    GameObject& copy = Instantiate(*Runtime::Current().Templates().Get("test/Hero"), Vec3(5, 0, 5), Identity());
    auto* character = copy.GetComponent<CharacterSystem>();
    character->SetUserID(userid);
    return &copy;
  }
};
MORKEL_REGISTER_COMPONENT(SpawningPlayerManager);

class SpawnPlayerTest : public GameMachines {
 protected:
  // Each machine has its own templates and spawnable list, so host and client both go through
  // here. The template is added first, then registered under the same name.
  Runtime& Prepared(const std::string& name) {
    Runtime& machine = Machine(name);
    On(machine, [&] {
      machine.Templates().AddFromText("test/Hero", kHero);
      Net(machine).RegisterSpawnable("test/Hero");
    });
    return machine;
  }
};

TEST_F(SpawnPlayerTest, TheCharacterGoesToItsSpawnPointOrTheGivenPositionAndBecomesTheConnectionsPlayer) {
  Runtime& host = Prepared("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  // The level's own player manager, as the level scene will hold it.
  On(host, [&] { Morkel::Slots().playerManager = &host.CreateGameObject("Players").AddComponent<SpawningPlayerManager>(); });
  Runtime& client = Prepared("client");
  ConnectTo(client, host);
  Step(10);
  // One connection is the host's own and the other is the client's. The assertion stops the test
  // before back() could be taken for the client when only the local connection exists.
  ASSERT_EQ(Net(host).Connections().size(), 2u);
  NetworkConnection& remote = *Net(host).Connections().back();

  // Vector3::zero counts as "no position given", so the character should stay at (5, 0, 5). The 7
  // must come out again as the character's NetID, and in the log line together with info 0 and key
  // K1.
  On(host, [&] { NetworkOf(host).RequestSpawnPlayer(Vector3::zero, 7, "U7", "Ann", 0, "K1", 0, 0, remote); });
  EXPECT_TRUE(Logged(host, "Spawn player 7 info 0 key K1"));
  Step(10);
  GameObject* player = remote.PlayerObject();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetComponent<CharacterSystem>()->NetID, 7);
  EXPECT_EQ(player->GetTransform().Position(), Vec3(5, 0, 5)) << "no position of its own: the spawn point stays";

  NetworkConnection& own = *Net(host).LocalConnection();
  // The same request with a non-zero position, this time for the host's own connection: (1, 2, 3)
  // must win over the spawn point.
  On(host, [&] { NetworkOf(host).RequestSpawnPlayer(Vec3(1, 2, 3), 0, "U0", "Bo", 0, "K2", 0, 0, own); });
  Step(2);
  ASSERT_NE(own.PlayerObject(), nullptr);
  EXPECT_EQ(own.PlayerObject()->GetTransform().Position(), Vec3(1, 2, 3));
}

TEST_F(SpawnPlayerTest, NothingIsSpawnedOrLoggedWhenNoCharacterCanBeMade) {
  Runtime& host = Prepared("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  NetworkConnection& own = *Net(host).LocalConnection();
  // A character model outside the catalogue: the connection keeps its connector as its player.
  On(host, [&] { NetworkOf(host).RequestSpawnPlayer(Vector3::zero, 0, "U0", "Bo", 99, "K", 0, 0, own); });
  // The log line belongs to a successful spawn, so a refused request must leave no trace of it.
  EXPECT_FALSE(Logged(host, "Spawn player"));
  // Two checks are needed: the connection still has a player object, and that object is not a
  // character, which shows that nothing replaced it.
  ASSERT_NE(own.PlayerObject(), nullptr);
  EXPECT_EQ(own.PlayerObject()->GetComponent<CharacterSystem>(), nullptr);
}

TEST_F(SpawnPlayerTest, ABackpackIsSpawnedWithItsContentsTextOnlyWhereAServerRuns) {
  Runtime& host = Prepared("host");
  On(host, [&] {
    host.Templates().AddFromText("test/Pack", R"({"name": "Pack", "components": [
      {"type": "NetworkIdentity"}, {"type": "ItemBackpack"}]})");
    Net(host).RegisterSpawnable("test/Pack");
  });
  GameObject* original = host.Templates().Get("test/Pack");
  // No game has been started yet, so no server runs and the result must be null. The call after
  // StartGame passes the same arguments, which leaves the running server as the only difference.
  On(host, [&] { EXPECT_EQ(NetworkOf(host).RequestSpawnBackpack(original, "MK7,|2,|-1,|", Vec3(1, 0, 1), Identity()), nullptr); });
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  GameObject* pack = nullptr;
  On(host, [&] { pack = NetworkOf(host).RequestSpawnBackpack(original, "MK7,|2,|-1,|", Vec3(1, 0, 1), Identity()); });
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetComponent<ItemBackpack>()->SyncItemdata, "MK7,|2,|-1,|");
  EXPECT_NE(NetIdOf(pack), 0u) << "spawned on the network";
  EXPECT_EQ(pack->GetTransform().Position(), Vec3(1, 0, 1));
}

}  // namespace
}  // namespace morkel::test
