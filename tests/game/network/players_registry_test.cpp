// players_registry_test.cpp: the registry's text and its parsing, and what the server lets into it.
#include "game/network/players_manager.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Holds one machine with nothing but a registry on it, so tests can call the registry directly and
// read its lists at once. Calls that change a row stand for the server's side, and ReadData stands
// for a client taking in the text it was sent.
class PlayersRegistryTest : public ::testing::Test {
 protected:
  PlayersRegistryTest() : machine_({.name = "registry", .captureLog = true}), scope_(machine_) {
    registry_ = &machine_.CreateGameObject("Session").AddComponent<PlayersManager>();
  }
  Runtime machine_;
  // Ends before machine_ is destroyed, because members go in reverse order.
  RuntimeScope scope_;
  PlayersManager* registry_ = nullptr;
};

TEST(PlayersRegistryText, IsSixListsEachEntryFollowedByAComma) {
  const std::vector<PlayerData> two{{1, 3, "Red", 1, "P1"}, {2, 0, "Blue", 2, "P2"}};
  // The six parts are the ids, each row's team, the scores, the deaths, the names and, last, the
  // list of distinct teams. An empty team still gets its comma, so in the last case ",", the
  // second part, is one entry and not none.
  struct Case {
    const char* what;
    std::vector<PlayerData> rows;
    std::vector<std::string> teams;
    const char* text;
  } cases[] = {
      {"two rows, two teams", two, {"Red", "Blue"}, "1,2,|Red,Blue,|3,0,|1,2,|P1,P2,|Red,Blue,"},
      {"empty", {}, {}, "|||||"},
      {"a row of id -1 is left out", {{-1, 5, "Red", 5, "Ghost"}, {4, 0, "", 0, "P4"}}, {""}, "4,|,|0,|0,|P4,|,"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayersManager::RegistryText(c.rows, c.teams), c.text) << c.what;
}

TEST_F(PlayersRegistryTest, ReadsTheRowsBackAndEveryTeamWithTheEmptyOneLast) {
  registry_->ReadData("1,2,|Red,Blue,|3,0,|1,2,|P1,P2,|Red,Blue,");
  EXPECT_EQ(registry_->PlayerList,
            (std::vector<PlayerData>{{1, 3, "Red", 1, "P1"}, {2, 0, "Blue", 2, "P2"}}));
  // The text ends with a comma after Blue, and what follows it is read as one more team with an
  // empty name.
  EXPECT_EQ(registry_->TeamsList, (std::vector<std::string>{"Red", "Blue", ""}));
}

TEST_F(PlayersRegistryTest, BadTextsEmptyTheListsOrReadNoFurtherThanTheirEnds) {
  // Fills the lists first, so that finding them empty after the bad text shows they were cleared
  // and not merely never filled.
  registry_->ReadData("1,2,|Red,Blue,|3,0,|1,2,|P1,P2,|Red,Blue,");
  registry_->ReadData("1,2,|Red,Blue,|3,0,|1,2,|P1,P2,");  // five parts
  EXPECT_TRUE(registry_->PlayerList.empty());
  EXPECT_TRUE(registry_->TeamsList.empty());

  // Lists shorter than the ids, and numbers that do not parse.
  registry_->ReadData("7,8,9,|Red,|x,4|,|Seven|");
  EXPECT_EQ(registry_->PlayerList, (std::vector<PlayerData>{{7, 0, "Red", 0, "Seven"}, {8, 4, "", 0, ""},
                                                            {9, 0, "", 0, ""}}));
  registry_->ReadData("|||||");
  EXPECT_TRUE(registry_->PlayerList.empty());
}

TEST_F(PlayersRegistryTest, NamesAndTeamsCannotBreakOrForgeARow) {
  // Commas and bars separate entries and lists in the text, so left in a name they would shift the
  // rows after it. They are cut out: "Eve,9,|x" becomes "Eve9x".
  registry_->UpdatePlayerInfo(1, 0, 0, "Eve,9,|x", "Red|1,", "", true);
  registry_->UpdatePlayerInfo(2, 0, 0, "<color=red>Bob\n</color>", "Blue", "", true);
  registry_->UpdatePlayerInfo(3, 0, 0, std::string(500, 'n'), "", "", true);
  ASSERT_EQ(registry_->PlayerList.size(), 3u) << registry_->PlayersData;
  EXPECT_EQ(registry_->PlayerList[0], (PlayerData{1, 0, "Red1", 0, "Eve9x"}));
  EXPECT_EQ(registry_->PlayerList[1], (PlayerData{2, 0, "Blue", 0, "color=redBob/color"}));
  EXPECT_EQ(registry_->PlayerList[2].Name.size(), PlayersManager::kMaxNameLength);
  // Each change is parsed back on the server too, so the empty team follows the first one.
  EXPECT_EQ(registry_->TeamsList, (std::vector<std::string>{"Red1", "", "Blue"}));
}

TEST_F(PlayersRegistryTest, AnAnnouncementAgainKeepsTheServersScoreAndDeaths) {
  registry_->UpdatePlayerInfo(5, 0, 0, "P5", "Red", "", true);
  // Two points and one death, the values the second announcement must not replace.
  registry_->AddScore(5, 2, 1);
  registry_->AddScore(6, 1, 1);  // no row: nothing
  // Name and team are taken from the new announcement, but its figures 0 and 9 are ignored for a
  // player who already has a row.
  registry_->UpdatePlayerInfo(5, 0, 9, "P5 again", "Blue", "", true);
  EXPECT_EQ(registry_->PlayerList, (std::vector<PlayerData>{{5, 2, "Blue", 1, "P5 again"}}));
  // Asking for an id without a row gives a default row, and asking does not create one.
  EXPECT_EQ(registry_->GetPlayerData(6), PlayerData{});
  registry_->RemovePlayer(5);
  // Removing a player who is already gone does nothing.
  registry_->RemovePlayer(5);
  EXPECT_TRUE(registry_->PlayerList.empty());
  EXPECT_TRUE(machine_.GetLog().Contains("5 Removed"));
}

}  // namespace
}  // namespace morkel::test
