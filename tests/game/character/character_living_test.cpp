// character_living_test.cpp: hunger and thirst across machines: the timers (followed by the owner's
// machine only), starvation damage, the commands and their caps, the respawn refill.
#include "game/character/character_living.h"

#include "game/combat/damage_manager.h"
#include "tests/game/character/character_session.h"

namespace morkel::test {
namespace {

// Exercises the hunger and thirst levels on a host with joined clients, where the server holds the
// values and the owner's copy follows them. Tests change the levels with setters on the host or
// with commands on the owner's copy, then step until the change has crossed over. HostNow reads
// the host's clock, so that waits can aim at fixed moments of the session.
class CharacterLivingTest : public CharacterSession {
 protected:
  double HostNow(Runtime& host) {
    // Time::Now() answers for the current runtime, so the host has to be made current first.
    RuntimeScope scope(host);
    return Time::Now();
  }
};

TEST_F(CharacterLivingTest, LevelsFallOneSecondAfterStartThenEveryFifteenAndTenSeconds) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  Runtime& other = Join(host, "other");
  CharacterLiving* living = PlayerOf<CharacterLiving>(host, client);
  ASSERT_NE(living, nullptr);
  CharacterLiving* copy = CopyOf<CharacterLiving>(client, IdOf(*living));
  CharacterLiving* theirs = CopyOf<CharacterLiving>(other, IdOf(*living));
  ASSERT_TRUE(copy && theirs);
  struct Check {
    double until;  // seconds since the host started
    int hungry, water;
  };
  // Checks lie 0.1 s on either side of a loss. Hunger falls at 1 and 16 s, thirst at 1, 11 and 21
  // s, which leaves 98 and 97 at 21.1 s.
  const Check checks[] = {{0.9, 100, 100}, {1.1, 99, 99}, {10.9, 99, 99}, {11.1, 99, 98},
                          {15.9, 99, 98},  {16.1, 98, 98}, {21.1, 98, 97}};
  for (const Check& check : checks) {
    // Joining has already used some of the host's time, so only the remainder up to the absolute
    // moment is stepped.
    StepSeconds(check.until - HostNow(host));
    SCOPED_TRACE(check.until);
    EXPECT_EQ(living->Hungry, check.hungry);
    EXPECT_EQ(living->Water, check.water);
  }
  Step(6);  // the owner's copy follows the server's values
  EXPECT_EQ(copy->Hungry, 98);
  EXPECT_EQ(copy->Water, 97);
  // Nobody else sees them: other machines are not sent them (they keep the full state's empty value).
  EXPECT_EQ(theirs->Hungry, 0);
  EXPECT_EQ(theirs->Water, 0);
}

TEST_F(CharacterLivingTest, StarvationKillsAHundredHealthCharacterWithinThirtyFourSecondsCreditingItself) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterLiving* living = PlayerOf<CharacterLiving>(host, client);
  ASSERT_NE(living, nullptr);
  DamageManager* damage = living->GetComponent<DamageManager>();
  On(host, [&] {
    // A recognisable id, so that LastHitByID can show the character itself was credited.
    damage->SetNetID(42);
    living->SetHungry(0);
    living->SetWater(0);
  });
  StepSeconds(32);
  // The two checks enclose the death: still alive with at most 7 health after 32 s, dead by 34.5
  // s.
  EXPECT_TRUE(damage->IsAlive);
  EXPECT_LE(damage->HP, 7);
  StepSeconds(2.5);
  EXPECT_FALSE(damage->IsAlive);
  EXPECT_EQ(damage->HP, 0);
  EXPECT_EQ(damage->LastHitByID, 42);
  EXPECT_EQ(living->Hungry, 0) << "no wrap below zero";
  EXPECT_EQ(living->Water, 0);
}

TEST_F(CharacterLivingTest, TheOwnersCommandsRaiseLevelsAndHealthUpToTheirMaxima) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterLiving* living = PlayerOf<CharacterLiving>(host, client);
  ASSERT_NE(living, nullptr);
  DamageManager* damage = living->GetComponent<DamageManager>();
  CharacterLiving* own = CopyOf<CharacterLiving>(client, IdOf(*living));
  ASSERT_NE(own, nullptr);
  // The damage takes health from 100 to 70, so the first Healing(20) gives 90 and the second would
  // pass the maximum. Hunger at 80 plus 50 passes its maximum too.
  On(host, [&] {
    living->SetHungry(80);
    living->SetWater(250);  // capped at the next frame
    damage->ApplyDamage(30, Vector3::up, -1, 0);
  });
  Step(3);
  EXPECT_EQ(living->Water, 100);
  On(client, [&] {
    own->Eating(50);
    own->Drinking(255);
    own->Healing(20);
  });
  Step(4);
  EXPECT_EQ(living->Hungry, 100);
  EXPECT_EQ(living->Water, 100);
  EXPECT_EQ(damage->HP, 90);
  On(client, [&] { own->Healing(20); });  // a snack's amounts (the fixtures' catalogue)
  Step(4);
  EXPECT_EQ(damage->HP, damage->HPmax);
  EXPECT_EQ(own->Hungry, 100);
}

TEST_F(CharacterLivingTest, CommandsOutsideASessionAreRefusedAndClientsTimersDoNothing) {
  Runtime& alone = Machine("alone");
  On(alone, [&] {
    GameObject& object = alone.Instantiate(*alone.Templates().Get("character/Walker"));
    CharacterLiving* living = object.GetComponent<CharacterLiving>();
    living->Eating(5);
    // Calling the timer's method directly must leave the level at 100 on a machine without a
    // session.
    living->hungryUpdate();
    EXPECT_EQ(living->Hungry, 100);
  });
  EXPECT_TRUE(alone.GetLog().Contains("Command function CmdEatUpdate called on server."));
}

TEST_F(CharacterLivingTest, RespawnRefillsBothLevels) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  CharacterLiving* living = PlayerOf<CharacterLiving>(host, client);
  ASSERT_NE(living, nullptr);
  DamageManager* damage = living->GetComponent<DamageManager>();
  // Low levels that differ from each other and from 100 make sure the values read after the
  // respawn come from the refill.
  On(host, [&] {
    living->SetHungry(3);
    living->SetWater(4);
    damage->ApplyDamage(255, Vector3::up, -1, 0);
  });
  Step(3);
  // The respawn is asked for on the owner's copy; the steps after it cover the way to the server
  // and the way back.
  On(client, [&] { CopyOf<DamageManager>(client, IdOf(*living))->ReSpawn(-1); });
  Step(4);
  EXPECT_EQ(living->Hungry, 100);
  EXPECT_EQ(living->Water, 100);
  EXPECT_EQ(CopyOf<CharacterLiving>(client, IdOf(*living))->Water, 100);
}

}  // namespace
}  // namespace morkel::test
