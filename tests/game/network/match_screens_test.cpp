// match_screens_test.cpp: the kill feed's lines and timings, and the scoreboard's rows and team headers,
// built from the game's own templates.
#include "game/network/chat_log.h"
#include "game/network/network_sync_object.h"
#include "game/network/players_manager.h"
#include "game/network/score_manager.h"
#include "game/ui/gui_kill_badge_manager.h"
#include "game/ui/gui_score_bar.h"
#include "game/ui/gui_score_bar_loader.h"
#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace morkel::test {
namespace {

// Fifty frames make a second. The frame counts in the kill feed test are worked out from this
// value and must change with it.
constexpr double kFrame = 0.02;

// Runs the match screens on a single machine with no network. A session object carries the
// registry, the scores and the session component, and screens are made from the game's templates
// under one canvas. Tests write players and kills straight into the registry and the score
// manager, step frames and read what the screens show.
class MatchScreensTest : public ::testing::Test {
 protected:
  MatchScreensTest() : machine_({.name = "screens", .captureLog = true}), scope_(machine_) {
    GameObject& session = machine_.CreateGameObject("Session");
    registry_ = &session.AddComponent<PlayersManager>();
    score_ = &session.AddComponent<ScoreManager>();
    session.AddComponent<NetworkSyncObject>();
    canvas_ = &machine_.CreateGameObject("HUD");
    canvas_->AddComponent<Canvas>();
  }
  GameObject& FromTemplate(const char* id) {
    GameObject* original = machine_.Templates().Get(id);
    EXPECT_NE(original, nullptr) << id;
    return machine_.Instantiate(*original, canvas_);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) machine_.Step(kFrame);
  }
  void Player(int32_t id, const std::string& name, const std::string& team) {
    // Score and deaths start at zero. The registry is written directly, as if the server had taken
    // in an announcement.
    registry_->UpdatePlayerInfo(id, 0, 0, name, team, "", true);
  }

  // Declared before scope_, which refers to it. Members are destroyed in reverse order, so the
  // scope ends while the machine still exists.
  Runtime machine_;
  RuntimeScope scope_;
  PlayersManager* registry_ = nullptr;
  ScoreManager* score_ = nullptr;
  GameObject* canvas_ = nullptr;
};

std::vector<std::string> Lines(const GUIKillBadgeManager& feed) {
  std::vector<std::string> lines;
  for (const Ref<GUIKillBadge>& badge : feed.badgeList) lines.push_back(badge->KillText->GetText());
  return lines;
}

TEST_F(MatchScreensTest, KillLinesNameUnknownPlayersNAAndAllLeaveTogetherFiveSecondsLater) {
  auto* feed = FromTemplate("ui/KillFeed").GetComponent<GUIKillBadgeManager>();
  ASSERT_NE(feed, nullptr);
  // Player 2 gets a row and player 9 does not, so the line below must name the killer N/A.
  Player(2, "P2", "");
  Step();
  score_->AddKillText(9, 2, "Kill");
  EXPECT_EQ(Lines(*feed), (std::vector<std::string>{"N/A <color='#FF9900'>Kill</color> P2"}));
  // The first line is now a second older than the five that follow, which lets the test watch it
  // leave alone.
  Step(50);  // one second on, five more kills in one frame
  for (int kill = 0; kill < 5; ++kill) feed->PushText("kill " + std::to_string(kill));
  Step();
  ASSERT_EQ(feed->badgeList.size(), 6u);
  const float h = feed->killBadge->GetComponent<RectTransform>()->Height();
  for (size_t i = 0; i < feed->badgeList.size(); ++i)
    EXPECT_FLOAT_EQ(feed->badgeList[i]->GetGameObject().GetComponent<RectTransform>()->AnchoredPosition().y,
                    -(h * static_cast<float>(i) + h * 0.5f))
        << "the newest at the bottom";
  // The first line is now 251 frames old, or 5.02 s, and has gone. The burst is 201 frames old, or
  // 4.02 s, and is still there.
  Step(200);  // 4 s after the burst
  EXPECT_EQ(Lines(*feed), (std::vector<std::string>{"kill 0", "kill 1", "kill 2", "kill 3", "kill 4"}));
  // The burst reaches 256 frames, or 5.12 s.
  Step(55);   // 5.1 s after it
  EXPECT_TRUE(feed->badgeList.empty()) << "all five leave in the same frame";
}

// The scoreboard's list, top to bottom: "# team" for a header, else the row's name.
std::vector<std::string> Listed(GUIScoreBarLoader& board) {
  std::vector<std::string> listed;
  for (const auto& child : board.Canvas->GetGameObject().Children()) {
    // Inactive children are left out, so the result holds what the board actually shows.
    if (!child->ActiveSelf()) continue;
    if (auto* header = child->GetComponent<GUITeamBar>()) listed.push_back("# " + header->TeamName->GetText());
    if (auto* row = child->GetComponent<GUIScoreBar>()) listed.push_back(row->Player.Name);
  }
  return listed;
}

TEST_F(MatchScreensTest, TheScoreboardPutsEachTeamsHeaderBeforeItsPlayers) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> players;  // name, team
    std::vector<std::string> listed;
  } cases[] = {
      {"two teams", {{"P1", "Red"}, {"P2", "Blue"}, {"P3", "Red"}}, {"# Red", "P1", "P3", "# Blue", "P2"}},
      {"no teams", {{"P1", ""}, {"P2", ""}}, {"P1", "P2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case numbers its players from 1 again, so rows left by the case before would be
    // overwritten or mixed in.
    registry_->ClearPlayers();
    for (size_t i = 0; i < c.players.size(); ++i)
      Player(static_cast<int32_t>(i + 1), c.players[i].first, c.players[i].second);
    GameObject& panel = FromTemplate("ui/Scoreboard");
    panel.SetActive(true);
    Step(2);
    auto* board = panel.GetComponent<GUIScoreBarLoader>();
    ASSERT_NE(board, nullptr);
    // P3 joined after P2 but is listed with its team, and the teams come in the order in which
    // they first appeared. Players without a team get no header at all.
    EXPECT_EQ(Listed(*board), c.listed);
    const float rowHeight = board->GUIScorePrefab->GetComponent<RectTransform>()->Height();
    // A header takes as much room as a player's row: two teams with three players make five row
    // heights.
    EXPECT_FLOAT_EQ(board->Canvas->Height(), rowHeight * static_cast<float>(c.listed.size()));
    // Removed, with a frame to take effect, before the next case makes its own board under the
    // same canvas.
    machine_.Destroy(&panel);
    Step();
  }
}

TEST_F(MatchScreensTest, TheChatKeepsItsNewestHundredLinesEachAfterALineBreak) {
  auto& chat = canvas_->AddComponent<ChatLog>();
  chat.AddLog("first");
  EXPECT_EQ(chat.Log, "\nfirst");
  for (int line = 1; line < 150; ++line) chat.AddLog("line " + std::to_string(line));
  // Each line brings its own leading break, so the number of breaks is the number of lines.
  EXPECT_EQ(std::count(chat.Log.begin(), chat.Log.end(), '\n'), static_cast<long>(ChatLog::kKeptLines));
  // The kept text must begin at a line's own break, not in the middle of a line.
  EXPECT_EQ(chat.Log.substr(0, 9), "\nline 50\n");
  EXPECT_TRUE(chat.Log.ends_with("\nline 149"));
}

}  // namespace
}  // namespace morkel::test
