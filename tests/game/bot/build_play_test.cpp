// build_play_test.cpp: building from the first tree to a wall that outlasts the host, played by a bot
// through the controls: it fells a tree with an axe, picks up the wood, crafts a wooden wall and places
// it; the host then stops and starts again on the same store, and the wall stands where it was put.
#include "game/ai/enemy_spawner.h"
#include "game/bot/bot_runner.h"
#include "game/character/character_inventory.h"
#include "game/character/character_system.h"
#include "game/environment/trees_manager.h"
#include "game/items/item_manager.h"
#include "game/items/object_placing.h"
#include "game/network/player_manager.h"
#include "tests/game/game_machines.h"
#include "tests/support/child_process.h"

namespace morkel::test {
namespace {

// Facing a tree, axe in hand: the blows fell it (the first only marks it, six of 35 points take 200), the wood is picked up off
// the pile in front (from the bottom up), made into a wall, and the wall goes onto the ground to the right.
constexpr const char* kScript = R"(
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 0.7
use
wait 1
look -58
interact
wait 0.2
interact
wait 0.2
look 10
interact
wait 0.2
interact
wait 0.2
look 8
interact
wait 0.2
interact
wait 0.2
craft Wooden Wall
turn 90
look 10
wait 0.5
place Wooden Wall
wait 0.5
end
)";

class BuildPlayTest : public GameMachines {
 protected:
  Runtime& OpenHost() {
    machines_.push_back(std::make_unique<Runtime>(RuntimeOptions{
        .name = "host", .prefsPath = dir_.File("host.sqlite3"), .randomSeed = 1, .captureLog = true, .echoLog = false}));
    host_ = machines_.back().get();
    Network::Of(*host_).SetTransportFactory(network_.Factory());
    RuntimeScope scope(*host_);
    EXPECT_TRUE(host_->LoadSceneNow("bootstrap"));
    NetworkOf(*host_).NetworkPort = 0;
    NetworkOf(*host_).RelayListenPort = 0;
    host_->Step(kFrame);
    On(*host_, [&] { GameOf(*host_).StartGame("Forest", MorkelGameType::HostLan); });
    Step(10);
    // Nothing comes to disturb the builder.
    On(*host_, [&] {
      for (EnemySpawner* spawner : host_->FindObjectsOfType<EnemySpawner>()) host_->Destroy(&spawner->GetGameObject());
    });
    return *host_;
  }
  void StopHost() {
    Step();
    machines_.erase(std::find_if(machines_.begin(), machines_.end(), [&](auto& each) { return each.get() == host_; }));
    host_ = nullptr;
  }
  std::vector<ObjectPlacing*> Walls() {
    RuntimeScope scope(*host_);
    std::vector<ObjectPlacing*> walls;
    for (ObjectPlacing* each : host_->FindObjectsOfType<ObjectPlacing>())
      if (each->ItemID == Morkel::itemManager()->GetItemDataByName("Wooden Wall")->ItemID) walls.push_back(each);
    return walls;
  }

  TempDir dir_;
  Runtime* host_ = nullptr;
};

TEST_F(BuildPlayTest, ABotFellsATreeCraftsAWallAndPlacesItAndTheWallOutlastsTheHost) {
  OpenHost();
  CharacterSystem* builder = nullptr;
  for (int frame = 0; frame < 250 && !builder; ++frame) {
    Step();
    On(*host_, [&] { builder = Morkel::playerManager()->PlayingCharacter.Get(); });
  }
  ASSERT_NE(builder, nullptr);
  size_t trees = 0;
  On(*host_, [&] {
    TreesManager* forest = host_->FindObjectOfType<TreesManager>();
    ASSERT_NE(forest, nullptr);
    const std::vector<TreeInstance>& set = forest->terrain->TreeInstances();
    trees = set.size();
    // The tree with a trunk nearest the middle; the builder stands 1.2 m south of it, facing north.
    Vec3 tree(1000, 0, 1000);
    for (const TreeInstance& each : set) {
      Vec3 at = forest->terrain->TreeWorldPosition(each);
      bool trunk = forest->terrain->TreePrototypes()[static_cast<size_t>(each.prototypeIndex)].trunkRadius > 0;
      if (trunk && glm::length(Vec2(at.x, at.z)) < glm::length(Vec2(tree.x, tree.z))) tree = at;
    }
    builder->GetTransform().SetPositionAndRotation(tree + Vec3(0, 0.1f, -1.2f), morkel::Identity());
    builder->SetPositionSync(builder->GetTransform().Position());
    CharacterInventory& inventory = *builder->inventory;
    ItemCollector* axe = inventory.AddItemByItemData(Morkel::itemManager()->GetItemDataByName("Axe"), 1, -1, -1);
    ASSERT_NE(axe, nullptr);
    inventory.EquipItemByCollector(axe);
    inventory.ToggleUseEquipped(axe);
    std::string error;
    std::optional<BotScript> script = ParseBotScript(kScript, &error);
    ASSERT_TRUE(script) << error;
    host_->Service<BotRunner>().Run(*script, {.endAfterScript = false, .printSummary = false}, nullptr);
  });
  for (int second = 0; second < 40 && !host_->Service<BotRunner>().ScriptDone(); ++second) StepSeconds(1);
  ASSERT_TRUE(host_->Service<BotRunner>().ScriptDone());
  On(*host_, [&] { EXPECT_EQ(host_->FindObjectOfType<TreesManager>()->terrain->TreeInstances().size(), trees - 1); });
  std::vector<ObjectPlacing*> walls = Walls();
  ASSERT_EQ(walls.size(), 1u) << "the wall stands";
  const std::string uid = walls[0]->ItemUID;
  const Vec3 where = walls[0]->GetTransform().Position();
  EXPECT_FALSE(uid.empty());
  StepSeconds(3.5);
  StopHost();

  OpenHost();
  walls = Walls();
  ASSERT_EQ(walls.size(), 1u) << "and stands again after the restart";
  EXPECT_EQ(walls[0]->ItemUID, uid);
  EXPECT_LT(glm::distance(walls[0]->GetTransform().Position(), where), 1e-4f);
}

}  // namespace
}  // namespace morkel::test
