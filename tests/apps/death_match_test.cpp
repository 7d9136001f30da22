// death_match_test.cpp: a death-match between the real programs on 127.0.0.1: a host of the Arena and
// two bot players who choose a team each, pick up a pistol and shoot at each other; when one falls,
// every machine's registry reads the same.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace morkel::test {
namespace {

std::string PortIn(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

// The last registry text a program logged.
std::string LastRegistry(ChildProcess& process) {
  std::string last;
  for (const std::string& line : process.Lines())
    if (size_t at = line.find("registry: "); at != std::string::npos) last = line.substr(at + 10);
  return last;
}

// A team's short fight: the team button, the pistol and rounds lying ahead of its spawn point, then
// aiming at the other team and firing, one round a press, ten presses (the pistol's spread misses some).
std::string Script(char team) {
  std::string turn = team == 'B' ? "turn 180\n" : "";
  std::string fight = "aim player\nfire 1.5\n";
  return "team " + std::string(1, team) + "\nwait 1.5\nlook -40\ninteract\ninteract\nlook 1\ninteract\nlook -2\n" +
         "interact\nlook 41\n" + turn + "wheel 1\nreload\nwait 2\n" + fight + fight + "reload\nwait 2\n" + fight +
         fight + "reload\nwait 2\n" + fight + fight + "reload\nwait 2\n" + fight + fight + "reload\nwait 2\n" + fight +
         fight + "wait 20\n";
}

TEST(DeathMatch, TwoBotsChooseTeamsAndFightAndEveryMachinesScoreboardAgrees) {
  TempDir dir;
  for (char team : {'A', 'B'}) std::ofstream(dir.File(std::string("team") + team + ".bot")) << Script(team);
  ChildProcess host(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--host", "Arena", "--port", "0", "--user",
                                  "Host", "--seconds", "90"});
  auto listening = host.WaitForLine("Server listening on port", 60);
  ASSERT_TRUE(listening);
  const std::string address = "127.0.0.1:" + PortIn(*listening);
  ChildProcess ann(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--seed", "1", "--user", "Ann", "--connect",
                                 address, "--bot", dir.File("teamA.bot"), "--seconds", "80"});
  ChildProcess ben(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--seed", "2", "--user", "Ben", "--connect",
                                 address, "--bot", dir.File("teamB.bot"), "--seconds", "80"});
  EXPECT_TRUE(ann.WaitForLine("bot: team A", 60));
  EXPECT_TRUE(ben.WaitForLine("bot: team B", 60));
  auto kill = host.WaitForLine(" was killed by ", 60);
  ASSERT_TRUE(kill) << "nobody fell";
  // The registry's change leaves with the server's next send; give it time to arrive everywhere.
  for (ChildProcess* process : {&host, &ann, &ben}) process->WaitForLine("no such line", 2);
  const std::string registry = LastRegistry(host);
  EXPECT_NE(registry.find("Team A,"), std::string::npos) << registry;
  EXPECT_NE(registry.find("Team B,"), std::string::npos) << registry;
  EXPECT_EQ(LastRegistry(ann), registry);
  EXPECT_EQ(LastRegistry(ben), registry);
  for (ChildProcess* process : {&ann, &ben, &host}) {
    process->Signal(SIGTERM);
    EXPECT_EQ(process->Wait(30), 0);
  }
}

}  // namespace
}  // namespace morkel::test
