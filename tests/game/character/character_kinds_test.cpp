// character_kinds_test.cpp: the player, human and animal kinds across machines: a death's score calls,
// kill line and backpack, a character without an animator, the camera pitch every machine sees and the
// remote bend, the animator parameters the kinds write.
#include "game/character/animal_character.h"
#include "game/character/character_animation.h"
#include "game/character/character_inventory.h"
#include "game/character/character_kind_steps.h"
#include "game/character/human_character.h"
#include "game/character/player_character.h"
#include "game/items/item_backpack.h"
#include "game/items/item_manager.h"
#include "game/core/morkel.h"
#include "game/network/network_sync_object.h"
#include "game/network/score_manager.h"
#include "runtime/anim/anim.h"
#include "tests/game/character/character_session.h"

#include <map>

namespace morkel::test {
namespace {

// Plays whole sessions with several machines in one process and compares what each machine ends up
// with. Tests with more than one machine start a host, join clients, and use Player to give a
// character its identity and Copy to reach the same character on another machine. Changes are made
// inside On for the machine concerned, and Step then gives the messages time to travel. The tests
// on a single machine need no session and drive the components directly.
class CharacterKindsTest : public CharacterSession {
 protected:
  // A watcher installed by a test holds references to that test's locals, so it must not stay
  // behind when the test ends early.
  void TearDown() override { character_kinds::WatchScores({}); }

  // Gives `machine` the session object with its score manager.
  void AddScores(Runtime& machine) {
    On(machine, [&] {
      GameObject& session = machine.CreateGameObject("Session");
      session.AddComponent<ScoreManager>();
      session.AddComponent<NetworkSyncObject>();
    });
  }
  // The server's copy of `client`'s character with a player identity `client` takes as its own.
  CharacterSystem& Player(Runtime& host, Runtime& client, int32_t netID) {
    // The host may also be passed as `client`, which gives the host's own player its identity in
    // the same way.
    CharacterSystem* character = PlayerOf<CharacterSystem>(host, client);
    EXPECT_NE(character, nullptr);
    std::string user = "u" + std::to_string(netID);
    On(host, [&] {
      character->SetNetID(netID);
      character->SetUserID(user);
    });
    // The string must equal the one set on the server: id 1 becomes "u1" on both sides.
    SetLocalUser(client, user);
    Step(3);
    return *character;
  }
  template <class T>
  T& Copy(Runtime& machine, const Component& of) {
    // Machines have separate objects, so the copy is looked up by id; the pointer passed in
    // belongs to another machine.
    T* copy = CopyOf<T>(machine, IdOf(of));
    EXPECT_NE(copy, nullptr);
    return *copy;
  }
};

TEST_F(CharacterKindsTest, ADeathScoresOncePostsAtMostOneKillLineAndDropsOneBackpack) {
  playerTemplate_ = "character/Fighter";
  struct Case {
    const char* what;
    int32_t killer;  // the victim is 1, the host's player 2
    std::map<std::string, int> calls;  // on each machine
  };
  // The numbers are the player, then kills, then deaths: the victim gets "1 0 1" and the killer "2
  // 1 0". When both are player 1, only the death counts, with no kill and no kill line.
  const Case cases[] = {
      {"a kill by another", 2,
       {{"UpdatePlayerScore 1 0 1", 1}, {"UpdatePlayerScore 2 1 0", 1}, {"AddKillText 2 1 0", 1}}},
      {"a suicide", 1, {{"UpdatePlayerScore 1 0 1", 1}}},
  };
  // Numbers the machine names so that the rounds stay apart ("host1", "host2"); the same names are
  // the keys of `seen`.
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    Runtime& host = StartHostOn(Machine("host" + std::to_string(round)), false);
    Runtime& client = Join(host, "client" + std::to_string(round));
    AddScores(host);
    AddScores(client);
    CharacterSystem& victim = Player(host, client, 1);
    Player(host, host, 2);
    CharacterSystem& own = Copy<CharacterSystem>(client, victim);
    // The apples go in through the owner's own copy, and the steps that follow leave time for them
    // to reach the host before the death.
    On(client, [&] {
      ItemData* apple = Morkel::itemManager()->GetItem(0);
      ASSERT_NE(apple, nullptr);
      own.inventory->AddItemByItemData(apple, 2, -1, -1);
    });
    Step(5);
    std::map<std::string, std::map<std::string, int>> seen;
    // Runtime::Current() is the machine making the call, so calls are counted per machine, and one
    // made twice shows as 2 instead of passing unnoticed.
    character_kinds::WatchScores([&](const std::string& call, int a, int b, int d) {
      std::string line = call + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d);
      ++seen[Runtime::Current().Options().name][line];
    });
    // Damage is applied once and only on the host; whatever the client records has to follow from
    // that.
    On(host, [&] { victim.ApplyDamage(255, Vec3(0, 0, 1), c.killer, 0); });
    Step(20);
    // Must come before `seen` goes out of scope at the end of the round, because the watcher
    // refers to it.
    character_kinds::WatchScores({});
    // Comparing whole maps fails on an extra call as well as on a missing or repeated one.
    EXPECT_EQ(seen[host.Options().name], c.calls) << "on the host";
    EXPECT_EQ(seen[client.Options().name], c.calls) << "on the client";
    On(host, [&] { EXPECT_EQ(host.FindObjectsOfType<ItemBackpack>().size(), 1u); });
    On(client, [&] { EXPECT_EQ(client.FindObjectsOfType<ItemBackpack>().size(), 1u); });
  }
}

TEST_F(CharacterKindsTest, ACharacterWithoutAnAnimatorStillWalksAndSynchronizes) {
  for (const char* kind : {"character/Walker", "character/Shambler"}) {
    SCOPED_TRACE(kind);
    playerTemplate_ = kind;
    // Cuts the ten characters of "character/", so "character/Walker" gives the machine name
    // "hostWalker".
    std::string tag = std::string(kind).substr(10);
    Runtime& host = StartHostOn(Machine("host" + tag), false);
    Runtime& client = Join(host, "client" + tag);
    CharacterSystem& server = Player(host, client, 1);
    CharacterSystem& own = Copy<CharacterSystem>(client, server);
    On(client, [&] { EXPECT_EQ(character_kinds::FindAnimator(own), nullptr); });
    // The move is made on the owner's copy and checked on the host's object, so the test passes
    // only if the pose travels from the owner to the server.
    On(client, [&] { own.GetTransform().SetPosition(Vec3(2, 0, 3)); });
    Step(30);
    EXPECT_TRUE(own.IsMine);
    EXPECT_LT(Distance(server.GetTransform().Position(), Vec3(2, 0, 3)), 0.05f) << "the owner's pose reached the host";
  }
}

TEST_F(CharacterKindsTest, TheCameraPitchOfAClientsCharacterIsTheSameOnTheHostAndASecondClient) {
  playerTemplate_ = "character/Fighter";
  Runtime& host = StartHost();
  Runtime& first = Join(host, "first");
  Runtime& second = Join(host, "second");
  CharacterSystem& looker = Player(host, first, 1);
  Player(host, second, 2);
  Step(5);
  CharacterAnimation& own = Copy<CharacterAnimation>(first, looker);
  On(first, [&] { own.GetGameObject().Child("Rig")->GetTransform().SetLocalRotation(Euler(30, 0, 0)); });
  Step(30);
  // A pitch of 30 degrees down, with the standing body's -90, bends the chest half of it forward.
  const float sent = 30 - 90;
  const Quat bend = Euler(15, 0, 0);
  // Neither of these machines owns the character, so both values can only have come over the
  // network.
  for (Runtime* machine : {&host, &second}) {
    SCOPED_TRACE(machine->Options().name);
    CharacterAnimation& copy = Copy<CharacterAnimation>(*machine, looker);
    EXPECT_NEAR(copy.cameraRotationSync, sent, 1e-3f);
    EXPECT_LT(Angle(copy.UpperBodyRotation, bend), 0.1f);
    Transform& torso = copy.GetGameObject().Child("Body/Torso")->GetTransform();
    EXPECT_LT(Angle(torso.LocalRotation(), bend), 0.1f) << "the joint pass shows the bend";
  }
  EXPECT_LT(Angle(own.UpperBodyRotation, bend), 0.1f) << "the owner bends the same";

  // A finite pitch outside -360 ... 360 is refused.
  On(first, [&] { own.GetGameObject().Child("Rig")->GetTransform().SetLocalRotation(Euler(0, 0, 0)); });
  // Calls the command directly, so the value does not depend on how the owner works out its pitch.
  On(first, [&] { own.CallCommand(&CharacterAnimation::CmdCameraUpdate, 400.0f); });
  Step(2);
  // Rules out only the refused value; which valid pitch the host holds at this moment is left
  // open.
  EXPECT_NE(Copy<CharacterAnimation>(host, looker).cameraRotationSync, 400.0f);
}

TEST_F(CharacterKindsTest, ARemoteBendWithAnOffsetOffItsAxisStaysPut) {
  Runtime& alone = Machine("alone");
  On(alone, [&] {
    GameObject& object = alone.Instantiate(*alone.Templates().Get("character/Fighter"));
    CharacterAnimation& bend = *object.GetComponent<CharacterAnimation>();
    bend.Offset = Vec3(45, 20, 10);
    // The expected 15 degrees about x equal half of -60 plus the offset's 45; the offset's 20 and
    // 10 should appear unchanged on the other axes.
    bend.cameraRotationSync = -60;
  });
  CharacterAnimation* bend = nullptr;
  On(alone, [&] { bend = alone.FindObjectOfType<CharacterAnimation>(); });
  Step(30);
  Quat settled = bend->UpperBodyRotation;
  EXPECT_LT(Angle(settled, Euler(15, 20, 10)), 0.1f);
  // Four times the settling time, so an offset applied again on top of the last result would have
  // turned the body visibly further.
  Step(120);
  EXPECT_LT(Angle(bend->UpperBodyRotation, settled), 0.01f) << "the off-axis angles never add up";
}

TEST_F(CharacterKindsTest, TheKindsWriteTheirMovementParametersAtTheirThresholds) {
  Runtime& alone = Machine("alone");
  On(alone, [&] {
    GameObject& object = alone.Instantiate(*alone.Templates().Get("character/Fighter"));
    auto& player = *object.GetComponent<PlayerCharacter>();
    Animator& animator = *object.GetComponent<Animator>();
    struct Case {
      float magnitude;
      int lowerState;
    };
    // The threshold is exclusive: exactly 0.4 still stands, 0.41 moves.
    for (Case c : {Case{0, 0}, Case{0.4f, 0}, Case{0.41f, 1}, Case{3, 1}}) {
      player.PlayMoveAnimation(c.magnitude);
      EXPECT_EQ(animator.GetInteger("LowerState"), c.lowerState) << c.magnitude;
    }
    // The attack that does not start goes first, because after the other call the trigger is set
    // and its absence could not be checked.
    player.PlayAttackAnimation(false, 4);
    EXPECT_EQ(animator.GetInteger("Shoot_Type"), 4);
    EXPECT_FALSE(animator.GetBool("Shoot")) << "only an attack that starts sets the trigger";
    player.PlayAttackAnimation(true, 2);
    EXPECT_TRUE(animator.GetBool("Shoot"));
    EXPECT_EQ(animator.GetInteger("Shoot_Type"), 2);
  });
}

TEST_F(CharacterKindsTest, AnAttackingAnimalStandsStillForItsStandDurationThenMovesAgain) {
  Runtime& alone = Machine("alone");
  AnimalCharacter* animal = nullptr;
  On(alone, [&] {
    GameObject& object = alone.CreateGameObject("Wolf");
    Animator& animator = object.AddComponent<Animator>();
    AnimatorController controller;
    // The animal is built by hand, so its controller has to declare the parameters itself before
    // the character is added.
    controller.parameters = {{.name = "Attacking", .type = "trigger"}, {.name = "StateAnimation", .type = "int"}};
    animator.SetController(controller);
    animal = &object.AddComponent<AnimalCharacter>();
  });
  Step(2);
  On(alone, [&] { animal->PlayAttackAnimation(true, 0); });
  EXPECT_EQ(animal->spdMovAtkMult, 0);
  // 0.4 s stays below the half second and the next 0.2 s passes it, at 0.6 s in all.
  StepSeconds(0.4);
  EXPECT_EQ(animal->spdMovAtkMult, 0) << "still within the half second";
  StepSeconds(0.2);
  EXPECT_EQ(animal->spdMovAtkMult, 1);
}

}  // namespace
}  // namespace morkel::test
