// operator_test.cpp: the programs as an operator meets them: a host keeps to the wall clock, the
// dedicated server reads its options from a file and answers "status", the relay frees a leaver's
// slot at once, its own client takes none and prints no user-ID lines, and the match list comes out
// on standard output for scripts.
#include "apps/common/session_launcher.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace morkel::test {
namespace {

std::string PortIn(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

TEST(SessionPacing, OnlySessionsWithRemotePeersFollowTheWallClock) {
  using Kind = SessionRequest::Kind;
  const struct {
    Kind kind;
    bool paced;
  } cases[] = {{Kind::Host, true},    {Kind::HostOnline, true},  {Kind::Connect, true}, {Kind::JoinMatch, true},
               {Kind::Single, false}, {Kind::FindMatches, false}, {Kind::None, false}};
  for (const auto& c : cases) EXPECT_EQ(TakesRemotePeers(c.kind), c.paced) << static_cast<int>(c.kind);
}

TEST(SessionPacing, AHeadlessHostTakesAtLeastTheWallTimeItRuns) {
  auto start = std::chrono::steady_clock::now();
  ChildProcess host(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--host", "Forest", "--port", "0",
                                  "--seconds", "2"});
  EXPECT_EQ(host.Wait(60), 0);
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_TRUE(host.Printed("Z Server listening on port")) << "a host's lines carry the time";
}

TEST(MatchListing, TheListPrintsOneMatchALineOrAsJson) {
  std::vector<MatchSnapshot> matches = {{1, "Pines", 2, 8, false, true}, {2, "Say \"hi\"\\", 1, 4, true, true}};
  EXPECT_EQ(FormatMatchList(matches, false), "Pines\t2/8\topen\nSay \"hi\"\\\t1/4\tprivate\n");
  nlohmann::json parsed = nlohmann::json::parse(FormatMatchList(matches, true));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1]["name"], "Say \"hi\"\\");
  EXPECT_EQ(parsed[1]["players"], 1);
  EXPECT_EQ(parsed[1]["size"], 4);
  EXPECT_EQ(parsed[1]["private"], true);
  EXPECT_EQ(FormatMatchList({}, true), "[]\n");
}

// The players of the match "Pines" as --find-matches --json lists them; -1 when it is not listed.
int ListedPlayers(const std::string& relayAddress) {
  ChildProcess lister(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--relay", relayAddress, "--find-matches",
                                    "--json"});
  if (lister.Wait(30) != 0) return -1;
  for (const std::string& line : lister.Lines()) {
    if (line.empty() || line[0] != '[') continue;
    for (const auto& match : nlohmann::json::parse(line))
      if (match["name"] == "Pines") return match["players"];
  }
  return -1;
}

TEST(Operator, TheServerReadsItsConfigAnswersStatusAndALeaversSlotIsFreeAtOnce) {
  TempDir dir;
  ChildProcess relay(MORKEL_RELAY, {"--port", "0", "--bind", "127.0.0.1", "--path-idle-timeout", "120"});
  auto relayLine = relay.WaitForLine("listening on port", 30);
  ASSERT_TRUE(relayLine);
  std::string relayAddress = "127.0.0.1:" + PortIn(*relayLine);
  {
    std::ofstream config(dir.File("server.conf"));
    config << "# the Pines match\nonline = true\nrelay = " << relayAddress
           << "\nname = \"Pines\"\nport = 0\nmax-connections = 4\nprefs = :memory:\n";
  }
  ChildProcess server(MORKEL_SERVER, {"--config", dir.File("server.conf")});
  ASSERT_TRUE(server.WaitForLine("Server listening on port", 60));
  ASSERT_TRUE(server.WaitForLine("Create match succeeded", 30)) << "the name and relay came from the file";
  int alone = -1;
  for (int i = 0; i < 20 && alone < 0; ++i) alone = ListedPlayers(relayAddress);  // until it has registered
  ASSERT_GE(alone, 0);
  EXPECT_EQ(alone, 0) << "the server's own client takes no slot";

  ChildProcess player(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--relay", relayAddress, "--join-match",
                                    "Pines", "--user", "Ann"});
  ASSERT_TRUE(server.WaitForLine("Ann joined", 60)) << "the server names who joins";
  EXPECT_EQ(ListedPlayers(relayAddress), alone + 1);
  server.Signal(SIGUSR1);
  auto status = server.WaitForLine("status: players 1/", 10);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("match Forest \"Pines\", uptime "), std::string::npos) << *status;
  EXPECT_NE(status->find(", traffic in "), std::string::npos) << *status;
  // The frames' work and each player's traffic, for capacity at a glance.
  EXPECT_NE(status->find(", frame p50 "), std::string::npos) << *status;
  EXPECT_NE(status->find(" ms, p99 "), std::string::npos) << *status;
  EXPECT_NE(status->find(", per player in "), std::string::npos) << *status;

  player.Signal(SIGTERM);
  EXPECT_EQ(player.Wait(30), 0);
  // Well before the path's idle timeout of 120 s the slot is free again.
  auto start = std::chrono::steady_clock::now();
  int players = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    players = ListedPlayers(relayAddress);
    if (players == alone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(players, alone);
  EXPECT_TRUE(server.WaitForLine("Ann left", 10));
  EXPECT_TRUE(relay.Printed("relay: a client left match"));
  // The user-ID lines are a player's machine's business; the server has no user of its own.
  EXPECT_FALSE(server.Printed("UID is")) << "no \"UID is not assigned\", \"UID is generated\" or \"UID is \"";
  EXPECT_TRUE(player.Printed("UID is not assigned"));
}

TEST(Operator, FindingMatchesWithoutARelayAnswerFails) {
  ChildProcess lister(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--relay", "127.0.0.1:1", "--find-matches"});
  EXPECT_EQ(lister.Wait(60), exit_code::kRelay);
}

}  // namespace
}  // namespace morkel::test
