// enet_test.cpp: a host and a client over real ENet on 127.0.0.1, the server on a port the system
// picks: joining, state, a command and an RPC, unreliable updates that are not thinned, the
// transport's byte counters, and a client's acknowledgements riding on its own packets.
#include "tests/runtime/net/net_test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace morkel::test {
namespace {

class EnetTest : public ::testing::Test {
 protected:
  Runtime& Machine(const std::string& name) {
    machines.push_back(std::make_unique<Runtime>(RuntimeOptions{
        .name = name,
        .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
        .randomSeed = 1,
        .captureLog = true,
        .echoLog = false}));
    Runtime& machine = *machines.back();
    RuntimeScope scope(machine);
    machine.LoadSceneNow("arena");
    auto& manager = machine.CreateGameObject("Network").AddComponent<TestManager>();
    manager.NetworkAddress = "127.0.0.1";
    manager.NetworkPort = 0;
    manager.ServerBindAddress = "127.0.0.1";
    manager.PlayerPrefab = machine.Templates().Get("net/Player");
    manager.SpawnPrefabs = {machine.Templates().Get("net/Token")};
    return machine;
  }
  TestManager& Manager(Runtime& machine) {
    RuntimeScope scope(machine);
    return *machine.FindObjectOfType<TestManager>();
  }
  // Steps every machine until `done` holds; real sockets need real time to pass between frames.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000) {
    for (int frame = 0; frame < maxFrames; ++frame) {
      if (done()) return true;
      for (const auto& machine : machines) machine->Step(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  std::vector<std::unique_ptr<Runtime>> machines;
};

TEST_F(EnetTest, AHostAndAClientPlayOverLoopback) {
  Runtime& host = Machine("host");
  Runtime& client = Machine("client");
  {
    RuntimeScope scope(host);
    ASSERT_TRUE(Manager(host).StartHost());
  }
  Network& server = Network::Of(host);
  ASSERT_NE(server.ServerPort(), 0);
  Manager(client).NetworkPort = server.ServerPort();
  {
    RuntimeScope scope(client);
    ASSERT_TRUE(Manager(client).StartClient());
  }
  Network& remote = Network::Of(client);
  ASSERT_TRUE(StepUntil([&] { return server.Connections().size() == 2 && server.Connections()[1]->PlayerObject(); }));
  GameObject* player = server.Connections()[1]->PlayerObject();
  uint32_t playerId = NetIdOf(player);
  ASSERT_TRUE(StepUntil([&] { return remote.FindObject(playerId) != nullptr; }));
  TestCharacter* mine = remote.FindObject(playerId)->GetComponent<TestCharacter>();
  EXPECT_TRUE(mine->IsLocalPlayer());

  {
    RuntimeScope scope(client);
    mine->CallCommand(&TestCharacter::CmdSay, std::string("over the wire"));
  }
  ASSERT_TRUE(StepUntil([&] { return mine->events.Has("RpcSay over the wire"); }));
  EXPECT_TRUE(player->GetComponent<TestCharacter>()->events.Has("CmdSay over the wire"));

  // A stream of unreliable updates on a quiet link arrives whole: the throttle does not thin it. (The
  // server sends state every frame here, so that every value is one datagram.)
  server.Settings().sendTick = 0;
  GameObject* token = nullptr;
  {
    RuntimeScope scope(host);
    token = &host.Instantiate(*host.Templates().Get("net/Token"));
    ASSERT_TRUE(server.Spawn(*token));
  }
  uint32_t tokenId = NetIdOf(token);
  ASSERT_TRUE(StepUntil([&] { return remote.FindObject(tokenId) != nullptr; }));
  TestMover* copy = remote.FindObject(tokenId)->GetComponent<TestMover>();
  for (int value = 1; value <= 100; ++value) {
    {
      RuntimeScope scope(host);
      token->GetComponent<TestMover>()->SetValue(static_cast<float>(value));
    }
    for (const auto& machine : machines) machine->Step(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(StepUntil([&] { return !copy->received.empty() && copy->received.back() == 100.0f; }));
  EXPECT_GE(copy->received.size(), 95u);

  EXPECT_TRUE(server.TransportStarted());
  EXPECT_GT(server.FullBytesSent(), server.UserBytesSent());
  EXPECT_GT(remote.UserBytesSent(), 0u);

  {
    RuntimeScope scope(client);
    Manager(client).StopClient();
  }
  EXPECT_TRUE(StepUntil([&] { return server.Connections().size() == 1; }));
  EXPECT_EQ(server.FindObject(playerId), nullptr);
}

// The server sends the client something reliable at every frame; the client sends a packet of its
// own at every tenth. Its acknowledgements wait for those (or, between them, for a send tick of real
// time), so it sends about one datagram per packet of its own, not one per frame.
TEST_F(EnetTest, AClientsAcknowledgementsRideOnItsOwnPacketsNotOneDatagramPerFrame) {
  Runtime& host = Machine("host");
  Runtime& client = Machine("client");
  {
    RuntimeScope scope(host);
    ASSERT_TRUE(Manager(host).StartHost());
  }
  Network& server = Network::Of(host);
  Manager(client).NetworkPort = server.ServerPort();
  {
    RuntimeScope scope(client);
    ASSERT_TRUE(Manager(client).StartClient());
  }
  Network& remote = Network::Of(client);
  ASSERT_TRUE(StepUntil([&] { return server.Connections().size() == 2 && server.Connections()[1]->PlayerObject(); }));
  GameObject* player = server.Connections()[1]->PlayerObject();
  const uint32_t playerId = NetIdOf(player);
  ASSERT_TRUE(StepUntil([&] { return remote.FindObject(playerId) != nullptr; }));
  TestCharacter* mine = remote.FindObject(playerId)->GetComponent<TestCharacter>();
  StepUntil([frames = 0]() mutable { return ++frames > 20; });  // the join's own traffic settles

  constexpr int kFrames = 200;
  const uint64_t before = remote.DatagramsSent();
  for (int frame = 1; frame <= kFrames; ++frame) {
    {
      RuntimeScope scope(host);
      player->GetComponent<TestCharacter>()->CallRpc(&TestDamage::RpcDied, frame, std::string("again"));
    }
    if (frame % 10 == 0) {
      RuntimeScope scope(client);
      mine->CallCommand(&TestCharacter::CmdMove, Vec3(static_cast<float>(frame), 0, 0), 0.0f);
    }
    for (const auto& machine : machines) machine->Step(0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const uint64_t datagrams = remote.DatagramsSent() - before;
  // Twenty packets of its own, and a few datagrams of acknowledgements alone where a tenth of a
  // second passed without one; acknowledging at every frame sent some two hundred.
  EXPECT_GE(datagrams, 20u);
  EXPECT_LE(datagrams, 60u);
  // Nothing else waits: every call arrived, and the server has the last move.
  ASSERT_TRUE(StepUntil([&] { return mine->events.Has("RpcDied " + std::to_string(kFrames) + " again HP 100"); }));
  const auto& lines = mine->events.lines;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("RpcDied "); }),
            kFrames);
  EXPECT_TRUE(StepUntil(
      [&] { return player->GetComponent<TestCharacter>()->Position == Vec3(static_cast<float>(kFrames), 0, 0); }));

  {
    RuntimeScope scope(client);
    Manager(client).StopClient();
  }
  EXPECT_TRUE(StepUntil([&] { return server.Connections().size() == 1; }));
}

}  // namespace
}  // namespace morkel::test
