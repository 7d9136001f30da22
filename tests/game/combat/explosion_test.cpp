// explosion_test.cpp: the blast: the team rule, one hit per damageable object through its nearest hit
// box, scenery that shields, one push per body, a collider at the centre, and the removal.
#include "game/combat/explosion.h"
#include "game/combat/light_flash.h"
#include "runtime/render/light.h"
#include "runtime/physics/physics.h"
#include "tests/game/combat/combat_session.h"

#include <cmath>

namespace morkel::test {
namespace {

// Sets off blasts among placed targets and crates and checks who is hurt, what is pushed and when
// the blast goes away. Place and Blast create plain local objects on one machine, while TargetAt
// goes through the session's SpawnTarget, with position and team set in its setup callback. Blast
// hands back the explosion before any frame has run, so tests configure it first and then step to
// let it act. One test instead calls Reached and PackageFor directly to look at a single push.
class ExplosionTest : public CombatSession {
 protected:
  // A local copy of template `name` at `position`.
  GameObject& Place(Runtime& machine, const std::string& name, Vec3 position) {
    // The scope ends when this function returns, so the setup given to Blast runs outside it.
    RuntimeScope scope(machine);
    return machine.Instantiate(*machine.Templates().Get(name), position, Quat(1, 0, 0, 0));
  }
  // A "combat/Blast" at `position`, given `setup` before it starts.
  template <class F>
  Explosion& Blast(Runtime& machine, Vec3 position, F&& setup) {
    Explosion& blast = *Place(machine, "combat/Blast", position).GetComponent<Explosion>();
    setup(blast);
    return blast;
  }
  Explosion& Blast(Runtime& machine, Vec3 position) {
    return Blast(machine, position, [](Explosion&) {});
  }
  // A target standing at `feet` on team `team`.
  RecordingDamage& TargetAt(Runtime& host, Vec3 feet, uint8_t team = 0) {
    return SpawnTarget(host, [&](RecordingDamage& damage) {
      damage.GetTransform().SetPosition(feet);
      damage.Team = team;
    });
  }
};

TEST_F(ExplosionTest, TheTeamRuleFollowsIgnoreTeam) {
  struct Case {
    bool ignoreTeam;
    uint8_t thrower, mate, stranger;  // health afterwards
  };
  Runtime& host = StartHost(true);
  float x = 0;  // each case far from the others
  // The blast takes 30 here, 100 to 70. With IgnoreTeam the owner's team 2 is spared, thrower
  // included; without it the thrower is hurt by its own blast like the others.
  for (const Case& c : {Case{true, 100, 100, 70}, Case{false, 70, 70, 70}}) {
    SCOPED_TRACE(c.ignoreTeam ? "IgnoreTeam" : "no IgnoreTeam");
    // All three stand 3 units from the centre, so a difference in health can come only from the
    // team rule, not from distance.
    RecordingDamage& thrower = TargetAt(host, Vec3(x + 3, 0, 0), 2);
    RecordingDamage& mate = TargetAt(host, Vec3(x - 3, 0, 0), 2);
    RecordingDamage& stranger = TargetAt(host, Vec3(x, 0, 3), 3);
    // The id matches the blast's OwnerID, so this target really is the owner and not just another
    // member of team 2.
    On(host, [&] { thrower.SetNetID(11); });
    Blast(host, Vec3(x, 1, 0), [&](Explosion& blast) {
      blast.IgnoreTeam = c.ignoreTeam;
      blast.OwnerID = 11;
      blast.OwnerTeam = 2;
    });
    Step(2);
    EXPECT_EQ(thrower.HP, c.thrower);
    EXPECT_EQ(mate.HP, c.mate);
    EXPECT_EQ(stranger.HP, c.stranger);
    x += 100;
  }
}

TEST_F(ExplosionTest, ATargetBesideAWallAndACrateIsHurtOnceAndTheWallShieldsWhatIsBehindIt) {
  Runtime& host = StartHost(true);
  RecordingDamage& beside = TargetAt(host, Vec3(2, 0, 0));
  RecordingDamage& behind = TargetAt(host, Vec3(0, 0, -4));
  // The wall stands at z = -1.5, between the centre at 0 and the target at -4.
  Place(host, "combat/Wall", Vec3(0, 1, -1.5f));
  GameObject& crate = Place(host, "combat/Crate", Vec3(-1.5f, 1, 0));
  Step(2);
  Blast(host, Vec3(0, 1, 0));
  Step(2);
  EXPECT_EQ(beside.HP, 70) << "its body (nearest) takes the one hit, its head none";
  EXPECT_EQ(behind.HP, 100);
  // The crate lies at x = -1.5, so away from the centre means a negative x velocity.
  EXPECT_LT(crate.GetComponent<Rigidbody>()->Velocity().x, 0) << "pushed away from the centre";
}

TEST_F(ExplosionTest, ABodyIsPushedOnceHoweverManyCollidersItHas) {
  Runtime& machine = Machine("solo");
  Rigidbody& whole = *Place(machine, "combat/Crate", Vec3(1.5f, 1, 0)).GetComponent<Rigidbody>();
  // This crate has the same offset of 1.5 from its own blast, 100 units away, so the two pushes
  // can be compared without either blast reaching the other crate.
  Rigidbody& split = *Place(machine, "combat/SplitCrate", Vec3(101.5f, 1, 0)).GetComponent<Rigidbody>();
  Step(2);
  Blast(machine, Vec3(0, 1, 0));
  Blast(machine, Vec3(100, 1, 0));
  Step(2);
  // This comes first because two crates that were not pushed at all would also have equal
  // velocities.
  EXPECT_GT(whole.Velocity().x, 0.01f);
  EXPECT_NEAR(split.Velocity().x, whole.Velocity().x, 1e-4f) << "two colliders, one push";
  EXPECT_NEAR(split.Velocity().y, whole.Velocity().y, 1e-4f);
}

TEST_F(ExplosionTest, AColliderAtTheCentreIsReachedStraightUp) {
  Runtime& machine = Machine("solo");
  // The crate sits exactly on the blast's centre, so the vector between them has length zero and
  // gives no direction; dividing by that length would produce NaN.
  Rigidbody& body = *Place(machine, "combat/Crate", Vec3(0, 1, 0)).GetComponent<Rigidbody>();
  Step(2);
  Explosion& blast = Blast(machine, Vec3(0, 1, 0));
  std::vector<Explosion::Reach> reached;
  On(machine, [&] { reached = blast.Reached(); });
  ASSERT_EQ(reached.size(), 1u);
  // The package has to fall back to straight up with the full force: (0, Force, 0).
  const DamagePackage pack = blast.PackageFor(reached[0]);
  EXPECT_EQ(pack.Direction.x, 0);
  EXPECT_EQ(pack.Direction.y, blast.Force);
  EXPECT_EQ(pack.Direction.z, 0);
  Step(2);
  const Vec3 velocity = body.Velocity();
  // A NaN in the push would spread into the body's velocity, so the real blast is run as well, not
  // only the package examined.
  EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z));
}

TEST_F(ExplosionTest, ABlastWithNothingInReachStillRemovesItselfAfterItsDuration) {
  Runtime& machine = Machine("solo");
  Blast(machine, Vec3(0, 50, 0));
  // Alive at 0.9 and gone at 1.1 seconds puts the removal at about one second, although no hit
  // ever triggered it.
  StepSeconds(0.9);
  EXPECT_EQ(machine.FindObjectsOfType<Explosion>().size(), 1u);
  StepSeconds(0.2);
  EXPECT_TRUE(machine.FindObjectsOfType<Explosion>().empty());
}

TEST_F(ExplosionTest, TheFlashFadesFromItsIntensityToDarkOverItsDurationAndGoesOut) {
  Runtime& machine = Machine("solo");
  Light* light = nullptr;
  On(machine, [&] {
    GameObject& flash = machine.CreateGameObject("Flash");
    light = &flash.AddComponent<Light>();
    light->SetType(LightType::Point);
    light->SetIntensity(4);
    flash.AddComponent<LightFlash>().Duration = 0.4f;
  });
  StepSeconds(0.2);
  // Half of the 0.4 seconds has passed: 4 * (1 - 0.2 / 0.4) = 2. The tolerance leaves room for the
  // frame at which the light is read.
  EXPECT_NEAR(light->Intensity(), 2.0f, 0.25f) << "half way, half as bright";
  EXPECT_TRUE(light->Enabled());
  StepSeconds(0.3);
  // At 0.5 seconds the fade is past its end, where the same formula would give 4 * (1 - 1.25) =
  // -1. The intensity must stop at exactly 0.
  EXPECT_EQ(light->Intensity(), 0.0f);
  EXPECT_FALSE(light->Enabled());
}

}  // namespace
}  // namespace morkel::test
