// character_system_test.cpp: the character core: speeds and body states, position synchronization and
// interpolation across machines, attacks run once on the host with the sender's identity, chat relay
// and placing at spawn.
#include "game/character/character_system.h"

#include "game/character/character_motor.h"
#include "tests/game/character/character_session.h"

#include <cmath>

namespace morkel::test {

// Writes its animation hooks to its machine's log.
class AnimatedCharacter : public CharacterSystem {
  MORKEL_COMPONENT(AnimatedCharacter, CharacterSystem)
 public:
  void PlayAttackAnimation(bool attacking, int32_t attacktype) override {
    // The bool is written as 1 or 0, so an attack of type 3 logs "attack 1 3", which the tests
    // count for each machine.
    LogInfo("attack " + std::to_string(attacking) + " " + std::to_string(attacktype));
  }
  void PlayMoveAnimation(float magnitude) override { lastMagnitude = magnitude; }
  // -1 means no movement animation has been requested yet, as a real magnitude is not negative.
  float lastMagnitude = -1;
};
// Registered so that the "character/Brute" template can create this component.
MORKEL_REGISTER_COMPONENT(AnimatedCharacter);

namespace {

// Gives tests players with identities, access to the copies of one character on other machines,
// and a target that counts hits.
class CharacterSystemTest : public CharacterSession {
 protected:
  // The server's copy of `client`'s character, given a player identity that `client` takes as its own.
  CharacterSystem& Player(Runtime& host, Runtime& client, int32_t netID) {
    CharacterSystem* character = PlayerOf<CharacterSystem>(host, client);
    EXPECT_NE(character, nullptr);
    // The same string goes to the server's character and to the client's local user: netID 2 makes
    // "u2" on both sides.
    std::string user = "u" + std::to_string(netID);
    On(host, [&] {
      character->SetNetID(netID);
      character->SetUserID(user);
    });
    SetLocalUser(client, user);
    // The identity has to cross the network before a test relies on the client's copy being its
    // own.
    Step(3);
    return *character;
  }
  CharacterSystem& Copy(Runtime& machine, const CharacterSystem& character) {
    CharacterSystem* copy = CopyOf<CharacterSystem>(machine, IdOf(character));
    EXPECT_NE(copy, nullptr);
    return *copy;
  }
  HitCounter& SpawnPost(Runtime& host, Vec3 position) {
    RuntimeScope scope(host);
    GameObject& post = host.Instantiate(*host.Templates().Get("character/Post"), position, morkel::Identity());
    EXPECT_TRUE(Net(host).Spawn(post));
    // This is the host's counter. Clients count hits on their own copies, which tests look up by
    // network id.
    return *post.GetComponent<HitCounter>();
  }
};

TEST_F(CharacterSystemTest, SpeedsFollowTheBodyStateAndSprint) {
  Runtime& alone = Machine("alone");
  On(alone, [&] {
    GameObject& object = alone.CreateGameObject("walker");
    CharacterMotor& motor = object.AddComponent<CharacterMotor>();
    CharacterSystem& character = object.AddComponent<CharacterSystem>();
    character.MovementPreset = {{.MoveSpeed = 0.7f, .MoveSpeedMax = 1.5f}};
    character.MoveTo(Vec3(0, 0, 2));
    // Walking speed times the direction's length: 0.7 * 2 = 1.4. The direction is not normalized.
    EXPECT_NEAR(motor.inputMoveDirection.z, 1.4f, 1e-5f);
    character.Sprint = true;
    character.spdMovAtkMult = 0.5f;
    character.MoveTo(Vec3(0, 0, 2));
    // Sprinting uses the maximum speed, scaled by the attack multiplier: 1.5 * 2 * 0.5 = 1.5.
    EXPECT_NEAR(motor.inputMoveDirection.z, 1.5f, 1e-5f);
    EXPECT_EQ(character.CurrentMoveSpeedMax, 1.5f);
    character.Sprint = false;
    character.spdMovAtkMult = 1;
    character.MoveToPosition(Vec3(0, 0, 0.5f));
    // Within one unit the input shrinks with the distance: 0.7 * 0.5 = 0.35. From 9 units away it
    // is held at the full 0.7.
    EXPECT_NEAR(motor.inputMoveDirection.z, 0.35f, 1e-5f) << "half speed half a unit away";
    character.MoveToPosition(Vec3(0, 0, 9));
    EXPECT_NEAR(motor.inputMoveDirection.z, 0.7f, 1e-5f);
    Quat before = character.GetTransform().Rotation();
    // Height is left out of the direction, so nothing remains here to move along or turn towards.
    // The rotation must stay as it was.
    character.MoveToPosition(Vec3(0, 4, 0));
    EXPECT_EQ(motor.inputMoveDirection, Vec3(0, 0, 0)) << "a point straight above gives no input";
    EXPECT_EQ(character.GetTransform().Rotation(), before);
    // There is a single preset, so index 7 does not exist. Reading the speed falls back to entry 0
    // and stores that index.
    character.MovementIndex = 7;
    EXPECT_EQ(character.GetCurrentMoveSpeed(), 0.7f);
    EXPECT_EQ(character.MovementIndex, 0) << "a state past the presets is reset";
    character.MovementPreset.clear();
    character.Sprint = true;
    // With the presets gone, the maximum of 1.5 kept from the previous read is used, and sprinting
    // selects it.
    EXPECT_EQ(character.GetCurrentMoveSpeed(), 1.5f) << "no presets: the previous speeds stand";
  });
}

TEST_F(CharacterSystemTest, SitCyclesThreePresetsOnlyWhileGrounded) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& server = Player(host, client, 1);
  CharacterSystem& own = Copy(client, server);
  CharacterMotor* motor = nullptr;
  On(client, [&] {
    motor = &own.GetGameObject().AddComponent<CharacterMotor>();
    // The motor is added to a character that already exists, so it is linked by hand.
    own.Motor = motor;
  });
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    On(client, [&] {
      // Set again in each round, since the steps in between may change the motor's ground contact.
      motor->grounded = true;
      own.Sit();
    });
    Step(8);  // the command, then the state update (sent at most every 0.1 s)
    seen.push_back(own.MovementIndex);
  }
  // Starting from 0, the index goes up by one and wraps after 2, so the fourth call gives 1 again.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  On(client, [&] {
    motor->grounded = false;
    own.Sit();
  });
  Step(4);
  // Checked on the server, where the last successful call left 1; an accepted call would have made
  // it 2.
  EXPECT_EQ(server.MovementIndex, 1);
}

TEST_F(CharacterSystemTest, RemoteCopiesConvergeOnTheLastUpdateWithoutExtrapolating) {
  Runtime& host = StartHost();
  Runtime& mover = Join(host, "mover");
  Runtime& watcher = Join(host, "watcher");
  CharacterSystem& server = Player(host, mover, 1);
  Player(host, watcher, 2);
  CharacterSystem& own = Copy(mover, server);
  CharacterSystem& seen = Copy(watcher, server);
  float farthest = 0;
  for (int frame = 0; frame < 50; ++frame) {  // one second at 2 units a second, then it stops
    On(mover, [&] {
      Transform& transform = own.GetTransform();
      // Moves 0.04 units per frame, which adds up to 2 units over the 50 frames.
      transform.SetPosition(transform.Position() + Vec3(0, 0, 2 * static_cast<float>(kFrame)));
      transform.SetRotation(Euler(0, 90, 0));
    });
    Step();
    // Recorded in every frame, because an overshoot that is later corrected would not show in the
    // final position.
    farthest = std::max(farthest, seen.GetTransform().Position().z);
  }
  float stop = own.GetTransform().Position().z;
  // Two more seconds without movement, during which the copies must close the remaining gap and
  // must not run on.
  for (int frame = 0; frame < 100; ++frame) {
    Step();
    farthest = std::max(farthest, seen.GetTransform().Position().z);
  }
  EXPECT_LE(farthest, stop + 1e-4f) << "never past the last position sent";
  // The server's copy is a remote one too: the owner moves the character, and the server follows
  // like any watcher.
  for (CharacterSystem* copy : {&seen, &server}) {
    EXPECT_NEAR(copy->GetTransform().Position().z, stop, 1e-3f);
    EXPECT_NEAR(EulerAngles(copy->GetTransform().Rotation()).y, 90, 0.5f);
  }
  EXPECT_FALSE(seen.IsMine);
  EXPECT_TRUE(own.IsMine);
}

TEST_F(CharacterSystemTest, AMachineWithoutAUserIDTakesNoOtherPlayersCharacterForItsOwn) {
  Runtime& host = StartHost();
  Runtime& mover = Join(host, "mover");
  Runtime& watcher = Join(host, "watcher");
  CharacterSystem& server = Player(host, mover, 1);
  SetLocalUser(watcher, "");  // a machine whose user ID was never assigned
  Step(3);
  CharacterSystem& seen = Copy(watcher, server);
  ASSERT_EQ(seen.UserID, "") << "the user ID reaches only its owner's machine";
  // Neither side has a user ID here, and two missing IDs must not count as a match. Otherwise the
  // watcher would drive someone else's character.
  EXPECT_FALSE(seen.IsMine);
  EXPECT_TRUE(Copy(mover, server).IsMine);
}

TEST_F(CharacterSystemTest, AnUpdateWithNoTimeSinceTheLastBlendsFullyAndASeatedCopyOnlyTurns) {
  Runtime& host = StartHost();
  Runtime& mover = Join(host, "mover");
  Runtime& watcher = Join(host, "watcher");
  CharacterSystem& server = Player(host, mover, 1);
  Player(host, watcher, 2);
  CharacterSystem& seen = Copy(watcher, server);
  On(watcher, [&] {
    // Sets up an update by hand: the last known place is 0, the new one is 10, and no time lies
    // between the two. A blend based on elapsed time has nothing to divide by here.
    seen.positionLate = Vec3(0, 0, 0);
    seen.positionSync = seen.positionSyncTmp = Vec3(10, 0, 0);
    seen.latencyTime = 0;
    seen.GetTransform().SetPosition(Vec3(0, 0, 0));
  });
  // Steps the watcher alone, so no other machine runs in between and sends values over those just
  // set.
  On(watcher, [&] { watcher.Step(kFrame); });
  // The full blend gives a target of 10, and one frame takes the transform 0.6 of the way from 0.
  EXPECT_NEAR(seen.GetTransform().Position().x, 6, 1e-4f);

  On(watcher, [&] {
    GameObject& seat = watcher.CreateGameObject("seat");
    // Having a parent is what makes the copy seated. From here on the synchronized position must
    // be ignored while the rotation is still applied.
    seen.GetTransform().SetParent(&seat.GetTransform());
  });
  Vec3 seated = seen.GetTransform().Position();
  On(mover, [&] {
    CharacterSystem& own = Copy(mover, server);
    own.GetTransform().SetPosition(Vec3(5, 0, 5));
    own.GetTransform().SetRotation(Euler(0, 45, 0));
  });
  // Long enough for the mover's new pose to arrive and for the turn to settle.
  Step(60);
  EXPECT_EQ(seen.GetTransform().Position(), seated);
  EXPECT_NEAR(EulerAngles(seen.GetTransform().Rotation()).y, 45, 0.5f);
  // The mover's jump must not appear as speed on a copy that stays in its seat.
  EXPECT_EQ(seen.MoveVelocity, Vec3(0, 0, 0));
}

TEST_F(CharacterSystemTest, AHostsShotReachesEveryMachineOnceAndAForgedIdentityIsCorrected) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& hostPlayer = Player(host, host, 1);
  CharacterSystem& clientPlayer = Player(host, client, 2);
  // Team 3 is set on the server alone, so finding it in the hit shows that the server's values
  // were used.
  On(host, [&] { clientPlayer.SetTeam(3); });
  HitCounter& post = SpawnPost(host, Vec3(0, 1, 5));
  Step(3);
  HitCounter* postCopy = CopyOf<HitCounter>(client, IdOf(post));
  ASSERT_NE(postCopy, nullptr);

  // The host hits once locally. The relayed shot is meant for the other machines, and running it
  // here again would give 2.
  On(host, [&] { hostPlayer.DoDamage(Vec3(0, 1, 0), Vector3::forward, 1, 0, 0, 10, 20, 1, 1, 0); });
  Step(3);
  EXPECT_EQ(post.hits, 1) << "the host's own client skips the relayed shot";
  EXPECT_EQ(postCopy->hits, 1);

  CharacterSystem& own = Copy(client, clientPlayer);
  // Sent by player 2 but naming ID 1. The host puts in the sender's ID and team before the hit is
  // counted, on the client as well.
  On(client, [&] { own.DoDamage(Vec3(0, 1, 0), Vector3::forward, 1, 0, 0, 10, 20, 1, 1, 0); });
  Step(3);
  EXPECT_EQ(post.hits, 2);
  EXPECT_EQ(postCopy->hits, 2);
  for (HitCounter* counter : {&post, postCopy}) {
    EXPECT_EQ(counter->last.ID, 2) << "credited to the sender, not to the id it named";
    EXPECT_EQ(counter->last.Team, 3);
  }
  // The overlap attack names ID 1 again, and the same correction must apply to it.
  On(client, [&] { own.DoOverlapDamage(Vec3(0, 1, 4.5f), Vector3::forward, 5, 1, 0.5f, 1, 9); });
  Step(3);
  EXPECT_EQ(post.hits, 3);
  EXPECT_EQ(post.last.ID, 2);
  EXPECT_EQ(post.last.Team, 3);
}

TEST_F(CharacterSystemTest, ADedicatedHostRunsAClientsShotOnce) {
  // A dedicated host has no player of its own, so the shot must run there as the server and not
  // depend on a local client.
  Runtime& host = StartHost(true);
  Runtime& client = Join(host, "client");
  CharacterSystem& clientPlayer = Player(host, client, 2);
  HitCounter& post = SpawnPost(host, Vec3(0, 1, 5));
  Step(3);
  CharacterSystem& own = Copy(client, clientPlayer);
  On(client, [&] { own.DoDamage(Vec3(0, 1, 0), Vector3::forward, 1, 0, 0, 10, 20, 1, 2, 0); });
  Step(3);
  EXPECT_EQ(post.hits, 1);
  // The shooter's machine also counts one hit, so it does not add a second one when the relayed
  // shot comes back.
  EXPECT_EQ(CopyOf<HitCounter>(client, IdOf(post))->hits, 1);
}

TEST_F(CharacterSystemTest, ACharacterOfNoPlayerSendsItsPoseOnceASecondUntilAPlayerIsNear) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem* npc = nullptr;
  On(host, [&] {
    GameObject& object = host.Instantiate(*host.Templates().Get("character/Walker"));
    // Spawned without a connection, so no player owns it and the host moves it.
    EXPECT_TRUE(Net(host).Spawn(object));
    npc = object.GetComponent<CharacterSystem>();
  });
  Step(3);
  CharacterSystem& seen = Copy(client, *npc);
  auto updatesIn = [&](double seconds) {
    int updates = 0;
    Vec3 last = seen.positionSync;
    // Adding 0.5 rounds to the nearest frame count; plain truncation could lose a frame to
    // floating point error.
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame + 0.5); ++frame) {
      On(host, [&] { npc->GetTransform().SetPosition(npc->GetTransform().Position() + Vec3(0.01f, 0, 0)); });
      Step();
      // The character moves in every frame, so a received update brings a new position and can be
      // counted by the change.
      if (seen.positionSync != last) ++updates;
      last = seen.positionSync;
    }
    return updates;
  };
  int far = updatesIn(4);
  // One update a second gives about 4 in 4 seconds, with one either way for where the window
  // falls.
  EXPECT_GE(far, 3);
  EXPECT_LE(far, 5);
  // Sets the flag directly instead of bringing a player close. The rate rises to roughly 5 a
  // second, or about 20 in 4 seconds.
  On(host, [&] { npc->isSeeAround = true; });
  int near = updatesIn(4);
  EXPECT_GE(near, 18);
  EXPECT_LE(near, 21);
}

TEST_F(CharacterSystemTest, AnAttackAnimationPlaysOnceOnEveryMachineAndMovementDrivesTheAnimation) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  AnimatedCharacter* brute = nullptr;
  On(host, [&] {
    GameObject& object = host.Instantiate(*host.Templates().Get("character/Brute"));
    EXPECT_TRUE(Net(host).Spawn(object));
    brute = object.GetComponent<AnimatedCharacter>();
  });
  Step(3);
  On(host, [&] { brute->AttackAnimation(3); });
  On(host, [&] { brute->AttackTo(Vector3::forward, 4); });
  Step(3);
  // The host is server and client at once, so a count of 1 also shows that it does not replay its
  // own relayed animation.
  EXPECT_EQ(host.GetLog().Count("attack 1 3"), 1u);
  EXPECT_EQ(client.GetLog().Count("attack 1 3"), 1u);
  EXPECT_EQ(host.GetLog().Count("attack 1 4"), 1u) << "attacking towards a direction plays on the server only";
  EXPECT_EQ(client.GetLog().Count("attack 1 4"), 0u);
  // AttackTo with type 4 came later but leaves the synchronized type at 3.
  EXPECT_EQ(brute->AttackType, 3);

  for (int frame = 0; frame < 50; ++frame) {  // 1 unit a second, moved by hand: no motor
    On(host, [&] { brute->GetTransform().SetPosition(brute->GetTransform().Position() + Vec3(0.02f, 0, 0)); });
    Step();
  }
  // 0.02 units per frame at 50 frames a second is 1 unit a second. The speed is taken from the
  // change of position, as there is no motor to ask.
  EXPECT_NEAR(brute->lastMagnitude, 1, 0.01f);
  EXPECT_NEAR(brute->MoveVelocity.x, 1, 0.01f);
}

TEST_F(CharacterSystemTest, AShotWithAnOutOfBoundsValueIsDropped) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterSystem& clientPlayer = Player(host, client, 2);
  HitCounter& post = SpawnPost(host, Vec3(0, 1, 5));
  Step(3);
  CharacterSystem& own = Copy(client, clientPlayer);
  // One negative value among the arguments is enough for the host to refuse the message; the
  // second shot has a direction that is not a number.
  On(client, [&] { own.DoDamage(Vec3(0, 1, 0), Vector3::forward, 1, 0, 0, 10, -20, 1, 2, 0); });
  On(client, [&] { own.DoDamage(Vec3(0, 1, 0), Vec3(0, 0, NAN), 1, 0, 0, 10, 20, 1, 2, 0); });
  Step(3);
  // Both shots are aimed like those that hit in the other tests, so zero hits means they were
  // dropped and did not miss.
  EXPECT_EQ(post.hits, 0);
  EXPECT_EQ(host.GetLog().Count("Dropped a message from"), 2u) << "both count against the peer";
}

TEST_F(CharacterSystemTest, PlacingAtSpawnResetsTheInterpolationEverywhere) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Runtime& watcher = Join(host, "watcher");
  CharacterSystem& server = Player(host, client, 2);
  Player(host, watcher, 3);
  // Called on the server, which must pass the place on to the owner and the watcher as well as use
  // it itself.
  On(host, [&] { server.CmdOnSpawned(Vec3(7, 0, -3)); });
  Step(3);
  for (Runtime* machine : {&host, &client, &watcher}) {
    SCOPED_TRACE(machine->Options().name);
    CharacterSystem& copy = Copy(*machine, server);
    EXPECT_EQ(copy.GetTransform().Position(), Vec3(7, 0, -3));
    // The interpolation fields must jump along with the transform. A leftover old value would make
    // copies glide back towards the previous place, so the comparisons are exact.
    EXPECT_EQ(copy.positionLate, Vec3(7, 0, -3));
    EXPECT_EQ(copy.positionLastTrip, Vec3(7, 0, -3));
  }
}

}  // namespace
}  // namespace morkel::test
