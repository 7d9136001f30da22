// save_network_test.cpp: records between a client and the host: loaded values that every machine
// shows alike and that a client cannot raise later, records a client may neither read nor write for
// another user, and the wipe at death that a late save cannot undo.
#include "game/character/character_inventory.h"
#include "game/character/character_living.h"
#include "game/character/character_system.h"
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/save/player_save.h"
#include "runtime/prefs/prefs.h"
#include "game/items/item_manager.h"
#include "game/network/game_network.h"
#include "tests/game/character/character_session.h"
#include "tests/support/child_process.h"

namespace morkel::test {
namespace {

// Runs a host and a client as separate runtimes in one process, each with its own store, and
// checks which store a record ends up in and what each machine shows afterwards. Tests seed a
// store directly, act as the client through its own copy of the character, step both machines so
// commands and replies can cross, then compare the host's character, the client's copy and the
// stored records. The host's log tells a refused command from one that never arrived. A second
// fixture gives the host a store file and reads it after shutdown.
constexpr const char* kOwnSuffix = "u1_field_K1_Bob";
// A record's suffix joins user, level, character key and character name with underscores: here
// user u2, level "field", key K2 and name Eve.
constexpr const char* kOtherSuffix = "u2_field_K2_Eve";

// Two pointers stand for one character: server_ is the host's object, which decides, and own_ is
// the client's copy of it, which the client controls.
class SaveNetworkTest : public CharacterSession {
 protected:
  void SetUp() override {
    host_ = &StartHost();
    client_ = &Join(*host_, "client");
    server_ = PlayerOf<CharacterSystem>(*host_, *client_);
    ASSERT_NE(server_, nullptr);
    // The identity is set on the host and must match kOwnSuffix part by part, since the records
    // the tests seed and read back are found under it.
    On(*host_, [&] {
      server_->SetNetID(1);
      server_->SetUserID("u1");
      server_->SetUserName("Bob");
      server_->SetCharacterKey("K1");
    });
    SetLocalUser(*client_, "u1");
    // Each machine needs a save component of its own: the slots and the store belong to the
    // runtime in scope, so one machine's component does not serve the other.
    for (Runtime* machine : {host_, client_})
      On(*machine, [&] { Morkel::Slots().playerSave = &machine->CreateGameObject("Save").AddComponent<PlayerSave>(); });
    Step(4);
    GameOf(*client_).UserName = "Bob";  // after its start, which reads the stored name
    // The copy is found by network ID, the one thing both machines share about the character. It
    // must be the client's own, since the tests send commands through it as its owner.
    own_ = CopyOf<CharacterSystem>(*client_, IdOf(*server_));
    ASSERT_NE(own_, nullptr);
    ASSERT_TRUE(own_->IsMine);
  }
  // Writes straight into a machine's store, past the checks of the game's own saving, so a test
  // can set up a record that the game would refuse to write.
  static void Put(Runtime& machine, const std::string& suffix, const PlayerSaveData& data) {
    RuntimeScope scope(machine);
    WriteRecord(machine.Prefs(), suffix, data);
  }
  static PlayerSaveData Read(Runtime& machine, const std::string& suffix) {
    RuntimeScope scope(machine);
    return ReadRecord(machine.Prefs(), suffix);
  }
  static PlayerSaveData Record(const std::string& user, const std::string& key, const std::string& name,
                               uint8_t health, const std::string& position) {
    PlayerSaveData data;
    data.UID = user;
    data.CharacterKey = key;
    data.PlayerName = name;
    data.Position = position;
    // Kept in the form GetItemDataText gives back, so a test can compare the inventory with this
    // text after a load.
    data.ItemData = "MK0,|2,|-1,|0,";
    data.Food = 60;
    data.Water = 70;
    data.Health = health;
    return data;
  }
  static GameManager& GameOf(Runtime& machine) {
    RuntimeScope scope(machine);
    return *Morkel::gameManager();
  }
  // The record's Food turns up here after a load, so Record's 60 is the value the tests expect.
  uint8_t HungryOf(CharacterSystem& character) { return character.GetComponent<CharacterLiving>()->Hungry; }

  Runtime* host_ = nullptr;
  Runtime* client_ = nullptr;
  CharacterSystem* server_ = nullptr;
  CharacterSystem* own_ = nullptr;
};

TEST_F(SaveNetworkTest, ALocalRecordLoadsTheSameValuesEverywhereAndALaterLoadChangesNothing) {
  // Seeded on the client only, so the values the host shows must have travelled there from the
  // client.
  Put(*client_, kOwnSuffix, Record("u1", "K1", "Bob", 40, "3,0,4"));
  // The flag picks the store: false loads from the machine's own, true asks the server for its
  // record.
  On(*client_, [&] { own_->LoadCharacterData(false); });
  // Enough steps for the client's command to reach the host and for the resulting values to come
  // back.
  Step(15);
  EXPECT_EQ(server_->HP, 40);
  EXPECT_EQ(own_->HP, 40);
  EXPECT_EQ(HungryOf(*server_), 60);
  EXPECT_EQ(HungryOf(*own_), 60);
  EXPECT_EQ(server_->GetTransform().Position(), Vec3(3, 0, 4));
  EXPECT_EQ(own_->inventory->GetItemDataText(), "MK0,|2,|-1,|0,");
  // A second load in the same life, forged or not, is refused.
  On(*client_, [&] { own_->CallCommand(&CharacterSystem::CmdLoadedVitals, uint8_t{5}, uint8_t{5}, uint8_t{5}); });
  Step(15);
  // The command carried 5 for each vital; 40 on both sides shows that the host did not take it and
  // that the client was not changed either.
  EXPECT_EQ(server_->HP, 40);
  EXPECT_EQ(own_->HP, 40);
  EXPECT_TRUE(host_->GetLog().Contains("CmdLoadedVitals refused"));
}

TEST_F(SaveNetworkTest, AServerRecordIsAppliedByTheServerAndReachesItsOwner) {
  // The client's store holds nothing here, so health, position and items can only have come from
  // the host's record.
  Put(*host_, kOwnSuffix, Record("u1", "K1", "Bob", 40, "-2,0,6"));
  On(*client_, [&] { own_->LoadCharacterData(true); });
  Step(15);
  EXPECT_EQ(server_->HP, 40);
  EXPECT_EQ(own_->HP, 40);
  EXPECT_EQ(HungryOf(*own_), 60);
  EXPECT_EQ(own_->GetTransform().Position(), Vec3(-2, 0, 6));
  EXPECT_EQ(own_->inventory->GetItemDataText(), "MK0,|2,|-1,|0,");
}

TEST_F(SaveNetworkTest, AClientAskingForAnotherUsersRecordGetsNothing) {
  Put(*host_, kOtherSuffix, Record("u2", "K2", "Eve", 30, "7,0,7"));
  On(*client_, [&] { own_->CallCommand(&CharacterSystem::CmdGetSaveData, std::string(kOtherSuffix)); });
  Step(15);
  // A fresh character has 100 health and Eve's record 30, so the value shows whether her record
  // was applied to the sender's character.
  EXPECT_EQ(server_->HP, 100);
  EXPECT_NE(own_->GetTransform().Position(), Vec3(7, 0, 7));
  // This is the text of an inventory without items: the separators remain with nothing between
  // them.
  EXPECT_EQ(own_->inventory->GetItemDataText(), "|||");
  // The log line proves that the request arrived and was turned down, not that it was still on its
  // way.
  EXPECT_TRUE(host_->GetLog().Contains("CmdGetSaveData refused"));
}

TEST_F(SaveNetworkTest, AForgedRecordForAnotherUserLandsOnlyInTheSendersOwn) {
  PlayerSaveData eve = Record("u2", "K2", "Eve", 30, "7,0,7");
  Put(*host_, kOtherSuffix, eve);
  // Everything that identifies the record names Eve, while the sender is Bob's character.
  PlayerSaveData forged = Record("u2", "K2", "Eve", 99, "1,0,1");
  On(*client_, [&] { own_->CallCommand(&CharacterSystem::CmdSaveCharacterData, SaveText(forged)); });
  Step(15);
  EXPECT_EQ(Read(*host_, kOtherSuffix), eve);
  // The host files the record under the identity it holds for the sender and writes that identity
  // into it. Values such as the health of 99 are kept as sent.
  PlayerSaveData landed = Read(*host_, kOwnSuffix);
  EXPECT_EQ(landed.UID, "u1");
  EXPECT_EQ(landed.PlayerName, "Bob");
  EXPECT_EQ(landed.Health, 99);
  // A text past the cap never reaches the store.
  forged.ItemData = std::string(CharacterSystem::kMaxSaveTextBytes, 'x');
  // The item text alone is as long as the cap, so the whole save text, with its other fields, is
  // over it.
  On(*client_, [&] { own_->CallCommand(&CharacterSystem::CmdSaveCharacterData, SaveText(forged)); });
  Step(15);
  EXPECT_EQ(Read(*host_, kOwnSuffix).ItemData, landed.ItemData);
}

TEST_F(SaveNetworkTest, ACharacterWhoseNameHoldsASeparatorIsNeitherSavedNorLoadedByTheHost) {
  // Set directly on the host's character, since a name like this would be refused when a character
  // is created.
  On(*host_, [&] { server_->SetUserName("B^ob"); });
  // The record already there has 40 health, the save sent below has 90 and the character 100, so
  // each outcome can be told apart: 90 stored would mean a save, 40 on the character a load.
  Put(*host_, "u1_field_K1_B^ob", Record("u1", "K1", "B^ob", 40, "3,0,4"));
  Step(15);
  On(*client_, [&] {
    own_->CallCommand(&CharacterSystem::CmdSaveCharacterData, SaveText(Record("u1", "K1", "Bob", 90, "1,0,1")));
    own_->CallCommand(&CharacterSystem::CmdGetSaveData, std::string("u1_field_K1_B^ob"));
  });
  Step(15);
  EXPECT_EQ(Read(*host_, "u1_field_K1_B^ob").Health, 40) << "not overwritten";
  EXPECT_EQ(server_->HP, 100) << "not loaded";
  EXPECT_TRUE(host_->GetLog().Contains("holds a separator"));
}

TEST_F(SaveNetworkTest, DeathBlanksBothRecordsAndASaveJustAfterItIsRefused) {
  // Fills both stores first, the client's and then the host's, so that the blank records after the
  // death are a change from 100 to 0 and not merely missing.
  On(*client_, [&] { own_->SaveCharacterData(false); });
  On(*client_, [&] { own_->SaveCharacterData(true); });
  Step(4);
  ASSERT_EQ(Read(*client_, kOwnSuffix).Health, 100);
  ASSERT_EQ(Read(*host_, kOwnSuffix).Health, 100);
  std::string late;
  // Taken while the character is alive with full health, then sent after the death to act as a
  // save that was already under way.
  On(*client_, [&] { late = Morkel::playerSave()->GetPlayerSaveToText(own_); });
  // 255 is more than the 100 health the character has, so one hit kills it.
  On(*host_, [&] { server_->ApplyDamage(255, Vector3::up, -1, 0); });
  Step(15);
  ASSERT_FALSE(server_->IsAlive);
  EXPECT_EQ(Read(*host_, kOwnSuffix).Health, 0);
  EXPECT_EQ(Read(*client_, kOwnSuffix).Health, 0) << "the owner's own record is blank too";
  EXPECT_EQ(Read(*client_, kOwnSuffix).ItemData, "");
  // Tries both ways back: the old text sent to the host, and a fresh save into the client's own
  // store.
  On(*client_, [&] {
    own_->CallCommand(&CharacterSystem::CmdSaveCharacterData, late);
    own_->SaveCharacterData(false);
  });
  Step(15);
  EXPECT_EQ(Read(*host_, kOwnSuffix).Health, 0) << "a save in flight at the death is refused";
  EXPECT_EQ(Read(*client_, kOwnSuffix).Health, 0);
  EXPECT_TRUE(host_->GetLog().Contains("CmdSaveCharacterData refused"));
}

// A dedicated host on a store file: what a client saved to it is in that file once the host has shut
// down, for its next run to load.
class DedicatedHostSaveTest : public CharacterSession {
 protected:
  // Builds the host by hand because it needs a store path. The slots are filled here for this
  // runtime, and the machine is returned before it starts hosting.
  Runtime& HostOnFile(const std::string& path) {
    // machines_ owns the host, so clearing that list is what shuts it down.
    machines_.push_back(std::make_unique<Runtime>(RuntimeOptions{.name = "dedicated",
                                                                 .contentDir = MORKEL_TEST_FIXTURES "/fixtures/content",
                                                                 .prefsPath = path,
                                                                 .randomSeed = 1,
                                                                 .captureLog = true,
                                                                 .echoLog = false}));
    Runtime& host = *machines_.back();
    Network::Of(host).SetTransportFactory(network_.Factory());
    RuntimeScope scope(host);
    EXPECT_TRUE(host.LoadSceneNow("field"));
    Morkel::Slots().itemManager = host.FindObjectOfType<ItemManager>();
    auto& manager = host.CreateGameObject("Network").AddComponent<GameNetwork>();
    Morkel::Slots().gameNetwork = &manager;
    manager.NetworkPort = 0;
    manager.PlayerPrefab = host.Templates().Get("character/Walker");
    Morkel::Slots().playerSave = &host.CreateGameObject("Save").AddComponent<PlayerSave>();
    return host;
  }
};

TEST_F(DedicatedHostSaveTest, ARecordSavedToTheHostIsInItsFileAfterItShutsDown) {
  // Declared before the machines are made and still there after they are cleared, so the file can
  // be opened again.
  TempDir dir;
  const std::string path = dir.File("server.sqlite3");
  Runtime& host = StartHostOn(HostOnFile(path), true);
  Runtime& client = Join(host, "client");
  CharacterSystem* server = PlayerOf<CharacterSystem>(host, client);
  ASSERT_NE(server, nullptr);
  On(host, [&] {
    server->SetNetID(1);
    server->SetUserID("u1");
    server->SetUserName("Bob");
    server->SetCharacterKey("K1");
  });
  SetLocalUser(client, "u1");
  On(client, [&] { Morkel::Slots().playerSave = &client.CreateGameObject("Save").AddComponent<PlayerSave>(); });
  Step(15);
  CharacterSystem* own = CopyOf<CharacterSystem>(client, IdOf(*server));
  ASSERT_NE(own, nullptr);
  // The record carries no user, name or key; the host has to supply them, which the check on UID
  // at the end confirms.
  On(client, [&] {
    PlayerSaveData record;
    record.Position = "4,0,-4";
    record.Health = 66;
    own->CallCommand(&CharacterSystem::CmdSaveCharacterData, SaveText(record));
  });
  Step(15);
  // From here on host, client, server and own refer to destroyed objects and must not be used.
  machines_.clear();  // every machine shuts down; the host commits its store
  Log log;
  // A new store opened on the same path sees what was written to the file, not what the host held
  // in memory.
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(path, log);
  ASSERT_NE(store, nullptr);
  PlayerSaveData kept = ReadRecord(*store, kOwnSuffix);
  EXPECT_EQ(kept.Health, 66);
  EXPECT_EQ(kept.Position, "4,0,-4");
  EXPECT_EQ(kept.UID, "u1");
}

}  // namespace
}  // namespace morkel::test
