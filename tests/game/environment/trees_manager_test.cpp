// trees_manager_test.cpp: felling the Forest's trees: the fall at TreeHP, one hit a frame, the reach
// of a hit, the wood dropped, the list on a late-joining client, a list naming no tree, regrowth.
#include "game/environment/environment_manager.h"
#include "game/environment/trees_manager.h"
#include "game/items/item_data.h"
#include "tests/game/game_machines.h"

namespace morkel::test {
namespace {

// Fells trees on a host in the Forest by sending hit messages, then reads the result from the tree
// set, the hit records, the wood on the ground and the list of removed trees. SetUp aims at the
// first tree, and Hit strikes relative to that point until a test moves it. That list is what
// carries a felling to other machines, so the client tests compare whole tree sets after it has
// been applied.
class TreesManagerTest : public GameMachines {
 protected:
  void SetUp() override {
    host_ = &Machine("host");
    On(*host_, [&] { GameOf(*host_).StartGame("Forest", MorkelGameType::HostLan); });
    Step(4);
    trees_ = TreesOf(*host_);
    ASSERT_NE(trees_, nullptr);
    On(*host_, [&] { base_ = trees_->terrain->TreeWorldPosition(trees_->terrain->TreeInstances()[0]); });
  }
  Runtime& Join(const std::string& name) {
    Runtime& client = Machine(name);
    ConnectTo(client, *host_);
    Step(12);
    EXPECT_TRUE(Net(client).ClientIsReady());
    return client;
  }
  TreesManager* TreesOf(Runtime& machine) {
    RuntimeScope scope(machine);
    return machine.FindObjectOfType<TreesManager>();
  }
  // Returned by value, so a set taken before a felling stays as it was and can be compared later.
  std::vector<TreeInstance> TreeSet(Runtime& machine) {
    RuntimeScope scope(machine);
    return TreesOf(machine)->terrain->TreeInstances();
  }
  // Hits in one frame on the host, each `damage` points at `offset` from the first tree's base.
  void Hit(int damage, Vec3 offset = {0.2f, 1.2f, 0}, int hitsThisFrame = 1) {
    On(*host_, [&] {
      for (int i = 0; i < hitsThisFrame; ++i) {
        DamagePackage hit;
        hit.Position = base_ + offset;
        hit.Damage = static_cast<uint8_t>(damage);
        trees_->GetGameObject().SendMessage("OnHit", hit);
      }
    });
    Step();
  }
  // Counts objects lying in the scene, not the quantity each one holds.
  size_t WoodLying(Runtime& machine) {
    RuntimeScope scope(machine);
    size_t count = 0;
    for (ItemData* item : machine.FindObjectsOfType<ItemData>()) count += item->ItemName == "Wood" ? 1 : 0;
    return count;
  }

  Runtime* host_ = nullptr;
  TreesManager* trees_ = nullptr;
  Vec3 base_{0, 0, 0};
};

TEST_F(TreesManagerTest, ATreeFallsAtTheFifthFiftyPointHitAndDropsItsWood) {
  const size_t trees = TreeSet(*host_).size();
  const size_t wood = WoodLying(*host_);
  ASSERT_EQ(trees_->TreeHP, 200);
  for (int hit = 1; hit <= 4; ++hit) {
    Hit(50);
    EXPECT_EQ(TreeSet(*host_).size(), trees) << "hit " << hit;
  }
  Hit(50);
  EXPECT_EQ(TreeSet(*host_).size(), trees - 1) << "the first hit opens the record, four take 200 points";
  EXPECT_EQ(WoodLying(*host_), wood + static_cast<size_t>(trees_->DropNum));
  EXPECT_EQ(trees_->GetRemovedTrees(), "0,");
  EXPECT_TRUE(trees_->Loggers.empty()) << "the felled tree's record goes with it";
}

TEST_F(TreesManagerTest, TwoHitsInOneFrameReachTheTreesOnceAndAHitAtBlastAreaNone) {
  // Four hits over two frames count as two. Had each counted, the record would stand at 200 - 3 *
  // 50 = 50.
  Hit(50, {0.2f, 1.2f, 0}, 2);
  Hit(50, {0.2f, 1.2f, 0}, 2);
  ASSERT_EQ(trees_->Loggers.size(), 1u);
  EXPECT_EQ(trees_->Loggers[0].HP, 150) << "one hit opened the record, one took 50";

  // Both points are 0.5 away on the ground, and the second is also 7 up. Height plays no part: the
  // usual offset strikes 1.2 up and still lands, being only 0.2 to the side.
  for (Vec3 away : {Vec3(0.5f, 0, 0), Vec3(0, 7, -0.5f)}) Hit(50, away);
  EXPECT_EQ(trees_->Loggers[0].HP, 150) << "exactly BlastArea away, whatever the height, is out of reach";
}

TEST_F(TreesManagerTest, AClientThatJoinsAfterAFellingSeesTheSameForest) {
  for (int hit = 0; hit < 5; ++hit) Hit(50);
  ASSERT_EQ(trees_->GetRemovedTrees(), "0,");
  Runtime& late = Join("late");
  EXPECT_EQ(TreeSet(late), TreeSet(*host_)) << "from its first frames, before the list changes again";

  // The set has already lost its first tree, so place 3 here was place 4 in the whole forest. The
  // list records the place at the time of felling, and its entries therefore have to be applied in
  // order.
  On(*host_, [&] { base_ = trees_->terrain->TreeWorldPosition(trees_->terrain->TreeInstances()[3]); });
  for (int hit = 0; hit < 5; ++hit) Hit(50);
  Step(10);
  EXPECT_EQ(trees_->GetRemovedTrees(), "0,3,");
  EXPECT_EQ(TreeSet(late), TreeSet(*host_)) << "and follows each change";
}

TEST_F(TreesManagerTest, AListNamingNoTreeChangesNothingAndIsLoggedOnceAndRegrowthBringsAllBack) {
  const std::vector<TreeInstance> whole = TreeSet(*host_);
  On(*host_, [&] {
    trees_->UpdateRemovedTrees("2,");
    // One number outside the set rejects the whole list: tree 1 stays standing and tree 2 stays
    // felled. Sending the same list again adds no second log line.
    trees_->UpdateRemovedTrees("1,99999,");
    trees_->UpdateRemovedTrees("1,99999,");
  });
  std::vector<TreeInstance> lessOne = whole;
  lessOne.erase(lessOne.begin() + 2);
  EXPECT_EQ(TreeSet(*host_), lessOne);
  size_t lines = 0;
  for (const Log::Line& line : host_->GetLog().Captured()) lines += line.text.find("outside the set") != std::string::npos;
  EXPECT_EQ(lines, 1u);

  On(*host_, [&] { trees_->UpdateRemovedTrees(""); });
  EXPECT_EQ(TreeSet(*host_), whole) << "an empty list brings every tree back";

  // The aim is still the first tree, which the empty list has just put back.
  for (int hit = 0; hit < 5; ++hit) Hit(50);
  ASSERT_EQ(TreeSet(*host_).size(), whole.size() - 1);
  // Shortened only after the felling, so that the tree is seen to be gone before the one second
  // below brings it back.
  On(*host_, [&] { trees_->ResetTime = 0.5f; });
  StepSeconds(1);
  EXPECT_EQ(TreeSet(*host_), whole);
  EXPECT_EQ(trees_->GetRemovedTrees(), "");
}

}  // namespace
}  // namespace morkel::test
