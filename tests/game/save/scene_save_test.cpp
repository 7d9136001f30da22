// scene_save_test.cpp: the level's placed objects in the host's store: the four texts of an empty
// level, a clear, a restore from lists of unequal length, a restart of the host on the same store file
// with a storage box among the objects, and a box text that does not read.
#include "game/character/character_inventory.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "game/save/scene_save.h"
#include "tests/game/game_machines.h"
#include "tests/support/child_process.h"

namespace morkel::test {
namespace {

// Checks how a level's placed objects are kept in the host's store as four parallel lists: item
// IDs, unique IDs, positions and rotations. A test opens a host, may seed its store, and then lets
// it play, which restores the objects. Waiting a few seconds lets the saver write the lists again.
// Stopping the host and opening another on the same file stands for a restart. A storage box adds
// a fifth text, its contents, kept under its unique ID.
constexpr const char* kWall = "MK13";
// Unlike the wall, this object carries an inventory.
constexpr const char* kBox = "MK14";

// host_ only points at the current host, which machines_ owns. The order is OpenHost, any seeding
// with Store, then Play; texts stored after Play would miss the restore.
class SceneSaveTest : public GameMachines {
 protected:
  // A host machine (a dedicated one with `dedicated`) on the store file with the first scene loaded,
  // not yet playing.
  Runtime& OpenHost(bool dedicated = false) {
    // Each kind of host has its own file, so a test that runs both starts the second on an empty
    // store.
    const std::string store = dir_.File(dedicated ? "server.sqlite3" : "host.sqlite3");
    machines_.push_back(std::make_unique<Runtime>(
        RuntimeOptions{.name = "host", .prefsPath = store, .randomSeed = 1, .captureLog = true, .echoLog = false}));
    host_ = machines_.back().get();
    Network::Of(*host_).SetTransportFactory(network_.Factory());
    RuntimeScope scope(*host_);
    EXPECT_TRUE(host_->LoadSceneNow("bootstrap"));
    NetworkOf(*host_).NetworkPort = 0;
    NetworkOf(*host_).RelayListenPort = 0;
    NetworkOf(*host_).Dedicated = dedicated;
    host_->Step(kFrame);
    return *host_;
  }
  // The host hosts the Forest (restoring what its store holds).
  void Play() {
    On(*host_, [&] { GameOf(*host_).StartGame("Forest", MorkelGameType::HostLan); });
    Step(6);
  }
  // The host's last frame (its store commits it), then it goes.
  void StopHost() {
    // The frame comes before the erase because the store commits in it; without it the last
    // changes might not be there for the next host.
    Step();
    machines_.erase(std::find_if(machines_.begin(), machines_.end(), [&](auto& each) { return each.get() == host_; }));
    host_ = nullptr;
  }
  // The key is the level's name followed by the literal, such as "ForestOBJID".
  std::string Stored(const char* literal) { return host_->Prefs().GetString(std::string("Forest") + literal); }
  void Store(const char* literal, const std::string& text) {
    host_->Prefs().SetString(std::string("Forest") + literal, text);
  }
  // The objects placed on the network, in the order the engine lists them.
  std::vector<ObjectPlacing*> Placed() {
    // Objects with a network ID of 0 are left out, since they were not spawned for play.
    RuntimeScope scope(*host_);
    std::vector<ObjectPlacing*> placed;
    for (ObjectPlacing* each : host_->FindObjectsOfType<ObjectPlacing>())
      if (NetIdOf(&each->GetGameObject()) != 0) placed.push_back(each);
    return placed;
  }
  SceneSave& Saver() {
    RuntimeScope scope(*host_);
    SceneSave* saver = host_->FindObjectOfType<SceneSave>();
    EXPECT_NE(saver, nullptr);
    return *saver;
  }
  int ApplesIn(ObjectPlacing& box) {
    RuntimeScope scope(*host_);
    // The item is looked up in this host's catalogue, hence the scope.
    return box.GetComponent<CharacterInventory>()->GetItemNum(Morkel::itemManager()->GetItemDataByName("Apple"));
  }

  TempDir dir_;
  Runtime* host_ = nullptr;
};

TEST_F(SceneSaveTest, ALevelWithNothingPlacedSavesFourEmptyTextsAndAClearedOneRestoresNothing) {
  OpenHost();
  Store("OBJID", "stale,");  // no position: nothing is placed, and the next save drops it
  Play();
  EXPECT_TRUE(Placed().empty());
  // Long enough for the saver's periodic save to come round.
  StepSeconds(3.5);
  for (const char* literal : {"OBJID", "OBJUID", "OBJPOS", "OBJROT"}) {
    // The key must exist as well as be empty, which shows that the save wrote it.
    EXPECT_TRUE(host_->Prefs().HasKey(std::string("Forest") + literal)) << literal;
    EXPECT_EQ(Stored(literal), "") << literal;
  }

  // A complete, valid object in all four lists, so if the clear did nothing the load would place a
  // wall.
  Store("OBJID", std::string(kWall) + ",");
  Store("OBJUID", "1-2-3,");
  Store("OBJPOS", "1,0,1|");
  Store("OBJROT", "0,0,0,1|");
  // Clear and load run back to back without a frame between, so no periodic save can change the
  // lists in the meantime.
  On(*host_, [&] {
    Saver().ClearObjectPlacing();
    Saver().LoadObjectPlacing();
  });
  Step();
  EXPECT_TRUE(Placed().empty());
  EXPECT_EQ(Stored("OBJUID"), "1-2-3,") << "a clear leaves the unique IDs";
  EXPECT_EQ(Stored("OBJID"), "");
}

TEST_F(SceneSaveTest, ListsOfUnequalLengthRestoreEveryObjectWithAnIdAndAPosition) {
  OpenHost();
  // Five entries: the first is complete; the second has no ID and is skipped together with 9,9,9;
  // the third has no unique ID and a rotation of three numbers; the fourth has "C-3-3", an x that
  // reads as 0, and no rotation; the fifth has no position. That leaves three objects. Skipping an
  // ID must not shift the other lists, or the third would land at 9,9,9.
  Store("OBJID", std::string(kWall) + ",," + kWall + "," + kWall + "," + kWall + ",");
  Store("OBJUID", "A-1-1,,,C-3-3,");
  Store("OBJPOS", "1,0.5,2|9,9,9|3,0.5,4|5,x,6|");
  Store("OBJROT", "0,0.7071068,0,0.7071068|0,0,0,1|0,0,0|");
  Play();
  std::vector<ObjectPlacing*> placed = Placed();
  ASSERT_EQ(placed.size(), 3u) << "the empty ID is skipped with its entries; the last has no position";
  EXPECT_EQ(placed[0]->ItemUID, "A-1-1");
  EXPECT_EQ(placed[0]->GetTransform().Position(), Vec3(1, 0.5f, 2));
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared with 1. 0.7071068 is the sine of 45 degrees, half of the 90 turned.
  EXPECT_GT(std::abs(glm::dot(placed[0]->GetTransform().Rotation(), Euler(0, 90, 0))), 1 - 1e-5f);
  EXPECT_EQ(placed[1]->GetTransform().Position(), Vec3(3, 0.5f, 4));
  EXPECT_FALSE(placed[1]->ItemUID.empty()) << "a new unique ID where it had none";
  EXPECT_NE(placed[1]->ItemUID, placed[2]->ItemUID);
  EXPECT_EQ(placed[1]->GetTransform().Rotation(), morkel::Identity()) << "three numbers are no rotation";
  EXPECT_EQ(placed[2]->ItemUID, "C-3-3");
  EXPECT_EQ(placed[2]->GetTransform().Position(), Vec3(5, 0, 6)) << "a number that does not read is 0";
  EXPECT_EQ(placed[2]->GetTransform().Rotation(), morkel::Identity());
  EXPECT_TRUE(Logged(*host_, "has no position"));
  EXPECT_TRUE(Logged(*host_, "has no unique ID"));

  StepSeconds(3.5);
  // The skipped entries are gone, so the four lists line up again, and the new unique ID is kept
  // for the next run.
  EXPECT_EQ(Stored("OBJID"), std::string(kWall) + "," + kWall + "," + kWall + ",") << "the save holds what was restored";
  EXPECT_EQ(Stored("OBJUID"), "A-1-1," + placed[1]->ItemUID + ",C-3-3,");
}

TEST_F(SceneSaveTest, PlacedObjectsAndABoxsContentsSurviveARestartOfTheHost) {
  for (bool dedicated : {false, true}) {
    SCOPED_TRACE(dedicated ? "a dedicated host" : "a host");
    OpenHost(dedicated);
    Play();
    const Quat turned = Euler(0, 30, 0);
    On(*host_, [&] {
      // These numbers are exact in binary, so the position can be compared exactly after its trip
      // through text; the rotation is not, and gets a tolerance.
      Morkel::itemManager()->DirectPlacingObject(kWall, "W-1-1", Vec3(2.25f, 0.125f, -3.5f), turned);
      Morkel::itemManager()->DirectPlacingObject(kBox, "B-1-1", Vec3(4, 0, 4), morkel::Identity());
    });
    Step(2);
    std::vector<ObjectPlacing*> placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    On(*host_, [&] {
      placed[1]->GetComponent<CharacterInventory>()->AddItemByItemData(
          Morkel::itemManager()->GetItemDataByName("Apple"), 3, -1, -1);
    });
    // Wait for a save while the box holds its apples, then stop the host.
    StepSeconds(3.5);
    StopHost();

    OpenHost(dedicated);
    Play();
    // The earlier pointers went with the first host, so the objects are looked up again in the new
    // one.
    placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0]->ItemID, kWall);
    EXPECT_EQ(placed[0]->ItemUID, "W-1-1");
    EXPECT_EQ(placed[0]->GetTransform().Position(), Vec3(2.25f, 0.125f, -3.5f));
    EXPECT_GT(std::abs(glm::dot(placed[0]->GetTransform().Rotation(), turned)), 1 - 1e-6f);
    EXPECT_EQ(placed[1]->ItemID, kBox);
    EXPECT_EQ(placed[1]->ItemUID, "B-1-1");
    EXPECT_EQ(ApplesIn(*placed[1]), 3) << "the box found its contents under its unique ID";
    // Ends this pass with no host running before the next kind is opened.
    StopHost();
  }
}

TEST_F(SceneSaveTest, ABoxTextThatDoesNotReadIsKeptAndTheBoxStartsEmpty) {
  OpenHost();
  Store("OBJID", std::string(kBox) + ",");
  Store("OBJUID", "B-9-9,");
  Store("OBJPOS", "4,0,4|");
  Store("OBJROT", "0,0,0,1|");
  // A box's contents are stored under its unique ID alone, without the level's name in front.
  host_->Prefs().SetString("B-9-9", "not a list");
  Play();
  std::vector<ObjectPlacing*> placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(ApplesIn(*placed[0]), 0);
  EXPECT_TRUE(Logged(*host_, "do not read"));
  // Time for the level to be saved again: its lists are rewritten with the box in them, while the
  // box's own text must stay as it was.
  StepSeconds(3.5);
  EXPECT_EQ(Stored("OBJUID"), "B-9-9,");
  EXPECT_EQ(host_->Prefs().GetString("B-9-9"), "not a list") << "never saved over";
}

}  // namespace
}  // namespace morkel::test
