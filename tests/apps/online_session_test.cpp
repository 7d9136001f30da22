// online_session_test.cpp: the real relay, a dedicated server announced on it and a headless game
// that lists, joins and connects through it, all on 127.0.0.1 with ports the programs choose.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace morkel::test {
namespace {

// Runs whole sessions as child processes and judges them by the lines they print and the codes
// they exit with. Listening programs get port 0, so a test waits for the line naming the chosen
// port, cuts it out with PortIn and hands it to the next process; the relay or host must therefore
// start first. Two sessions go through the relay with a match password, and two connect straight
// to a host's address.
constexpr const char* kPassword = "pine-needle-7731";

// The port has to be the last word: "listening on port 40123" gives "40123". A line without a
// space comes back whole, because npos + 1 wraps to 0.
std::string PortIn(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

TEST(OnlineSession, AGameListsJoinsAndConnectsThroughTheRelayAndNoLogShowsThePassword) {
  TempDir dir;
  ChildProcess relay(MORKEL_RELAY, {"--port", "0", "--bind", "127.0.0.1"});
  auto relayLine = relay.WaitForLine("listening on port", 30);
  ASSERT_TRUE(relayLine);
  std::string relayAddress = "127.0.0.1:" + PortIn(*relayLine);

  {
    // The block closes the stream, so the password is written out before the server starts and
    // looks for the file.
    std::ofstream file(dir.File("password"));
    file << kPassword << "\n";
  }
  ChildProcess server(MORKEL_SERVER, {"--online", "--relay", relayAddress, "--name", "Woods", "--port", "0",
                                      "--password-file", dir.File("password"), "--log", dir.File("server.log"),
                                      "--prefs", ":memory:"});
  ASSERT_TRUE(server.WaitForLine("Create match succeeded", 60));
  ASSERT_TRUE(server.WaitForLine("Server listening on port", 60));

  ChildProcess lister(MORKEL_GAME, {"--headless", "--realtime", "--prefs", dir.File("lister.sqlite3"), "--relay",
                                    relayAddress, "--find-matches"});
  // The lister must be finished before the player starts, or the listing could already count Ann
  // instead of 0/8.
  EXPECT_EQ(lister.Wait(60), 0);
  EXPECT_TRUE(lister.Printed("Game Woods 0/8 (Private)True")) << "the server's own client takes no slot";

  ChildProcess player(MORKEL_GAME, {"--headless", "--realtime", "--prefs", dir.File("player.sqlite3"), "--relay",
                                    relayAddress, "--join-match", "Woods", "--user", "Ann"},
                      {std::string("MORKEL_MATCH_PASSWORD=") + kPassword});
  EXPECT_TRUE(player.WaitForLine("Connecting success True", 60));
  EXPECT_TRUE(player.WaitForLine("Connected!", 60));
  EXPECT_TRUE(server.WaitForLine("Server is Initialized!", 60)) << "the server's own client";
  // The player's client readies once it has loaded the level; the server then greets it too.
  auto greetings = [&] {
    // Starts from 0 on each call, because Lines() is gone through from its beginning again; a
    // matching line adds 1.
    size_t count = 0;
    for (const auto& line : server.Lines()) count += line.find("Server is Initialized!") != std::string::npos;
    return count;
  };
  // The text waited for is not expected, so each call is a pause of 0.05 seconds; 600 of them give
  // the second greeting about 30 seconds.
  for (int i = 0; i < 600 && greetings() < 2; ++i) server.WaitForLine("no such line", 0.05);
  EXPECT_GE(greetings(), 2u);
  EXPECT_TRUE(server.WaitForLine("Spawn player", 30)) << "the player's character is made about a second later";

  // Stopping goes from the player back to the relay, so no program loses the one it depends on
  // while still running; a LAN player that loses its host exits with 5, not 0.
  player.Signal(SIGTERM);
  EXPECT_EQ(player.Wait(30), 0);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(30), 0);
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(30), 0);

  std::ifstream log(dir.File("server.log"));
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // A missing or empty log would pass the password search below without proving anything.
  EXPECT_FALSE(text.empty());
  for (ChildProcess* process : {&relay, &server, &lister, &player})
    for (const auto& line : process->Lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  EXPECT_EQ(text.find(kPassword), std::string::npos);
}

TEST(OnlineSession, AWrongPasswordFailsToJoin) {
  TempDir dir;
  ChildProcess relay(MORKEL_RELAY, {"--port", "0", "--bind", "127.0.0.1"});
  auto relayLine = relay.WaitForLine("listening on port", 30);
  ASSERT_TRUE(relayLine);
  std::string relayAddress = "127.0.0.1:" + PortIn(*relayLine);
  ChildProcess server(MORKEL_SERVER,
                      {"--online", "--relay", relayAddress, "--name", "Locked", "--port", "0", "--prefs", ":memory:"},
                      {"MORKEL_MATCH_PASSWORD=right"});
  ASSERT_TRUE(server.WaitForLine("Server listening on port", 60));
  ChildProcess player(MORKEL_GAME, {"--headless", "--realtime", "--prefs", ":memory:", "--relay", relayAddress,
                                    "--join-match", "Locked", "--seconds", "3"},
                      {"MORKEL_MATCH_PASSWORD=wrong"});
  EXPECT_TRUE(player.WaitForLine("Connecting success False wrong password", 60));
  // Code 4 marks a refused join, as against 5 for a lost host and 0 for a normal stop.
  EXPECT_EQ(player.Wait(60), 4) << "a refused join ends the run with its own code";
  EXPECT_TRUE(player.Printed("error: Connecting failed: wrong password"));
  EXPECT_FALSE(player.Printed("Connected!"));
  EXPECT_TRUE(relay.WaitForLine("refused a join of match", 10)) << "the relay says why, too";
  EXPECT_TRUE(relay.Printed("wrong password"));
}

TEST(LanSession, APlayerJoiningAHostByAddressGetsACharacterBesideTheHostsOwn) {
  TempDir dir;
  ChildProcess host(MORKEL_GAME, {"--headless", "--realtime", "--prefs", dir.File("host.sqlite3"), "--host", "Forest",
                                  "--port", "0", "--user", "Host"});
  auto listening = host.WaitForLine("Server listening on port", 60);
  ASSERT_TRUE(listening);
  ASSERT_TRUE(host.WaitForLine("Spawn player", 30)) << "the host's own character";
  ChildProcess player(MORKEL_GAME, {"--headless", "--realtime", "--prefs", dir.File("player.sqlite3"), "--connect",
                                    "127.0.0.1:" + PortIn(*listening), "--user", "Ann"});
  size_t spawned = 0;
  for (int i = 0; i < 600 && spawned < 2; ++i) {
    host.WaitForLine("no such line", 0.05);
    // Lines() holds the earlier lines too, so the count starts over; adding up across passes would
    // reach 2 from the host's own character alone.
    spawned = 0;
    for (const auto& line : host.Lines()) spawned += line.find("Spawn player") != std::string::npos;
  }
  EXPECT_EQ(spawned, 2u);
  player.Signal(SIGTERM);
  EXPECT_EQ(player.Wait(30), 0);
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(30), 0);
}

}  // namespace
}  // namespace morkel::test

namespace morkel::test {
namespace {

TEST(LanSession, APlayerWhoseHostGoesAwayEndsItsRunSayingSo) {
  ChildProcess host(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--host", "Forest", "--port", "0"});
  auto listening = host.WaitForLine("Server listening on port", 60);
  ASSERT_TRUE(listening);
  ChildProcess player(MORKEL_GAME, {"--headless", "--prefs", ":memory:", "--connect",
                                    "127.0.0.1:" + PortIn(*listening), "--user", "Ann"});
  // The host may stop only once the player is in, otherwise the player's failure could be one of
  // connecting rather than of losing its host.
  ASSERT_TRUE(host.WaitForLine("Ann joined", 60));
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(30), 0);
  EXPECT_EQ(player.Wait(60), 5) << "no run goes on without its host";
  EXPECT_TRUE(player.Printed("error: lost the connection to the host at 127.0.0.1:"));
  EXPECT_FALSE(player.Printed("called on server"));
}

}  // namespace
}  // namespace morkel::test
