// session_test.cpp: a host and clients over the in-memory network: spawning and late joining with
// full state, state updates and their hooks, owner-only variables, object references, placed scene
// objects, player objects, disconnection and the session manager's scene flow.
#include "tests/runtime/net/net_session.h"

namespace morkel::test {
namespace {

using SessionTest = NetSession;

// The crate's HP and position are set as it spawns, so they travel in its full state. A late
// joiner has to take the same path with the newer value, while the early copy follows the change
// through an update and its hook.
TEST_F(SessionTest, ALateJoinerGetsEveryObjectWithItsCurrentStateAndNoHooks) {
  Runtime& host = StartHost();
  Runtime& first = Join(host, "client1");
  // Values set in this callback are part of the spawned state: the first client's only event is
  // its start with HP already at 50, not a start at 100 followed by a hook.
  GameObject& crate = SpawnOn(host, "net/Crate", [](GameObject& object) {
    object.GetComponent<TestDamage>()->SetHP(50);
    object.GetTransform().SetPosition({4, 5, 6});
  });
  uint32_t crateId = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  TestDamage* early = CopyOf<TestDamage>(first, crateId);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->HP, 50);
  EXPECT_EQ(early->GetTransform().Position(), Vec3(4, 5, 6));
  // Comparing the whole list, rather than looking for one entry, also proves that no OnHPChanged
  // line was recorded.
  EXPECT_EQ(early->events.lines, (std::vector<std::string>{"OnStartClient HP 50"}));

  On(host, [&] { crate.GetComponent<TestDamage>()->SetHP(40); });
  Step();
  Runtime& late = Join(host, "client2");
  TestDamage* lateCopy = CopyOf<TestDamage>(late, crateId);
  ASSERT_NE(lateCopy, nullptr);
  EXPECT_EQ(lateCopy->HP, 40);
  EXPECT_EQ(lateCopy->events.lines, (std::vector<std::string>{"OnStartClient HP 40"}));
  // The same change reaches the two copies by different routes: the early one records the hook
  // going from 50 to 40, and the late one starts at 40.
  EXPECT_EQ(early->events.lines, (std::vector<std::string>{"OnStartClient HP 50", "OnHPChanged 50 -> 40"}));

  // Every player object reaches every machine; each machine's own is its local player.
  for (Runtime* owner : {&host, &first, &late}) {
    GameObject* player = PlayerOf(host, *owner);
    ASSERT_NE(player, nullptr);
    uint32_t playerId = player->GetComponent<NetworkIdentity>()->NetId();
    // Three owners on three machines give nine copies. On the diagonal, where the machine is the
    // owner, the copy is the local player and has authority; the other six are neither.
    for (Runtime* machine : {&host, &first, &late}) {
      TestCharacter* copy = CopyOf<TestCharacter>(*machine, playerId);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->IsLocalPlayer(), machine == owner);
      EXPECT_EQ(copy->HasAuthority(), machine == owner);
      EXPECT_EQ(copy->events.Count("OnStartClient HP 100"), 1u);
      EXPECT_EQ(copy->events.Has("OnStartLocalPlayer"), machine == owner);
      // Being the server depends on the machine, not on who owns the object, so a client's own
      // player is still not a server object there.
      EXPECT_EQ(copy->IsServer(), machine == &host);
      EXPECT_TRUE(copy->IsClient());
    }
  }
  // Connection 0 is the host's own, and it goes through the ready callback once like a remote one.
  EXPECT_EQ(Manager(host).events.Count("OnServerReady 0"), 1u);
}

// Puts the client's copy at the value the server is about to send, so that a hook that compared
// old and new values before running would stay silent and fail the test.
TEST_F(SessionTest, AClientHookRunsForEveryUpdateEvenWhenItEqualsTheLocalCopy) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  GameObject& crate = SpawnOn(host, "net/Crate");
  uint32_t id = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  TestDamage* copy = CopyOf<TestDamage>(client, id);
  ASSERT_NE(copy, nullptr);
  // On a client the setter changes only the local copy.
  On(client, [&] { copy->SetHP(70); });
  EXPECT_EQ(copy->HP, 70);
  // The one line is OnStartClient, so setting HP locally ran no hook on the client.
  EXPECT_TRUE(copy->events.lines.size() == 1);
  On(host, [&] { crate.GetComponent<TestDamage>()->SetHP(70); });
  Step();
  // The old value in this line is the client's own 70, not the 100 it was spawned with, which
  // shows that the hook compares against the local copy.
  EXPECT_EQ(copy->events.lines.back(), "OnHPChanged 70 -> 70");
  // Only the bits that changed travel, and other variables keep their hookless store.
  On(host, [&] { crate.GetComponent<TestDamage>()->SetUserName("Bo"); });
  // Six frames of 0.02 s make 0.12 s, longer than the 0.1 s send interval, so the name has left by
  // then even if an update went out just before.
  Step(6);
  EXPECT_EQ(copy->UserName, "Bo");
  // The name update must not carry HP: if it did, the hook would run again and this count would be
  // 2.
  EXPECT_EQ(copy->events.Count("OnHPChanged 70 -> 70"), 1u);
}

// OnHPChanged stores its value through SetHP again, so the setter is entered a second time from
// inside its own hook. The hook must not run for that inner call, or it would recurse.
TEST_F(SessionTest, OnAServerTheHookRunsInsideTheSetterOnce) {
  Runtime& host = StartHost();
  GameObject& crate = SpawnOn(host, "net/Crate");
  TestDamage& damage = *crate.GetComponent<TestDamage>();
  On(host, [&] { damage.SetHP(80); });
  EXPECT_EQ(damage.HP, 80);
  EXPECT_EQ(damage.events.Count("OnHPChanged 100 -> 80"), 1u);
  // Setting the value HP already has is no change on the server, so the hook count stays at 1. A
  // client's hook, by contrast, runs for each update received.
  On(host, [&] { damage.SetHP(80); });
  EXPECT_EQ(damage.events.Count("OnHPChanged 100 -> 80"), 1u);
  // No frame runs after the setters, so the mask still holds what waits to be sent: bit 0, which
  // is HP, and nothing else.
  EXPECT_EQ(damage.DirtyMask(), 0x1u);
}

// HP changes in each of the ten frames and Team in just one of them. The number of messages shows
// the throttling, and the final values show that nothing set between two sends was lost.
TEST_F(SessionTest, UpdatesLeaveAtMostEveryIntervalAndAccumulateTheirBits) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  GameObject& crate = SpawnOn(host, "net/Crate");
  uint32_t id = crate.GetComponent<NetworkIdentity>()->NetId();
  Step();
  TestDamage& damage = *crate.GetComponent<TestDamage>();
  const MessageCounter* before = Net(host).SentCounter("State TestDamage");
  // The counter may not exist before the first message of its name, and that case counts as zero.
  // Taking the difference later leaves out any traffic from before the loop.
  uint64_t sentBefore = before ? before->count : 0;
  for (int frame = 0; frame < 10; ++frame) {
    On(host, [&] {
      damage.SetHP(damage.HP - 1);
      // Team is set once, between sends, so its bit has to stay in the mask until the next update
      // leaves.
      if (frame == 3) damage.SetTeam(4);
    });
    Step();
  }
  // Ten frames of 0.02 s with an interval of 0.1 s: two or three updates per client, not ten.
  uint64_t sent = Net(host).SentCounter("State TestDamage")->count - sentBefore;
  EXPECT_GE(sent, 2u);
  EXPECT_LE(sent, 3u);
  // Waits out one more interval, 0.12 s against 0.1 s, so that the changes made after the last
  // send arrive as well.
  Step(6);
  TestDamage* copy = CopyOf<TestDamage>(client, id);
  // Ten steps of one down from 100.
  EXPECT_EQ(copy->HP, 90);
  EXPECT_EQ(copy->Team, 4);
}

// Follows one owner-only variable through each way it can travel: an update, a change on its own,
// a late joiner's full state and a change of owner. UserName is set beside it as the control that
// everyone receives.
TEST_F(SessionTest, OwnerOnlyVariablesReachOthersAsTheirEmptyValue) {
  Runtime& host = StartHost();
  Runtime& owner = Join(host, "owner");
  Runtime& other = Join(host, "other");
  GameObject* player = PlayerOf(host, owner);
  ASSERT_NE(player, nullptr);
  uint32_t id = player->GetComponent<NetworkIdentity>()->NetId();
  On(host, [&] {
    player->GetComponent<TestCharacter>()->SetSecret("pw");
    player->GetComponent<TestCharacter>()->SetUserName("Al");
  });
  Step(6);
  EXPECT_EQ(CopyOf<TestCharacter>(owner, id)->Secret, "pw");
  EXPECT_EQ(CopyOf<TestCharacter>(other, id)->Secret, "");
  // Both variables were set together, so this shows that the other client did get an update for
  // the object and that only the owner-only part was held back.
  EXPECT_EQ(CopyOf<TestCharacter>(other, id)->UserName, "Al");
  // A change of an owner-only variable alone is not sent to the others at all.
  auto updates = [&](Runtime& machine) {
    const MessageCounter* counter = Net(machine).ReceivedCounter("State TestCharacter");
    return counter ? counter->count : 0;
  };
  // Both counts are taken once the earlier changes have gone out, so any difference from here on
  // comes from the second Secret alone.
  const uint64_t ownerBefore = updates(owner), otherBefore = updates(other);
  On(host, [&] { player->GetComponent<TestCharacter>()->SetSecret("pw2"); });
  Step(6);
  EXPECT_EQ(CopyOf<TestCharacter>(owner, id)->Secret, "pw2");
  // Exactly one more update for the owner, and none for the other client: a mask with nothing left
  // for a receiver must not produce a message.
  EXPECT_EQ(updates(owner), ownerBefore + 1);
  EXPECT_EQ(updates(other), otherBefore);
  EXPECT_EQ(CopyOf<TestCharacter>(other, id)->Secret, "");
  Runtime& late = Join(host, "late");
  EXPECT_EQ(CopyOf<TestCharacter>(late, id)->Secret, "");

  // Giving the object to another connection sends the owner-only variables again to both.
  On(host, [&] { Net(host).SetOwner(*player, ConnectionOf(host, other)); });
  Step(2);
  EXPECT_EQ(CopyOf<TestCharacter>(owner, id)->Secret, "");
  EXPECT_EQ(CopyOf<TestCharacter>(other, id)->Secret, "pw2");
  EXPECT_FALSE(CopyOf<TestCharacter>(owner, id)->HasAuthority());
  EXPECT_TRUE(CopyOf<TestCharacter>(other, id)->HasAuthority());
  EXPECT_TRUE(CopyOf<TestCharacter>(owner, id)->events.Has("OnStopAuthority"));
  EXPECT_TRUE(CopyOf<TestCharacter>(other, id)->events.Has("OnStartAuthority"));
}

// The player has a lower id than the token it points at, so a joining client reads the reference
// while the token is still unknown to it. The reference has to keep the id and resolve later.
TEST_F(SessionTest, AReferenceReceivedBeforeItsObjectResolvesWhenTheObjectAppears) {
  Runtime& host = StartHost();
  GameObject& token = SpawnOn(host, "net/Token");
  GameObject* hostPlayer = PlayerOf(host, host);
  ASSERT_NE(hostPlayer, nullptr);
  uint32_t playerId = hostPlayer->GetComponent<NetworkIdentity>()->NetId();
  uint32_t tokenId = token.GetComponent<NetworkIdentity>()->NetId();
  // Without this order the token would already be there when the reference is read, and the test
  // would pass without trying the late case.
  ASSERT_LT(playerId, tokenId);  // so a joining client gets the player's state first
  On(host, [&] { hostPlayer->GetComponent<TestCharacter>()->SetTarget(&token); });
  Step();
  Runtime& client = Join(host, "client");
  TestCharacter* copy = CopyOf<TestCharacter>(client, playerId);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Target.NetId(), tokenId);
  // The reference resolves to the client's own copy of the token, not to the host's object,
  // although both runtimes live in one process.
  EXPECT_EQ(copy->Target.Get(), Copy(client, tokenId));
  // Needed beside the comparison above, which would also hold if both sides were null.
  EXPECT_NE(copy->Target.Get(), nullptr);

  // Cleared on the server, cleared on the client.
  On(host, [&] { hostPlayer->GetComponent<TestCharacter>()->SetTarget(nullptr); });
  Step(6);
  EXPECT_EQ(copy->Target.Get(), nullptr);
  EXPECT_EQ(copy->Target.NetId(), 0u);
}

TEST_F(SessionTest, PlacedObjectsWaitOnAClientUntilTheServerGivesThem) {
  Runtime& host = StartHost();
  GameObject* door = nullptr;
  // The scene has two root objects named Door. The one found here is at x = 5, as checked on the
  // client's copy below; the other is at x = 6.
  On(host, [&] { door = host.FindGameObject("Door"); });
  ASSERT_NE(door, nullptr);
  On(host, [&] { door->GetComponent<TestDoor>()->SetIsOpen(true); });
  Step();
  uint32_t doorId = door->GetComponent<NetworkIdentity>()->NetId();
  ASSERT_NE(doorId, 0u);
  // The host is server and client at once, so both start callbacks run, and they run while the
  // door is still closed. The hook comes last because the door is opened after the start.
  EXPECT_EQ(door->GetComponent<TestDoor>()->events.lines,
            (std::vector<std::string>{"OnStartServer", "OnStartClient open false", "OnDoorOpen true"}));

  Runtime& client = Join(host, "client");
  GameObject* copy = Copy(client, doorId);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Door");
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_TRUE(copy->ActiveSelf());
  EXPECT_EQ(copy->GetTransform().Position(), Vec3(5, 0, 0));
  EXPECT_TRUE(copy->GetComponent<TestDoor>()->IsOpen);
  // The client joins after the door was opened, so the open state is in place before OnStartClient
  // and no hook line appears.
  EXPECT_EQ(copy->GetComponent<TestDoor>()->events.lines, (std::vector<std::string>{"OnStartClient open true"}));

  // Nested placed objects keep their parent; an inactive one stays inactive; two with one path
  // are told apart.
  On(host, [&] {
    // An ASSERT inside a lambda returns from the lambda only, so the checks after this block still
    // run when one in here fails.
    GameObject* props = host.FindGameObject("Props");
    ASSERT_NE(props, nullptr);
    for (const auto& nested : props->Children()) {
      GameObject* nestedCopy = Copy(client, nested->GetComponent<NetworkIdentity>()->NetId());
      ASSERT_NE(nestedCopy, nullptr);
      EXPECT_EQ(nestedCopy->Name(), nested->Name());
      EXPECT_EQ(nestedCopy->Parent()->Name(), "Props");
      // Of the children of Props, only Gate is expected to be active, and the client must match
      // that for each child.
      EXPECT_EQ(nestedCopy->ActiveSelf(), nested->Name() == "Gate");
    }
    std::vector<uint32_t> doorIds;
    for (const auto& root : host.LoadedScenes().front()->Roots())
      if (root->Name() == "Door") doorIds.push_back(root->GetComponent<NetworkIdentity>()->NetId());
    ASSERT_EQ(doorIds.size(), 2u);
    // The two doors share a name and a path, so only their ids separate them. The position check
    // that follows proves that the second id went to the right door.
    EXPECT_NE(doorIds[0], doorIds[1]);
    EXPECT_EQ(Copy(client, doorIds[1])->GetTransform().Position(), Vec3(6, 0, 0));
  });
  // The server-only spawner is on the server only.
  On(client, [&] { EXPECT_EQ(client.FindGameObject("Spawner"), nullptr); });
  On(host, [&] { EXPECT_NE(host.FindGameObject("Spawner"), nullptr); });
  EXPECT_FALSE(door->GetComponent<TestDoor>()->events.Has("OnDoorOpen false"));
}

// The leaving client has two kinds of objects: its player, and a token spawned with its connection
// as owner. Both have to go, on the server and on the client that stays.
TEST_F(SessionTest, ADisconnectedClientsObjectsAreDestroyedEverywhere) {
  Runtime& host = StartHost();
  Runtime& leaving = Join(host, "leaving");
  Runtime& staying = Join(host, "staying");
  GameObject* player = PlayerOf(host, leaving);
  ASSERT_NE(player, nullptr);
  uint32_t playerId = player->GetComponent<NetworkIdentity>()->NetId();
  GameObject& owned = SpawnOn(host, "net/Token", [](GameObject&) {}, ConnectionOf(host, leaving));
  uint32_t ownedId = owned.GetComponent<NetworkIdentity>()->NetId();
  Step();
  // Makes sure the copies existed first; otherwise the null checks after the disconnect would
  // prove nothing.
  ASSERT_NE(Copy(staying, playerId), nullptr);
  ASSERT_NE(Copy(staying, ownedId), nullptr);
  TestCharacter* stayingCopy = CopyOf<TestCharacter>(staying, playerId);

  On(leaving, [&] { Manager(leaving).StopClient(); });
  Step(3);
  EXPECT_EQ(Copy(host, playerId), nullptr);
  EXPECT_EQ(Copy(host, ownedId), nullptr);
  EXPECT_EQ(Copy(staying, playerId), nullptr);
  EXPECT_EQ(Copy(staying, ownedId), nullptr);
  // What remains is the host's own connection and the staying client.
  EXPECT_EQ(Net(host).Connections().size(), 2u);
  EXPECT_FALSE(Net(leaving).ClientActive());
  EXPECT_EQ(Copy(leaving, playerId), nullptr);
  (void)stayingCopy;
  // The host's own connection is 0, so the first client to join has id 1.
  EXPECT_TRUE(Manager(host).events.Has("OnServerDisconnect 1"));
  EXPECT_TRUE(Manager(leaving).events.Has("OnStopClient"));
}

// Refuses a client that is already in the session with a player, so the refusal must both deliver
// its reason and clean up as a disconnect does.
TEST_F(SessionTest, ARefusedClientIsToldWhyAndGoesWithItsObjects) {
  Runtime& host = StartHost();
  Runtime& refused = Join(host, "refused");
  Runtime& staying = Join(host, "staying");
  GameObject* player = PlayerOf(host, refused);
  ASSERT_NE(player, nullptr);
  uint32_t playerId = player->GetComponent<NetworkIdentity>()->NetId();

  On(host, [&] { Net(host).Refuse(*ConnectionOf(host, refused), "no room for you"); });
  Step(3);
  EXPECT_EQ(Net(refused).RefusalReason(), "no room for you");
  EXPECT_TRUE(refused.GetLog().Contains("Client: the server refused this connection: no room for you"));
  EXPECT_FALSE(Net(refused).ClientActive());
  EXPECT_EQ(Copy(host, playerId), nullptr);
  EXPECT_EQ(Copy(staying, playerId), nullptr);
  // The host's own connection and the staying client; the refused one is gone.
  EXPECT_EQ(Net(host).Connections().size(), 2u);
  EXPECT_EQ(Net(staying).RefusalReason(), "");

  // The host's own connection is never turned away.
  On(host, [&] { Net(host).Refuse(*Net(host).LocalConnection(), "no"); });
  EXPECT_TRUE(host.GetLog().Contains("Refuse: the host's own connection cannot be turned away (no)"));
  EXPECT_TRUE(Net(host).IsHost());
}

TEST_F(SessionTest, AReplacedPlayerObjectBecomesTheOwnersLocalPlayer) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  NetworkConnection* connection = ConnectionOf(host, client);
  GameObject* first = PlayerOf(host, client);
  ASSERT_NE(first, nullptr);
  uint32_t firstId = first->GetComponent<NetworkIdentity>()->NetId();
  GameObject* second = nullptr;
  On(host, [&] {
    second = &host.Instantiate(*host.Templates().Get("net/Player"));
    // The secret is set before the object is handed to the connection, so it can only reach the
    // client if the owner is known when the spawn is written.
    second->GetComponent<TestCharacter>()->SetSecret("mine");
    EXPECT_TRUE(Net(host).ReplacePlayerForConnection(*connection, *second));
  });
  // The id is read after the replacement, because that call is what puts the new object on the
  // network.
  uint32_t secondId = second->GetComponent<NetworkIdentity>()->NetId();
  Step(2);
  EXPECT_EQ(connection->PlayerObject(), second);
  TestCharacter* firstCopy = CopyOf<TestCharacter>(client, firstId);
  TestCharacter* secondCopy = CopyOf<TestCharacter>(client, secondId);
  ASSERT_NE(secondCopy, nullptr);
  // The old player object is not destroyed by the replacement: its copy is still there and only
  // stops being the local player.
  EXPECT_FALSE(firstCopy->IsLocalPlayer());
  EXPECT_TRUE(secondCopy->IsLocalPlayer());
  EXPECT_TRUE(secondCopy->HasAuthority());
  EXPECT_EQ(secondCopy->Secret, "mine");  // spawned with its owner already set
  EXPECT_EQ(secondCopy->events.Count("OnStartLocalPlayer"), 1u);
  // Commands from the new player object reach the server.
  On(client, [&] { secondCopy->CallCommand(&TestDamage::CmdHit, 5); });
  Step(2);
  // The one command takes 5 from the starting 100.
  EXPECT_EQ(second->GetComponent<TestCharacter>()->HP, 95);
  // AddPlayer refuses a connection that has one.
  On(host, [&] { EXPECT_FALSE(Net(host).AddPlayerForConnection(*connection, *first)); });
}

TEST_F(SessionTest, ADedicatedHostHasNoPlayerOfItsOwnButRunsItsClientSide) {
  Runtime& host = StartHost("server", true);
  EXPECT_EQ(PlayerOf(host, host), nullptr);
  EXPECT_TRUE(Manager(host).IsDedicatedHost());
  Runtime& client = Join(host, "client");
  EXPECT_NE(PlayerOf(host, client), nullptr);
  GameObject& crate = SpawnOn(host, "net/Crate");
  // Even without a player the host acts as a client of its own session, so client-side callbacks
  // such as OnStartClient still run on it.
  EXPECT_TRUE(crate.GetComponent<TestDamage>()->IsClient());
  EXPECT_TRUE(crate.GetComponent<TestDamage>()->IsServer());
  EXPECT_TRUE(crate.GetComponent<TestDamage>()->events.Has("OnStartClient HP 100"));
}

TEST_F(SessionTest, AServerRefusesClientsPastItsMaximumCountingItsOwn) {
  Runtime& host = Machine("host");
  // The host's own connection takes one of the two places, which leaves room for a single remote
  // client.
  Manager(host).MaxConnections = 2;
  On(host, [&] { ASSERT_TRUE(Manager(host).StartHost()); });
  Step();
  Runtime& accepted = Join(host, "accepted");
  Runtime& refused = Join(host, "refused");
  Step(3);  // the refusal reaches it, and it leaves
  EXPECT_TRUE(Net(accepted).ClientIsReady());
  EXPECT_FALSE(Net(refused).ClientActive());
  EXPECT_TRUE(Manager(refused).events.Has("OnClientDisconnect"));
  EXPECT_EQ(Net(refused).RefusalReason(), "the server is full") << "told why, not just dropped";
  EXPECT_EQ(Net(host).Connections().size(), 2u);
  EXPECT_TRUE(host.GetLog().Contains("the server is full"));
}

// Both machines begin in the menu scene and are driven through their managers by hand, since the
// scene change on connecting is what is being tested.
TEST_F(SessionTest, TheOnlineSceneLoadsOnTheServerAndOnEveryClientThatConnects) {
  Runtime& host = Machine("host", "menu");
  Runtime& client = Machine("client", "menu");
  for (Runtime* machine : {&host, &client}) {
    Manager(*machine).OnlineScene = "arena";
    Manager(*machine).OfflineScene = "menu";
  }
  On(host, [&] { ASSERT_TRUE(Manager(host).StartHost()); });
  // Starting the host does not finish the scene change at once; the online scene is loaded in the
  // frames that follow.
  EXPECT_FALSE(Net(host).ClientLoadedScene());
  Step(2);
  EXPECT_EQ(host.ActiveSceneName(), "arena");
  EXPECT_TRUE(Manager(host).ClientLoadedScene());
  EXPECT_TRUE(Manager(host).events.Has("OnServerSceneChanged arena"));
  ASSERT_NE(PlayerOf(host, host), nullptr);

  // The port is read from the running server, so it has to be copied before StartClient uses it.
  Manager(client).NetworkPort = Net(host).ServerPort();
  On(client, [&] { ASSERT_TRUE(Manager(client).StartClient()); });
  Step(4);
  EXPECT_EQ(client.ActiveSceneName(), "arena");
  EXPECT_TRUE(Manager(client).ClientLoadedScene());
  EXPECT_TRUE(Manager(client).IsNetworkActive());
  GameObject* door = nullptr;
  On(client, [&] { door = client.FindGameObject("Door"); });
  ASSERT_NE(door, nullptr);
  // An id other than 0 shows that the server has given this placed door to the client, beyond the
  // scene merely having been loaded.
  EXPECT_NE(door->GetComponent<NetworkIdentity>()->NetId(), 0u);

  // Only the host is stopped. The client has to notice the lost connection and return to its
  // offline scene by itself.
  On(host, [&] { Manager(host).StopHost(); });
  Step(3);
  EXPECT_EQ(host.ActiveSceneName(), "menu");
  EXPECT_EQ(client.ActiveSceneName(), "menu");
  EXPECT_FALSE(Manager(host).IsNetworkActive());
  EXPECT_FALSE(Manager(client).IsNetworkActive());
}

TEST_F(SessionTest, ByteCountersGrowWithTrafficAndNameTheirMessages) {
  Runtime& host = Machine("host");
  EXPECT_FALSE(Net(host).TransportStarted());
  On(host, [&] { ASSERT_TRUE(Manager(host).StartHost()); });
  Step();
  Runtime& client = Join(host, "client");
  GameObject* player = PlayerOf(host, client);
  ASSERT_NE(player, nullptr);
  uint32_t id = player->GetComponent<NetworkIdentity>()->NetId();
  // The client calls the command on its own copy of its player, the one it has authority over.
  On(client, [&] { CopyOf<TestCharacter>(client, id)->CallCommand(&TestCharacter::CmdSay, std::string("hello")); });
  Step(2);
  Network& server = Net(host);
  EXPECT_TRUE(server.TransportStarted());
  EXPECT_GT(server.UserBytesSent(), 0u);
  // The full count includes the overhead around the messages, so it must be larger than the user
  // bytes alone.
  EXPECT_GT(server.FullBytesSent(), server.UserBytesSent());
  ASSERT_NE(server.SentCounter("Spawn"), nullptr);
  // Nothing in this test calls RpcSay directly, so its counter, like the client's event at the
  // end, shows that the server answered the command.
  ASSERT_NE(server.SentCounter("RpcSay"), nullptr);
  ASSERT_NE(server.ReceivedCounter("CmdSay"), nullptr);
  EXPECT_EQ(server.ReceivedCounter("CmdSay")->count, 1u);
  // In the size below, the string takes 6 bytes: one for its length and five characters. With an
  // id that packs into one byte the sum is 1 + 1 + 1 + 1 + 4 + 6 = 14, the first byte being the
  // frame's length.
  ASSERT_NE(Net(client).SentCounter("CmdSay"), nullptr);
  // Kind 9, id, component 0, hash (4), string of 5: one message of 13 bytes, framed with its length.
  EXPECT_EQ(Net(client).SentCounter("CmdSay")->bytes, 1u + 1u + PackedSize(id) + 1u + 4u + 6u);
  EXPECT_GT(ConnectionOf(host, client)->Stats().bytesSent, 0u);
  EXPECT_EQ(CopyOf<TestCharacter>(client, id)->events.Count("RpcSay hello"), 1u);
}

}  // namespace
}  // namespace morkel::test
