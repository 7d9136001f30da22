// character_actions_test.cpp: the weapon shot by catalogue index, the own attack, thrown and placed
// objects, and the chat relay.
#include "game/character/character_system.h"
#include "game/combat/damage_base.h"
#include "game/items/fps_item_equipment.h"
#include "game/network/chat_log.h"
#include "runtime/physics/physics.h"
#include "tests/game/character/character_session.h"

#include <limits>

namespace morkel::test {

// A first-person view that places and throws its Item.
class TestPutView : public FPSItemEquipment {
  MORKEL_COMPONENT(TestPutView, FPSItemEquipment)
 public:
  // The base's fields come first, then Item under its own name.
  void VisitFields(FieldVisitor& v) override {
    Base::VisitFields(v);
    v.Field("Item", Item);
  }
  // Placing and throwing share the one Item, so a single test view serves both kinds of request.
  GameObject* PlacedObject() const override { return Item.Get(); }
  GameObject* ThrownObject() const override { return Item.Get(); }
  Ref<GameObject> Item;
};

// Takes the identity a placed object is given.
class TestPlaced : public Component {
  MORKEL_COMPONENT(TestPlaced, Component)
 public:
  // The setters only record what arrives, for the tests to read back.
  void SetItemUID(std::string uid) { itemUID = uid; }
  void SetItemID(std::string id) { itemID = id; }
  void SetItemData(std::string data) { itemData = data; }
  std::string itemUID, itemID, itemData;
};

MORKEL_REGISTER_COMPONENT(TestPutView);
// Ties each message name to its setter. A name that does not match the sender's would leave its
// text empty, which the placing test notices for the two ids.
MORKEL_REGISTER_COMPONENT(TestPlaced, Receive("SetItemUID", &TestPlaced::SetItemUID),
                          Receive("SetItemID", &TestPlaced::SetItemID),
                          Receive("SetItemData", &TestPlaced::SetItemData));

namespace {

class CharacterActionsTest : public CharacterSession {
 protected:
  // The client's character exists twice: server_ is the host's object and own_ the client's copy
  // of it. Identity and team are set on the host, and the steps carry them over before any test
  // acts through own_.
  void SetUp() override {
    host_ = &StartHost();
    client_ = &Join(*host_, "client");
    server_ = PlayerOf<CharacterSystem>(*host_, *client_);
    ASSERT_NE(server_, nullptr);
    On(*host_, [&] {
      // Net id 2 and team 4 come back in the tests below as the ID and Team of each hit and as the
      // owner of thrown objects.
      server_->SetNetID(2);
      server_->SetUserID("u2");
      server_->SetTeam(4);
    });
    // The same user id as the host gave the character, so the client's local user and the
    // character match.
    SetLocalUser(*client_, "u2");
    Step(3);
    own_ = CopyOf<CharacterSystem>(*client_, IdOf(*server_));
    ASSERT_NE(own_, nullptr);
  }
  // Spawns a target on the host and steps until the client has its copy too. The result is the
  // host's counter; a test that wants the client's looks it up with CopyOf.
  HitCounter& SpawnPost(Vec3 position) {
    RuntimeScope scope(*host_);
    GameObject& post = host_->Instantiate(*host_->Templates().Get("character/Post"), position, morkel::Identity());
    EXPECT_TRUE(Net(*host_).Spawn(post));
    Step(3);
    return *post.GetComponent<HitCounter>();
  }
  template <class T>
  std::vector<T*> All(Runtime& machine) {
    // The search runs with the given machine as the current one; the scope ends on return, and the
    // pointers still belong to that machine.
    RuntimeScope scope(machine);
    return machine.FindObjectsOfType<T>();
  }

  Runtime* host_ = nullptr;
  Runtime* client_ = nullptr;
  CharacterSystem* server_ = nullptr;
  CharacterSystem* own_ = nullptr;
};

TEST_F(CharacterActionsTest, AWeaponShotTakesItsValuesFromTheCatalogueOnEveryMachine) {
  HitCounter& post = SpawnPost(Vec3(0, 1, 5));
  HitCounter* copy = CopyOf<HitCounter>(*client_, IdOf(post));
  ASSERT_NE(copy, nullptr);
  On(*client_, [&] { own_->DoDamageByItemIndex(Vec3(0, 1, 0), Vector3::forward, 1, 5); });
  Step(3);
  // Exactly 3 on both machines means that the shot ran once on each. Damage comes from the
  // catalogue entry, while ID and Team are those set on the host.
  for (HitCounter* counter : {&post, copy}) {
    EXPECT_EQ(counter->hits, 3) << "three rays, no spread";
    EXPECT_EQ(counter->last.Damage, 7);
    EXPECT_EQ(counter->last.ID, 2);
    EXPECT_EQ(counter->last.Team, 4);
  }
  On(*client_, [&] { own_->DoDamageByItemIndex(Vec3(0, 1, 0), Vector3::forward, 0, 5); });  // the apple
  On(*client_, [&] { own_->DoDamageByItemIndex(Vec3(0, 1, 0), Vector3::forward, 99, 5); });
  Step(3);
  EXPECT_EQ(post.hits, 3) << "an index without a weapon runs no shot";
}

TEST_F(CharacterActionsTest, TheServerTakesWeaponShotsNoFasterThanTheWeaponFires) {
  HitCounter& post = SpawnPost(Vec3(0, 1, 5));
  On(*client_, [&] {
    // All ten shots go out without a step between them, so no time passes in which the budget
    // could refill.
    for (int shot = 0; shot < 10; ++shot) own_->DoDamageByItemIndex(Vec3(0, 1, 0), Vector3::forward, 1, 5);
  });
  Step(3);
  EXPECT_EQ(post.hits, 9) << "a burst of three shots of three rays passes, the other seven are refused";
  EXPECT_TRUE(host_->GetLog().Contains("CmddoDamagebyItemIndex refused on"));
  // Long enough for at least one more shot: the 9 hits so far plus three rays make 12.
  StepSeconds(0.5);
  On(*client_, [&] { own_->DoDamageByItemIndex(Vec3(0, 1, 0), Vector3::forward, 1, 5); });
  Step(3);
  EXPECT_EQ(post.hits, 12) << "the budget refills at the weapon's rate";
}

TEST_F(CharacterActionsTest, TheOwnAttackRunsLocallyFirstThenOnEveryMachine) {
  // Much nearer than the post of the weapon tests, which stands at z = 5.
  HitCounter& post = SpawnPost(Vec3(0, 1, 0.9f));
  HitCounter* copy = CopyOf<HitCounter>(*client_, IdOf(post));
  ASSERT_NE(copy, nullptr);
  On(*client_, [&] { own_->DoDamage(); });
  // Must be read before the next step, while nothing has gone to the host and back.
  EXPECT_EQ(copy->hits, 1) << "the attacker's machine runs it at once";
  Step(3);
  EXPECT_EQ(post.hits, 1);
  // The attacker's copy counts its own early run and then the one sent to every machine, 1 + 1 =
  // 2, while the host counts only the latter.
  EXPECT_EQ(copy->hits, 2);
  EXPECT_EQ(post.last.Damage, 2);
  EXPECT_EQ(post.last.ID, 2);
}

TEST_F(CharacterActionsTest, AThrownObjectCarriesItsThrowerAndTheForce) {
  // Three requests in one go, so the unknown id in the last must not disturb the two before it.
  On(*client_, [&] {
    own_->CallCommand(&CharacterSystem::CmdRequestThrowObject, Vec3(0, 2, 0), morkel::Identity(),
                      std::string("MK2"), Vec3(0, 0, 3));
    own_->CallCommand(&CharacterSystem::CmdRequestThrowObject, Vec3(0, 2, 0), morkel::Identity(),
                      std::string("MK3"), Vec3(0, 0, 3));
    own_->CallCommand(&CharacterSystem::CmdRequestThrowObject, Vec3(0, 2, 0), morkel::Identity(),
                      std::string("nothing"), Vec3(0, 0, 3));
  });
  Step(5);
  std::vector<DamageBase*> thrown = All<DamageBase>(*host_);
  ASSERT_EQ(thrown.size(), 2u) << "the stone and the pebble; an unknown id spawns nothing";
  for (DamageBase* source : thrown) {
    // The client sent no owner with its request; the id and team come from the character that
    // asked.
    EXPECT_EQ(source->OwnerID, 2);
    EXPECT_EQ(source->OwnerTeam, 4);
    // Only an object with a body can be pushed, so one without is skipped. Both start at z = 0
    // with a force along z, so a greater z shows that the force was applied.
    if (Rigidbody* body = source->GetComponent<Rigidbody>()) {
      EXPECT_GT(body->GetTransform().Position().z, 0.01f) << "pushed along the force";
    }
  }
  std::vector<DamageBase*> seen = All<DamageBase>(*client_);
  // The owner must travel with the spawned object, or the client's copies would not know who threw
  // them.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->OwnerID, 2);
}

TEST_F(CharacterActionsTest, APlacedObjectGetsAFreshUniqueIdAndTheItemId) {
  Vec3 spot;
  // About 1.4 m from the character, so within the reach that the server checks.
  On(*host_, [&] { spot = server_->GetTransform().Position() + Vec3(1, 0, 1); });
  On(*client_, [&] {
    own_->CallCommand(&CharacterSystem::CmdRequestSpawnObject, spot, Euler(0, 90, 0), std::string("MK4"),
                      std::string());
  });
  Step(4);
  std::vector<TestPlaced*> placed = All<TestPlaced>(*host_);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->itemID, "MK4");
  EXPECT_EQ(placed[0]->itemData, "");
  // The request holds no unique id, so a filled one was made on the way to the object.
  EXPECT_FALSE(placed[0]->itemUID.empty());
  EXPECT_EQ(placed[0]->GetTransform().Position(), spot);
  EXPECT_EQ(All<TestPlaced>(*client_).size(), 1u);
}

// Every placement persists in the host's save, so the server takes only what a player could build.
TEST_F(CharacterActionsTest, AClientsPlacementOutOfReachWithDataOrTooFastChangesNothing) {
  Vec3 feet;
  On(*host_, [&] { feet = server_->GetTransform().Position(); });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case breaks one rule and keeps the others. NaN needs its own case because every ordered
  // comparison with it is false: a check that only asks whether the distance is greater than the
  // limit would let it through.
  struct Case {
    const char* what;
    Vec3 position;
    std::string itemID, itemData;
  } refused[] = {
      {"50 m away", feet + Vec3(50, 0, 0), "MK4", ""},
      {"not a number", Vec3(nan, 0, 0), "MK4", ""},
      {"with a data text", feet + Vec3(1, 0, 0), "MK4", "door:open"},
      {"an item that places nothing", feet + Vec3(1, 0, 0), "MK0", ""},
  };
  // The cases go one by one with steps between, so a placement that slips through is reported
  // under its own name.
  for (const Case& request : refused) {
    On(*client_, [&] {
      own_->CallCommand(&CharacterSystem::CmdRequestSpawnObject, request.position, morkel::Identity(), request.itemID,
                        request.itemData);
    });
    Step(4);
    EXPECT_TRUE(All<TestPlaced>(*host_).empty()) << request.what;
  }
  EXPECT_TRUE(host_->GetLog().Contains("CmdRequestSpawnObject refused")) << "the reason is logged";

  // Six good requests at the same spot without a step between them, so only the rate can refuse
  // one.
  On(*client_, [&] {
    for (int i = 0; i < 6; ++i)
      own_->CallCommand(&CharacterSystem::CmdRequestSpawnObject, feet + Vec3(1, 0, 0), morkel::Identity(),
                        std::string("MK4"), std::string());
  });
  Step(4);
  EXPECT_EQ(All<TestPlaced>(*host_).size(), 5u) << "the sixth within a second is refused";
}

TEST_F(CharacterActionsTest, ChatLinesReachEveryMachinesLog) {
  // The name is set on the host and given time to spread before the first line is sent.
  On(*host_, [&] { server_->SetUserName("Ann"); });
  Step(3);
  On(*client_, [&] { own_->SendChatMessage("hello there"); });
  Step(4);
  // Sent only after the first line has had its steps, which fixes the order expected in the log.
  On(*client_, [&] { own_->SendChatMessage("bye"); });
  Step(4);
  for (Runtime* machine : {host_, client_}) {
    SCOPED_TRACE(machine->Options().name);
    // Each machine holds a single log. Every line in it is preceded by a newline, so the text
    // starts with one and has none at its end.
    std::vector<ChatLog*> chats = All<ChatLog>(*machine);
    ASSERT_EQ(chats.size(), 1u);
    // The server relays what was typed under the sending character's own name.
    EXPECT_EQ(chats[0]->Log, "\n" + ChatLog::ComposeLine("Ann", "hello there") + "\n" + ChatLog::ComposeLine("Ann", "bye"));
    EXPECT_TRUE(chats[0]->showLog);
  }
}

}  // namespace
}  // namespace morkel::test
