// damage_rule_test.cpp: the server's damage rule, the health cap, the dead body with its pose and push,
// quitting, and the bytes of the synchronized state of damage managers and damage sources.
#include "game/combat/damage_base.h"
#include "runtime/physics/physics.h"
#include "tests/game/combat/combat_session.h"

namespace morkel::test {
namespace {

// Kills and damages single targets on a host and checks what the server's rule leaves behind:
// health, the alive flag, the recorded killer, dead bodies and logged events. The session tests
// change state inside On(host, ...) and read the result straight away, stepping only where an
// effect needs a later frame or elapsed time. The last test needs no session: it builds its own
// runtime and compares written state byte for byte, so reordering the synchronized fields or
// changing their encoding shows up there.
class DamageRuleTest : public CombatSession {};

TEST_F(DamageRuleTest, TheServerLowersHealthKillsAtZeroAndSparesTeamMates) {
  struct Case {
    const char* name;
    uint8_t hp;
    uint8_t damage;
    uint8_t targetTeam;
    uint8_t attackerTeam;
    uint8_t hpAfter;
  };
  // Sharing a team spares the target only for a team other than 0: 2 against 2 leaves 40, while 0
  // against 0 takes the full 50 and kills. The 255 row guards the unsigned subtraction: 40 - 255
  // in eight bits would wrap to 41 instead of stopping at 0.
  const Case cases[] = {
      {"damage equal to health kills", 40, 40, 0, 0, 0},
      {"one less leaves 1", 40, 39, 0, 0, 1},
      {"more than health kills", 40, 255, 0, 0, 0},
      {"damage 0 changes nothing", 40, 0, 0, 0, 40},
      {"damage 0 never kills", 1, 0, 0, 0, 1},
      {"team 2 cannot hurt team 2", 40, 50, 2, 2, 40},
      {"team 0 hurts team 0", 40, 50, 0, 0, 0},
      {"team 0 hurts team 2", 40, 10, 2, 0, 30},
      {"team 2 hurts team 0", 40, 10, 0, 2, 30},
      {"team 3 hurts team 2", 40, 10, 2, 3, 30},
  };
  Runtime& host = StartHost();
  // One host serves all rows and no frame passes between them, so bodies and log lines pile up.
  // The expected count therefore runs along with the rows and ends at 3.
  size_t deaths = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDamage& target = SpawnTarget(host, [&](RecordingDamage& damage) {
      damage.HP = c.hp;
      damage.Team = c.targetTeam;
      damage.NetID = 20;
    });
    On(host, [&] { target.ApplyDamage(c.damage, Vec3(0, 0, 1), 7, c.attackerTeam); });
    bool dies = c.hpAfter == 0;
    deaths += dies;
    EXPECT_EQ(target.HP, c.hpAfter);
    EXPECT_EQ(target.IsAlive, !dies);
    // The attacker is recorded only by the lethal hit: a target that survives keeps -1 even though
    // 7 was passed in.
    EXPECT_EQ(target.LastHitByID, dies ? 7 : -1);
    EXPECT_EQ(DeadBodies(host), deaths);
    EXPECT_EQ(Logged(host, "event: OnKilled 7 20 Kill"), deaths);
  }
}

TEST_F(DamageRuleTest, HealthAboveItsMaximumIsPulledDownOnTheNextFrame) {
  Runtime& host = StartHost();
  RecordingDamage& target = SpawnTarget(host);
  // SetHP itself does not clamp. 250 fits the eight-bit field and stays there until the target's
  // next frame brings it down to 100.
  On(host, [&] { target.SetHP(250); });
  EXPECT_EQ(target.HP, 250);
  EXPECT_TRUE(target.IsAlive);
  Step();
  EXPECT_EQ(target.HP, 100);
}

TEST_F(DamageRuleTest, TheDeadBodyTakesTheLivingPoseAndIsPushedAlongTheKillingHit) {
  Runtime& host = StartHost();
  RecordingDamage& target = SpawnTarget(host, [](RecordingDamage& damage) {
    // The position off the origin and the quarter turn make a body left in its template's own pose
    // fail the comparison below.
    damage.GetTransform().SetPositionAndRotation(Vec3(3, 0, 4), Euler(Vec3(0, 90, 0)));
    damage.dieByLifeTime = true;
  });
  Transform& living = target.GetTransform();
  On(host, [&] { target.ApplyDamage(100, Vec3(0, 0, 2), 7, 0); });

  std::vector<GameObject*> bodies = host.FindGameObjectsWithTag("DeadBody");
  ASSERT_EQ(bodies.size(), 1u);
  Transform& dead = bodies[0]->GetTransform();
  for (const char* bone : {"Body", "Body/Head"}) {
    SCOPED_TRACE(bone);
    EXPECT_LT(Distance(dead.Find(bone)->Position(), living.Find(bone)->Position()), 1e-4f);
    EXPECT_LT(Angle(dead.Find(bone)->Rotation(), living.Find(bone)->Rotation()), 0.01f);
  }
  Transform* strap = dead.Find("Body/Strap");
  EXPECT_LT(Distance(strap->LocalPosition(), Vec3(0, 0.2f, 0.3f)), 1e-5f) << "a bone without a counterpart keeps its pose";
  auto* body = dead.Find("Body")->GetGameObject().GetComponent<Rigidbody>();
  // The killing hit's direction (0, 0, 2) has to come out as velocity (0, 0, 10), five times as
  // long and with no sideways part.
  EXPECT_LT(Distance(body->Velocity(), Vec3(0, 0, 10)), 1e-4f);

  EXPECT_EQ(target.DeadReplaceLifeTime, 3) << "dieByLifeTime shortens the dead body's stay";
  // The checks at 2.9 and 3.1 seconds bracket the 3 second stay.
  StepSeconds(2.9);
  EXPECT_EQ(DeadBodies(host), 1u);
  StepSeconds(0.2);
  EXPECT_EQ(DeadBodies(host), 0u);
}

TEST_F(DamageRuleTest, AQuittingMachineSpawnsNoDeadBodyAndSkipsTheDestroyHook) {
  Runtime& host = StartHost();
  RecordingDamage& quitting = SpawnTarget(host);
  RecordingDamage& running = SpawnTarget(host);
  On(host, [&] {
    // The quit hook is called by hand on one target only. The runtime goes on, so the second
    // target shows that the destroy hook still runs for the rest.
    quitting.OnApplicationQuit();
    quitting.ApplyDamage(255, Vec3(1, 0, 0), 7, 0);
  });
  EXPECT_TRUE(Hidden(quitting));
  EXPECT_EQ(DeadBodies(host), 0u);
  On(host, [&] {
    Destroy(&quitting.GetGameObject());
    Destroy(&running.GetGameObject());
  });
  Step();
  EXPECT_EQ(Logged(host, "event: OnDestroyed"), 1u) << "only the object that was not quitting";
}

TEST_F(DamageRuleTest, StateBytesOfADamageManagerAndADamageSource) {
  Runtime runtime({.name = "t", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& object = runtime.CreateGameObject("Tank");
  auto& damage = object.AddComponent<DamageManager>();
  damage.HP = 100;
  damage.Team = 2;
  damage.NetID = -1;
  damage.UserID = "u1";
  damage.UserName = "Ann";
  damage.LastHitByID = 300;

  NetWriter owner;
  WriteFullState(damage, owner, true);
  // Integers take seven bits per byte, low bits first, with the top bit meaning that more follows:
  // 300 becomes 0xAC 0x02, and -1, written as an unsigned 32-bit value, fills five bytes. Strings
  // carry their length in front.
  EXPECT_EQ(owner.Bytes(), (std::vector<uint8_t>{0x64, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x02, 'u', '1', 0x03, 'A',
                                                 'n', 'n', 0xAC, 0x02}));
  NetWriter others;
  WriteFullState(damage, others, false);
  // For machines other than the owner's the user ID is written as an empty string, not left out.
  // Its length byte 0 keeps the later fields in the same order for the reader.
  EXPECT_EQ(others.Bytes(), (std::vector<uint8_t>{0x64, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x03, 'A', 'n', 'n',
                                                  0xAC, 0x02}));
  NetWriter update;
  // Mask bits follow the field order of the full state: 0x21 is bit 0 (HP) plus bit 5
  // (LastHitByID), and only those two values follow the mask.
  WriteUpdate(damage, update, 0x21);
  EXPECT_EQ(update.Bytes(), (std::vector<uint8_t>{0x21, 0x64, 0xAC, 0x02})) << "mask, HP, LastHitByID";

  auto& source = runtime.CreateGameObject("Grenade").AddComponent<DamageBase>();
  source.OwnerID = -1;
  source.OwnerTeam = 3;
  NetWriter sourceState;
  WriteFullState(source, sourceState);
  EXPECT_EQ(sourceState.Bytes(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x03}));
  NetWriter sourceUpdate;
  // Bit 1 is the second field, OwnerTeam; OwnerID before it has bit 0 and is not sent.
  WriteUpdate(source, sourceUpdate, 0x2);
  EXPECT_EQ(sourceUpdate.Bytes(), (std::vector<uint8_t>{0x02, 0x03}));
}

}  // namespace
}  // namespace morkel::test
