// enet_test.cpp: a host and a client over real ENet on 127.0.0.1, the server on a port the system
// picks: joining, state, a command and an RPC, unreliable updates that are not thinned, and the
// transport's byte counters.
#include "tests/runtime/net/net_test_classes.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace morkel::test
