// calls_test.cpp: commands, RPCs and target RPCs between a host and clients: authority, where bodies
// run, the four log lines, ordering against state and under loss, and messages for objects that are
// gone or not there yet.
#include "tests/runtime/net/net_session.h"

namespace morkel::test {
namespace {

constexpr uint8_t kCommandKind = 9;
// Used to send an RPC in the wrong direction, from a peer to the server.
constexpr uint8_t kRpcKind = 10;

// The pointers stay null and the ids 0 until SetUpThree runs. Tests that build their own machines
// skip it and must not touch these fields.
class CallsTest : public NetSession {
 protected:
  // A host with two clients and their players.
  void SetUpThree() {
    host = &StartHost();
    first = &Join(*host, "client1");
    second = &Join(*host, "client2");
    // Each machine holds its own copy of a player, so the tests keep net ids, which mean the same
    // object everywhere, and look up the copy they need.
    firstPlayerId = PlayerOf(*host, *first)->GetComponent<NetworkIdentity>()->NetId();
    secondPlayerId = PlayerOf(*host, *second)->GetComponent<NetworkIdentity>()->NetId();
  }
  // The lookup result is dereferenced unchecked, so the object must still exist on the host.
  TestCharacter& ServerCopy(uint32_t id) { return *CopyOf<TestCharacter>(*host, id); }

  Runtime* host = nullptr;
  Runtime* first = nullptr;
  Runtime* second = nullptr;
  uint32_t firstPlayerId = 0;
  uint32_t secondPlayerId = 0;
};

TEST_F(CallsTest, ACommandFromTheOwnerRunsOnTheServerWithItsConnection) {
  SetUpThree();
  TestCharacter* mine = CopyOf<TestCharacter>(*first, firstPlayerId);
  On(*first, [&] { mine->CallCommand(&TestDamage::CmdHit, 7); });
  EXPECT_EQ(mine->HP, 100);  // a pure client only sends
  Step(2);
  // The id comes from the host's side of the link, since the command body records the connection
  // as the server sees it.
  int firstConnection = ConnectionOf(*host, *first)->ConnectionId();
  EXPECT_TRUE(ServerCopy(firstPlayerId).events.Has("CmdHit 7 from " + std::to_string(firstConnection)));
  EXPECT_EQ(ServerCopy(firstPlayerId).HP, 93);
  // The command has already run; the extra steps give the changed HP time to travel back to both
  // clients as state.
  Step(6);
  EXPECT_EQ(mine->HP, 93);
  EXPECT_EQ(CopyOf<TestCharacter>(*second, firstPlayerId)->HP, 93);
}

TEST_F(CallsTest, AClientDoesNotSendACommandForAnObjectItDoesNotOwn) {
  SetUpThree();
  TestCharacter* theirs = CopyOf<TestCharacter>(*second, firstPlayerId);
  On(*second, [&] { theirs->CallCommand(&TestDamage::CmdHit, 7); });
  EXPECT_TRUE(second->GetLog().Contains("Command CmdHit was not sent: this client does not own 'Player"));
  Step(2);
  EXPECT_EQ(ServerCopy(firstPlayerId).HP, 100);
  // No counter exists for CmdHit, so the call stopped on this client. Unchanged HP alone could
  // also mean that the server refused it.
  EXPECT_EQ(Net(*second).SentCounter("CmdHit"), nullptr);
}

TEST_F(CallsTest, TheServerRunsACommandOnlyFromTheOwningConnection) {
  SetUpThree();
  // A real client would refuse to send this, as the test above shows, so a raw peer is needed to
  // reach the server's own ownership check.
  RawPeer raw(network_);
  raw.ConnectTo(Net(*host).ServerPort());
  Step();
  raw.Pump(host->GetClock().time);
  ASSERT_TRUE(raw.connected);
  raw.Send({CallMessage(kCommandKind, firstPlayerId, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(50); })});
  Step();
  EXPECT_EQ(ServerCopy(firstPlayerId).HP, 100);
  EXPECT_TRUE(host->GetLog().Contains("Command CmdHit on 'Player"));
  EXPECT_TRUE(host->GetLog().Contains("the connection does not own the object"));
  // A command for somebody else's object counts as malformed, just like an unreadable one.
  EXPECT_EQ(Net(*host).Connections().back()->Stats().malformed, 1u);
}

TEST_F(CallsTest, OnAHostACommandRunsAtOnceWhoeverOwnsTheObject) {
  SetUpThree();
  TestCharacter& theirs = ServerCopy(firstPlayerId);
  On(*host, [&] { theirs.CallCommand(&TestDamage::CmdHit, 10); });
  // The body is told the owner's connection although the host made the call. No Step comes between
  // the call and the checks, which proves that it ran at once.
  int owner = ConnectionOf(*host, *first)->ConnectionId();
  EXPECT_TRUE(theirs.events.Has("CmdHit 10 from " + std::to_string(owner)));
  EXPECT_EQ(theirs.HP, 90);
  // The host's own player: the command runs at once, sent by the host's own connection.
  TestCharacter& own = *PlayerOf(*host, *host)->GetComponent<TestCharacter>();
  On(*host, [&] { own.CallCommand(&TestDamage::CmdHit, 1); });
  EXPECT_TRUE(own.events.Has("CmdHit 1 from 0"));
}

TEST_F(CallsTest, ADedicatedHostRunsACommandItIssues) {
  Runtime& server = StartHost("server", true);
  GameObject& crate = SpawnOn(server, "net/Crate");
  TestDamage& damage = *crate.GetComponent<TestDamage>();
  On(server, [&] { damage.CallCommand(&TestDamage::CmdHit, 30); });
  // The crate was spawned without an owner, and the body then sees connection 0, as it does for
  // the host's own player.
  EXPECT_TRUE(damage.events.Has("CmdHit 30 from 0"));
  EXPECT_EQ(damage.HP, 70);
  EXPECT_FALSE(server.GetLog().Contains("called on server."));
}

TEST_F(CallsTest, TheFourLogLinesOfMisplacedCalls) {
  // Neither a server nor a client runs: nothing is sent.
  {
    // This runtime never starts a server or a client, so both calls can only log.
    Runtime alone({.name = "alone", .captureLog = true, .echoLog = false});
    RuntimeScope scope(alone);
    auto& damage = alone.CreateGameObject("Crate").AddComponent<TestDamage>();
    damage.CallCommand(&TestDamage::CmdHit, 1);
    EXPECT_TRUE(alone.GetLog().Contains("Command function CmdHit called on server."));
    damage.CallRpc(&TestDamage::RpcDied, 1, std::string("x"));
    EXPECT_TRUE(alone.GetLog().Contains("RPC Function RpcDied called on client."));
    // Neither call ran its body locally as a fallback.
    EXPECT_TRUE(damage.events.lines.empty());
  }
  SetUpThree();
  // An RPC sent from a client.
  On(*first, [&] {
    CopyOf<TestCharacter>(*first, firstPlayerId)->CallRpc(&TestDamage::RpcDied, 1, std::string("x"));
  });
  EXPECT_TRUE(first->GetLog().Contains("RPC Function RpcDied called on client."));
  // An RPC arriving where no client runs (at the server's side of a connection).
  RawPeer rawClient(network_);
  rawClient.ConnectTo(Net(*host).ServerPort());
  Step();
  rawClient.Pump(host->GetClock().time);
  rawClient.Send({CallMessage(kRpcKind, firstPlayerId, 0, "RpcDied",
                              [](NetWriter& w) { w.WriteInt(1), w.WriteString("x"); })});
  Step();
  EXPECT_TRUE(host->GetLog().Contains("RPC RpcDied called on server."));
  // This is the line the body would have recorded, so its absence shows that the RPC was refused
  // before running.
  EXPECT_FALSE(ServerCopy(firstPlayerId).events.Has("RpcDied 1 x HP 100"));

  // A command arriving where no server runs: a hand-made server sends one to a real client.
  RawPeer rawServer(network_);
  // Listen returns the port it got, and the victim's manager is pointed at it before StartClient.
  uint16_t port = rawServer.Listen();
  Runtime& victim = Machine("victim");
  Manager(victim).NetworkPort = port;
  On(victim, [&] { ASSERT_TRUE(Manager(victim).StartClient()); });
  Step();
  rawServer.Pump(victim.GetClock().time);
  NetWriter sceneChange;
  sceneChange.WritePacked(1);
  sceneChange.WriteString("");
  NetWriter spawn;
  // The spawn message is built by hand, so its fields must keep the order the client reads them
  // in: net id, flags, prefab name, position, rotation, and at the end the component state.
  spawn.WritePacked(5);
  spawn.WritePacked(9);  // net id
  spawn.WritePacked(0);  // flags
  spawn.WriteString("net/Crate");
  spawn.WriteVec3({0, 0, 0});
  spawn.WriteQuat(Quat(1, 0, 0, 0));
  spawn.WritePacked(1);
  // A throwaway runtime supplies a fresh TestDamage whose full state is written by the real
  // serializer, so the test need not repeat that format.
  Runtime scratch({.name = "scratch", .echoLog = false});
  NetWriter state;
  {
    RuntimeScope scope(scratch);
    WriteFullState(scratch.CreateGameObject("c").AddComponent<TestDamage>(), state);
  }
  // The state's byte size goes before its bytes, so it is serialized into a separate writer first.
  spawn.WritePacked(static_cast<uint32_t>(state.Size()));
  spawn.WriteRaw(state.View());
  // Order matters: the spawn creates object 9 before the command names it. Otherwise the command
  // would fail for want of an object instead of for running on a client.
  rawServer.Send({sceneChange.Bytes(), spawn.Bytes(),
                  CallMessage(kCommandKind, 9, 0, "CmdHit", [](NetWriter& w) { w.WriteInt(3); })});
  Step();
  EXPECT_TRUE(victim.GetLog().Contains("Command CmdHit called on client."));
  // Proves that the hand-written spawn was accepted, and guards the dereference below.
  ASSERT_NE(CopyOf<TestDamage>(victim, 9), nullptr);
  // The 3 points of damage were not applied.
  EXPECT_EQ(CopyOf<TestDamage>(victim, 9)->HP, 100);
}

TEST_F(CallsTest, AnRpcArrivesAfterTheStateItDependsOn) {
  SetUpThree();
  GameObject& crate = SpawnOn(*host, "net/Crate");
  uint32_t id = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  TestDamage& damage = *crate.GetComponent<TestDamage>();
  // The update would wait for its interval; the RPC takes it along first.
  On(*host, [&] {
    // The state must change before the RPC is called, because the call takes along only what is
    // pending at that moment.
    damage.SetHP(0);
    damage.CallRpc(&TestDamage::RpcDied, 3, std::string("fell"));
  });
  Step();
  for (Runtime* client : {first, second}) {
    // The recorded line ends with the HP seen while the body ran. HP 0 means the state was applied
    // first; had the RPC overtaken it, the line would say HP 100.
    EXPECT_EQ(CopyOf<TestDamage>(*client, id)->events.lines.back(), "RpcDied 3 fell HP 0");
  }
  // The host's own client runs it at once, after the server's change.
  EXPECT_EQ(damage.events.lines.back(), "RpcDied 3 fell HP 0");
}

TEST_F(CallsTest, PendingStateTravelsOnTheRpcsChannelSoItCannotBeOvertaken) {
  SetUpThree();
  GameObject& token = SpawnOn(*host, "net/Token");
  uint32_t id = token.GetComponent<NetworkIdentity>()->NetId();
  Step();
  // The mover's state normally goes on the unreliable channel, which is slow here; the RPC's
  // reliable channel is fast.
  network_.SetConditions(1, {.delay = 0.2});
  TestMover& mover = *token.GetComponent<TestMover>();
  On(*host, [&] {
    mover.SetValue(5);
    mover.CallRpc(&TestMover::RpcPing, 1);
  });
  Step();
  TestMover* copy = CopyOf<TestMover>(*first, id);
  ASSERT_EQ(copy->pings, (std::vector<int32_t>{1}));
  // The value 5 is there after the same single Step as the ping, so it did not wait out the slow
  // channel.
  EXPECT_EQ(copy->received, (std::vector<float>{5}));
}

TEST_F(CallsTest, ATargetRpcReachesTheOwnerOnly) {
  SetUpThree();
  On(*host, [&] { ServerCopy(firstPlayerId).CallTargetRpc(&TestDamage::TargetToast, std::string("hi")); });
  Step();
  EXPECT_TRUE(CopyOf<TestCharacter>(*first, firstPlayerId)->events.Has("TargetToast hi"));
  EXPECT_FALSE(CopyOf<TestCharacter>(*second, firstPlayerId)->events.Has("TargetToast hi"));
  // The host issued the call but does not own this object, so the body does not run there.
  EXPECT_FALSE(ServerCopy(firstPlayerId).events.Has("TargetToast hi"));
  // The host's own object: at once.
  TestCharacter& own = *PlayerOf(*host, *host)->GetComponent<TestCharacter>();
  On(*host, [&] { own.CallTargetRpc(&TestDamage::TargetToast, std::string("me")); });
  EXPECT_TRUE(own.events.Has("TargetToast me"));
  // No owner: nothing is sent.
  GameObject& crate = SpawnOn(*host, "net/Crate");
  // A crate spawned without an owner has no connection to send to, so the call ends in a log line.
  On(*host, [&] { crate.GetComponent<TestDamage>()->CallTargetRpc(&TestDamage::TargetToast, std::string("x")); });
  EXPECT_TRUE(host->GetLog().Contains("TargetRPC TargetToast was not sent"));
}

TEST_F(CallsTest, TheHostsOwnClientSkipsAnRpcWhoseWorkTheServerAlreadyDid) {
  SetUpThree();
  TestCharacter* mine = CopyOf<TestCharacter>(*first, firstPlayerId);
  On(*first, [&] { mine->CallCommand(&TestCharacter::CmdShoot, Vec3(0, 1, 0), Vec3(0, 0, 1), 30.0f, uint8_t{9}); });
  Step(2);
  EXPECT_TRUE(ServerCopy(firstPlayerId).events.Has("CmdShoot 30 9"));
  // The server did the work of the shot in CmdShoot, so running RpcShot on the host's copy would
  // repeat it. The shooter and the other client do receive it.
  EXPECT_FALSE(ServerCopy(firstPlayerId).events.Has("RpcShot 9"));
  EXPECT_TRUE(mine->events.Has("RpcShot 9"));
  EXPECT_TRUE(CopyOf<TestCharacter>(*second, firstPlayerId)->events.Has("RpcShot 9"));
}

TEST_F(CallsTest, RpcsKeepTheirOrderUnderLossWhileStaleUnreliableStateIsDropped) {
  SetUpThree();
  GameObject& token = SpawnOn(*host, "net/Token");
  uint32_t id = token.GetComponent<NetworkIdentity>()->NetId();
  Step();
  // Channel 0 carries the RPCs and must recover from loss and reordering. Channel 1 also
  // duplicates packets, so the receiver has to discard repeats as well as late values.
  network_.SetConditions(0, {.loss = 0.2, .delay = 0.01, .jitter = 0.04, .reorder = 0.2});
  network_.SetConditions(1, {.loss = 0.2, .delay = 0.01, .jitter = 0.06, .duplicate = 0.2, .reorder = 0.3});
  TestMover& mover = *token.GetComponent<TestMover>();
  for (int frame = 1; frame <= 60; ++frame) {
    On(*host, [&] {
      // The RPC goes first in the frame, so nothing is pending for it to take along and the value
      // set after it keeps to the unreliable channel.
      if (frame % 2 == 0) mover.CallRpc(&TestMover::RpcPing, frame);
      mover.SetValue(static_cast<float>(frame));
    });
    Step();
  }
  // The network is made clean again and given 100 steps, so that outstanding resends finish before
  // the lists are compared.
  network_.SetConditions(0, {});
  network_.SetConditions(1, {});
  Step(100);
  for (Runtime* client : {first, second}) {
    TestMover* copy = CopyOf<TestMover>(*client, id);
    std::vector<int32_t> expected;
    // RPCs went out on even frames only, so thirty pings are expected: 2, 4, up to 60, with none
    // lost, repeated or swapped.
    for (int frame = 2; frame <= 60; frame += 2) expected.push_back(frame);
    EXPECT_EQ(copy->pings, expected);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(copy->received.empty());
    // State may skip values but never repeat or go back: 1, 2, 4 passes, while 1, 4, 2 and 1, 1
    // fail.
    for (size_t i = 1; i < copy->received.size(); ++i) EXPECT_GT(copy->received[i], copy->received[i - 1]);
  }
}

TEST_F(CallsTest, MessagesQueuedForAnObjectLeaveEvenIfItIsDestroyedThatFrame) {
  SetUpThree();
  GameObject& crate = SpawnOn(*host, "net/Crate");
  uint32_t id = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  On(*host, [&] {
    crate.GetComponent<TestDamage>()->SetHP(20);
    crate.GetComponent<TestDamage>()->CallRpc(&TestDamage::RpcDied, 4, std::string("gone"));
    // Destroyed in the same frame, before any Step could send what the two calls above queued.
    Net(*host).Destroy(crate);
  });
  Step();
  for (Runtime* client : {first, second}) {
    // The events are looked for in the client's log because the copy that recorded them is gone by
    // now. HP 20 shows that the last state came through before the RPC.
    EXPECT_TRUE(client->GetLog().Contains("event: RpcDied 4 gone HP 20"));
    EXPECT_TRUE(client->GetLog().Contains("event: OnNetworkDestroy"));
    EXPECT_EQ(Copy(*client, id), nullptr);
    EXPECT_EQ(client->GetLog().Count("Dropped"), 0u);
  }
  EXPECT_EQ(Copy(*host, id), nullptr);
}

TEST_F(CallsTest, LaterMessagesForACopyAClientDestroyedItselfAreIgnoredQuietly) {
  SetUpThree();
  GameObject& crate = SpawnOn(*host, "net/Crate");
  uint32_t id = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  // Only the client's copy goes; the host still has the crate and keeps sending for it.
  On(*first, [&] { first->Destroy(Copy(*first, id)); });
  Step();
  EXPECT_EQ(Copy(*first, id), nullptr);
  // State, an RPC and a destroy all reach a client that no longer has the object, so each of those
  // kinds must be tolerated.
  On(*host, [&] {
    crate.GetComponent<TestDamage>()->SetHP(1);
    crate.GetComponent<TestDamage>()->CallRpc(&TestDamage::RpcDied, 1, std::string("x"));
    Net(*host).Destroy(crate);
  });
  Step(3);
  EXPECT_EQ(first->GetLog().Count("Dropped"), 0u);
  // The messages are not counted as malformed either, so a client that destroys a copy does not
  // build up bad marks against the server.
  EXPECT_EQ(Net(*first).ConnectionToServer()->Stats().malformed, 0u);
  // The second client kept its copy and took the destroy as usual.
  EXPECT_TRUE(CopyOf<TestDamage>(*second, id) == nullptr);
}

TEST_F(CallsTest, AnRpcForAnObjectNotYetSpawnedOnAClientIsDroppedQuietly) {
  SetUpThree();
  // The spawn waits on the reliable channel while the RPC takes the fast large-message channel.
  network_.SetConditions(0, {.delay = 0.1});
  GameObject& other = SpawnOn(*host, "net/Player");
  uint32_t id = other.GetComponent<NetworkIdentity>()->NetId();
  // No Step separates the spawn from this call, so both leave together and the delay on channel 0
  // lets the RPC arrive first.
  On(*host, [&] { other.GetComponent<TestCharacter>()->CallRpc(&TestCharacter::RpcSay, std::string("early")); });
  Step(10);
  TestCharacter* copy = CopyOf<TestCharacter>(*first, id);
  // The spawn did arrive in the end, so the check below concerns a live copy.
  ASSERT_NE(copy, nullptr);
  // The early RPC was discarded and not held back to run once the object appeared.
  EXPECT_FALSE(copy->events.Has("RpcSay early"));
  EXPECT_EQ(first->GetLog().Count("Dropped"), 0u);
}

}  // namespace
}  // namespace morkel::test
