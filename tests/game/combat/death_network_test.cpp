// death_network_test.cpp: death and respawn across machines: what every client sees of a kill, a client
// joining while an object lies dead, respawns, a dedicated host, what a client may not do, and who
// receives the owner's user ID.
#include "tests/game/combat/combat_session.h"

namespace morkel::test {
namespace {

// Kills and respawns objects in a running session and checks that every machine ends up with the
// same picture. A test acts inside On(...) on one machine, steps so that calls and state can cross
// the network, then finds each machine's copy through the object's network id. Counting dead
// bodies and logged events per machine shows both that an event arrived and that it did not run
// twice. Changes made on the host are expected to spread, while a client's attempts must pass the
// server's checks.
class DeathNetworkTest : public CombatSession {};

TEST_F(DeathNetworkTest, TwoLethalHitsInOneFrameGiveOneDeadBodyAndOneDeath) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  RecordingDamage& target = SpawnTarget(host, [](RecordingDamage& damage) { damage.NetID = 20; });
  Step(2);
  // Both hits run in one block with no step between them, so the second meets a target that died
  // earlier in the same frame. The different attacker ids, 7 and 8, show which hit counted.
  On(host, [&] {
    target.ApplyDamage(100, Vec3(1, 0, 0), 7, 0);
    target.ApplyDamage(100, Vec3(1, 0, 0), 8, 0);
  });
  Step(3);
  EXPECT_EQ(target.LastHitByID, 7) << "the second hit found the target dead";
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(DeadBodies(*machine), 1u);
    // The bare prefix counts every kill event whoever caused it, and the next line counts those
    // naming 7. Both being 1 means there is no second event naming 8.
    EXPECT_EQ(Logged(*machine, "event: OnKilled"), 1u);
    EXPECT_EQ(Logged(*machine, "event: OnKilled 7 20 Kill"), 1u);
  }
}

TEST_F(DeathNetworkTest, AOneUpdateKillLeavesADeadBodyOnAPureClient) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  RecordingDamage& target = SpawnTarget(host);
  Step(2);
  RecordingDamage* copy = CopyOf(client, IdOf(target));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->lastHP, 0) << "the client has never run the hook";
  On(host, [&] { target.ApplyDamage(100, Vec3(1, 0, 0), 7, 0); });
  Step(3);
  EXPECT_TRUE(Hidden(*copy));
  // The hook leaves the health before the change here, so one update from 100 to 0 stores 100.
  // Before that the field was still 0, equal to the new health, so a death test that compared the
  // new value with lastHP would miss this kill.
  EXPECT_EQ(copy->lastHP, 100);
  EXPECT_EQ(DeadBodies(client), 1u);
}

TEST_F(DeathNetworkTest, AClientJoiningWhileAnObjectLiesDeadSeesItHiddenWithoutADeadBody) {
  Runtime& host = StartHost();
  // Keeping the object after its death is what gives the late client something to receive.
  RecordingDamage& target = SpawnTarget(host, [](RecordingDamage& damage) { damage.DestroyOnDead = false; });
  On(host, [&] { target.ApplyDamage(255, Vec3(1, 0, 0), 7, 0); });
  // The death is over on the host before the client joins, so the client can learn of it from the
  // object's state only, not from the kill event.
  Step(2);
  Runtime& client = Join(host, "late");
  RecordingDamage* copy = CopyOf(client, IdOf(target));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->HP, 0);
  EXPECT_TRUE(Hidden(*copy));
  EXPECT_EQ(DeadBodies(client), 0u);
  EXPECT_EQ(Logged(client, "event: OnKilled"), 0u);
  // The host still has its body, so the client's count of 0 is not due to the body having expired.
  EXPECT_EQ(DeadBodies(host), 1u);
}

TEST_F(DeathNetworkTest, ALivingObjectsRespawnRequestIsRefusedAndChangesNothing) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  RecordingDamage* player = PlayerOf(host, client);
  ASSERT_NE(player, nullptr);
  On(host, [&] { player->ApplyDamage(40, Vec3(1, 0, 0), 7, 0); });
  Step(2);
  RecordingDamage* own = CopyOf(client, IdOf(*player));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->HP, 60);

  // The request asks for team 3 as well as a respawn, so the checks below can tell a partly
  // applied request (team changed, health not) from one that was refused whole.
  On(client, [&] { own->ReSpawn(3, -1); });
  Step(3);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    RecordingDamage* copy = CopyOf(*machine, IdOf(*player));
    EXPECT_EQ(copy->HP, 60) << "a living character cannot refill itself by asking";
    EXPECT_EQ(copy->Team, 0);
    EXPECT_TRUE(Shown(*copy));
    EXPECT_EQ(Logged(*machine, "event: OnRespawn"), 0u);
    EXPECT_EQ(copy->GetComponent<RespawnCounter>()->count, 0);
  }
  // The logged refusal proves that the request reached the server. Without it, a lost message
  // would pass all the checks above.
  EXPECT_EQ(Logged(host, "CmdRespawn refused"), 1u);
}

TEST_F(DeathNetworkTest, ARespawnedObjectIsShownEverywhereAndItsNextDeathLeavesANewDeadBody) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  RecordingDamage* player = PlayerOf(host, client);
  ASSERT_NE(player, nullptr);
  // A fresh player is on team 0, so team 2 is set first. Otherwise a respawn that reset the team
  // would look the same as one that kept it.
  On(host, [&] { player->SetTeam(2); });
  On(host, [&] { player->ApplyDamage(255, Vec3(1, 0, 0), 7, 0); });
  Step(3);
  RecordingDamage* own = CopyOf(client, IdOf(*player));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(Hidden(*own));
  EXPECT_TRUE(Hidden(*player));

  // The player's own client asks, through its copy. The server accepts this time because the
  // character is dead.
  On(client, [&] { own->ReSpawn(-1); });
  Step(3);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    RecordingDamage* copy = CopyOf(*machine, IdOf(*player));
    EXPECT_TRUE(Shown(*copy));
    EXPECT_EQ(copy->HP, 100);
    EXPECT_EQ(copy->Team, 2) << "ReSpawn(spawner) keeps the team";
    // The flag has to be cleared on each machine, or the next death would count as already handled
    // and leave no body.
    EXPECT_FALSE(copy->alreadyDead);
  }

  On(host, [&] { player->ApplyDamage(255, Vec3(1, 0, 0), 7, 0); });
  Step(3);
  // Only a few frames have passed since the first death, so its body is still there: one old and
  // one new make 2.
  EXPECT_EQ(DeadBodies(host), 2u);
  EXPECT_EQ(DeadBodies(client), 2u);
}

TEST_F(DeathNetworkTest, ADedicatedHostsKillReachesEveryClientAndHidesTheObjectOnTheServerToo) {
  Runtime& host = StartHost(true);
  Runtime& first = Join(host, "first");
  Runtime& second = Join(host, "second");
  RecordingDamage& target = SpawnTarget(host, [](RecordingDamage& damage) { damage.NetID = 20; });
  // The id is taken while the target lives, because the reference must not be used once the object
  // has been destroyed.
  uint32_t id = IdOf(target);
  Step(2);
  On(host, [&] { target.ApplyDamage(255, Vec3(1, 0, 0), 9, 0); });
  // Checked before any step: the server hides the object within the damage call itself, without
  // waiting for a network round trip.
  EXPECT_TRUE(Hidden(target));
  Step(3);
  for (Runtime* machine : {&first, &second}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(Logged(*machine, "event: OnThisThingDead LastHitByID 9"), 1u);
    EXPECT_EQ(Logged(*machine, "event: OnKilled 9 20 Kill"), 1u);
    ASSERT_NE(CopyOf(*machine, id), nullptr);
    EXPECT_TRUE(Hidden(*CopyOf(*machine, id)));
    EXPECT_EQ(DeadBodies(*machine), 1u);
  }

  // Together with the three frames already run, this passes the 5 second mark on each machine.
  StepSeconds(5.1);
  for (Runtime* machine : {&host, &first, &second}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(Net(*machine).FindObject(id), nullptr) << "destroyed 5 seconds after the death";
    EXPECT_EQ(Logged(*machine, "event: OnDestroyed"), 1u);
  }
}

TEST_F(DeathNetworkTest, AClientCanNeitherHurtNorDeclareADeath) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  RecordingDamage* player = PlayerOf(host, client);
  ASSERT_NE(player, nullptr);
  // The player gets a real id, 4, and the client uses it below as the attacker. The attempts thus
  // name the client's own player and are still turned down.
  On(host, [&] { player->SetNetID(4); });
  RecordingDamage& victim = SpawnTarget(host, [](RecordingDamage& damage) { damage.NetID = 20; });
  Step(2);
  RecordingDamage* own = CopyOf(client, IdOf(*player));
  ASSERT_NE(own, nullptr);

  // Two routes are tried: damage applied to the local copy of the victim, and a death command sent
  // directly through the client's own player, which skips the damage call. The first must not
  // change health even locally; the second is stopped on the server.
  On(client, [&] {
    CopyOf(client, IdOf(victim))->ApplyDamage(255, Vec3(1, 0, 0), 4, 0);
    own->CallCommand(&DamageManager::CmdOnDead, 4, 20, std::string("Kill"));
  });
  Step(3);
  EXPECT_EQ(victim.HP, 100);
  EXPECT_EQ(CopyOf(client, IdOf(victim))->HP, 100);
  EXPECT_EQ(Logged(host, "CmdOnDead refused"), 1u);
  for (Runtime* machine : {&host, &client}) {
    SCOPED_TRACE(machine->Options().name);
    EXPECT_EQ(Logged(*machine, "event: OnKilled"), 0u);
    EXPECT_EQ(Logged(*machine, "event: OnThisThingDead"), 0u);
  }
}

TEST_F(DeathNetworkTest, TheUserIDReachesOnlyTheOwnersMachine) {
  Runtime& host = StartHost();
  Runtime& owner = Join(host, "owner");
  RecordingDamage* player = PlayerOf(host, owner);
  ASSERT_NE(player, nullptr);
  On(host, [&] {
    player->SetUserID("user-a");
    player->SetUserName("Ann");
  });
  Step(2);
  // This machine joins after the names are set, so it gets them in the full state. The change to
  // "user-b" further down covers the other path, an update to machines that already have the
  // object.
  Runtime& other = Join(host, "other");
  uint32_t id = IdOf(*player);
  EXPECT_EQ(CopyOf(owner, id)->UserID, "user-a");
  EXPECT_EQ(CopyOf(other, id)->UserID, "") << "in the full state";
  EXPECT_EQ(CopyOf(other, id)->UserName, "Ann");

  On(host, [&] { player->SetUserID("user-b"); });
  Step(6);  // a send tick
  EXPECT_EQ(CopyOf(owner, id)->UserID, "user-b");
  EXPECT_EQ(CopyOf(other, id)->UserID, "") << "in an update";
}

}  // namespace
}  // namespace morkel::test
