// locator_test.cpp: the locator's slots across scenes, the game manager's sessions and the user ID.
#include "game/core/game_manager.h"
#include "game/core/morkel.h"
#include "game/network/chat_log.h"
#include "game/network/game_network.h"
#include "game/network/network_sync_object.h"
#include "game/network/player_manager.h"
#include "runtime/core/core.h"
#include "runtime/prefs/prefs.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Reads a locator slot in its own creation step, as the match modes do.
class SlotReader : public Component {
  // The slot is read in Awake and only remembered here; the test checks the flag once the load has
  // returned. A null slot at this moment leaves the flag false even if the locator fills it later
  // in the same load.
  MORKEL_COMPONENT(SlotReader, Component)
 public:
  void Awake() override { sawPlayerManager = Morkel::playerManager() != nullptr; }
  bool sawPlayerManager = false;
};
MORKEL_REGISTER_COMPONENT(SlotReader);

// The order of the objects matters: Reader comes first and Locator last, so a slot already filled
// in Reader's Awake cannot be explained by the order of the scene text. No ItemManager is listed,
// which is why that slot is expected to be null.
constexpr const char* kBootstrap = R"({"objects": [
  {"name": "Reader", "components": [{"type": "SlotReader"}]},
  {"name": "Managers", "components": [{"type": "GameManager", "Team": "Red"}, {"type": "PlayerSave"}],
   "children": [{"name": "Network", "components": [{"type": "GameNetwork"}]},
                {"name": "Players", "components": [{"type": "PlayerManager"}]}]},
  {"name": "Locator", "components": [{"type": "MorkelManager"}]}
]})";

// There is no GameManager, GameNetwork or PlayerManager in this text, so one that is found after
// this scene loads over the bootstrap must have survived from there. ChatLog shares an object with
// NetworkSyncObject because the session looks for its parts on its own object.
constexpr const char* kLevelWithoutPlayers = R"({"objects": [
  {"name": "Locator", "components": [{"type": "MorkelManager"}]},
  {"name": "Session", "components": [{"type": "NetworkSyncObject"}, {"type": "ChatLog"}]}
]})";

class LocatorTest : public ::testing::Test {
 protected:
  Runtime runtime{{.name = "l", .captureLog = true, .echoLog = false}};
  // Declared after the runtime it refers to, so it is destroyed before it.
  RuntimeScope scope{runtime};
};

TEST_F(LocatorTest, TheLocatorIsFilledBeforeOtherCreationStepsAndRefilledByEachScene) {
  EXPECT_EQ(Morkel::GameKeyVersion(), "");
  ASSERT_TRUE(runtime.LoadSceneFromText("bootstrap", kBootstrap));
  EXPECT_TRUE(runtime.FindObjectOfType<SlotReader>()->sawPlayerManager);
  EXPECT_EQ(Morkel::GameKeyVersion(), MORKEL_VERSION);
  ASSERT_NE(Morkel::gameManager(), nullptr);
  ASSERT_NE(Morkel::gameNetwork(), nullptr);
  EXPECT_NE(Morkel::playerManager(), nullptr);
  EXPECT_EQ(Morkel::itemManager(), nullptr);
  // Kept across the next load to compare identity: the slot must hold this same object again, not
  // an equal new one.
  GameManager* gameManager = Morkel::gameManager();

  ASSERT_TRUE(runtime.LoadSceneFromText("Level", kLevelWithoutPlayers));
  EXPECT_EQ(Morkel::gameManager(), gameManager) << "the surviving manager is found again";
  EXPECT_NE(Morkel::gameNetwork(), nullptr) << "it lives on the game manager's object";
  EXPECT_NE(Morkel::playerManager(), nullptr) << "so does the player manager, as a child";
  EXPECT_EQ(gameManager->Team, "Red");
}

TEST_F(LocatorTest, ASceneWithoutAManagerEmptiesItsSlot) {
  // Here the PlayerManager sits on a plain object of its own, not below a GameManager as in the
  // bootstrap, so nothing carries it into scene b. The locator of scene b must then clear the slot
  // instead of leaving the old pointer in it.
  ASSERT_TRUE(runtime.LoadSceneFromText("a", R"({"objects": [
    {"name": "Locator", "components": [{"type": "MorkelManager"}]},
    {"name": "Players", "components": [{"type": "PlayerManager"}]}]})"));
  EXPECT_NE(Morkel::playerManager(), nullptr);
  ASSERT_TRUE(runtime.LoadSceneFromText("b", R"({"objects": [{"name": "L", "components": [{"type": "MorkelManager"}]}]})"));
  EXPECT_EQ(Morkel::playerManager(), nullptr);
}

TEST_F(LocatorTest, TheSessionObjectIsKeptWhileItLivesAndSearchedForAgainAfter) {
  ASSERT_TRUE(runtime.LoadSceneFromText("Level", kLevelWithoutPlayers));
  NetworkSyncObject* session = Morkel::NetworkObject();
  ASSERT_NE(session, nullptr);
  EXPECT_NE(session->chatLog.Get(), nullptr) << "its parts come from its own object";
  EXPECT_EQ(Morkel::NetworkObject(), session);
  Destroy(&session->GetGameObject());
  // The frame lets the destruction finish before the slot is asked again.
  runtime.Step(0.02);
  EXPECT_EQ(Morkel::NetworkObject(), nullptr);
  // No scene is loaded in between, so NetworkObject has to search on demand, and the null it has
  // just returned must not be remembered as the answer.
  GameObject& again = runtime.CreateGameObject("Again");
  auto& second = again.AddComponent<NetworkSyncObject>();
  EXPECT_EQ(Morkel::NetworkObject(), &second);
}

TEST_F(LocatorTest, StartGameStoresTheUserNameEvenForAnUnknownType) {
  ASSERT_TRUE(runtime.LoadSceneFromText("bootstrap", kBootstrap));
  GameManager& game = *Morkel::gameManager();
  game.UserName = "after a bad type";
  // The cast makes a value that is meant to match no session type. StartGame must still write the
  // name to the preferences, while no session begins.
  game.StartGame("Forest", static_cast<MorkelGameType>(7));
  EXPECT_FALSE(Morkel::gameNetwork()->IsNetworkActive());
  EXPECT_EQ(runtime.Prefs().GetString("user_name"), "after a bad type");
}

TEST_F(LocatorTest, QuitGameResetsThePlayerManagerAndDisconnectsAndSkipsWhatIsMissing) {
  ASSERT_TRUE(runtime.LoadSceneFromText("bootstrap", kBootstrap));
  runtime.Step(0.02);
  PlayerManager& players = *Morkel::playerManager();
  // Set to the opposite of what QuitGame must leave, so the check below cannot pass on an
  // untouched value.
  players.SavePlayer = false;
  Morkel::gameNetwork()->GameSelected({3, "m", 1, 2, false});
  Morkel::gameManager()->QuitGame();
  EXPECT_TRUE(players.SavePlayer);
  EXPECT_FALSE(Morkel::gameNetwork()->MatchSelected) << "disconnected";

  // Only the component is destroyed; its object and the other managers stay. RestartGame and
  // QuitGame then have to get by with an empty player manager slot.
  Destroy(&players);
  runtime.Step(0.02);
  Morkel::gameManager()->RestartGame();
  Morkel::gameManager()->QuitGame();
  EXPECT_EQ(Morkel::playerManager(), nullptr);
}

TEST(UserIdentity, TheUserIdIsMadeOnceStoredAndReusedAndTheNameIsRead) {
  std::string path = ::testing::TempDir() + "/morkel-uid-" + std::to_string(::getpid()) + ".sqlite3";
  // Clears a leftover file of the same name, so run 0 really starts without a stored ID. The
  // process ID in the name keeps test processes running side by side off each other's store.
  std::remove(path.c_str());
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // Each run builds its own runtime and closes it at the end of the loop body, so run 1 can know
    // the ID and the name only from the file.
    Runtime runtime({.name = "u", .prefsPath = path, .captureLog = true, .echoLog = false});
    RuntimeScope scope(runtime);
    // Checked before the scene loads, so the name comes from the store and not from a GameManager
    // of this run.
    if (run == 1) {
      EXPECT_EQ(runtime.Prefs().GetString("user_name"), "Ann");
    }
    ASSERT_TRUE(runtime.LoadSceneFromText("bootstrap", kBootstrap));
    runtime.Step(0.02);
    GameManager& game = *Morkel::gameManager();
    // Expected in both runs: a new GameManager starts without an ID even when one is stored, and
    // only then generates it or reads it back.
    EXPECT_TRUE(runtime.GetLog().Contains("UID is not assigned"));
    if (run == 0) {
      first = game.UserID;
      EXPECT_TRUE(runtime.GetLog().Contains("UID is generated " + first));
      runtime.Prefs().SetString("user_name", "Ann");  // as StartGame stores it
    } else {
      EXPECT_EQ(game.UserID, first);
      EXPECT_TRUE(runtime.GetLog().Contains("UID is " + first));
      EXPECT_EQ(game.UserName, "Ann");
    }
  }
  // A-B-C: three upper-case hexadecimal numbers without leading zeros.
  size_t dashes = 0;
  // For example 1F-A0-7 passes with two dashes, while 1f-A0-7 fails at the lower-case f. The cast
  // is needed because isdigit is undefined for negative char values.
  for (char c : first) {
    if (c == '-') ++dashes;
    else EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << first;
  }
  EXPECT_EQ(dashes, 2u) << first;
  // SQLite can leave a write-ahead log and a shared-memory file beside the database, so all three
  // names are removed.
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

}  // namespace
}  // namespace morkel::test
