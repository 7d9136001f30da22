// ai_manager_test.cpp: the AI registry's cached tag lookups and grid conversions.
#include "game/ai/ai_manager.h"

#include "tests/game/ai/ai_session.h"

namespace morkel::test {
namespace {

// Checks the registry's answers against a scene of plain tagged objects on one machine, with no
// session started. A lookup returns the list cached for a tag and also marks the tag as wanted;
// the lists themselves are filled by refreshes that run as frames step. Tests therefore alternate
// lookups with steps, and the order matters: asking, stepping and asking again gives another
// answer than stepping alone.
class AIManagerTest : public AISession {
 protected:
  AIManager& Manager(Runtime& machine) {
    RuntimeScope scope(machine);
    return *machine.FindObjectOfType<AIManager>();
  }
};

TEST_F(AIManagerTest, TheFirstLookupAnswersNothingAndALaterOneThePlayersFoundThen) {
  Runtime& machine = Machine("alone");
  GameObject& near = TaggedAt(machine, "Player", Vec3(3, 0, 0));
  TaggedAt(machine, "Player", Vec3(40, 0, 0));
  AIManager& manager = Manager(machine);
  // This first lookup is what registers the tag; without it the step below would have no players
  // to collect.
  On(machine, [&] { EXPECT_EQ(manager.FindTargetTag("Player"), nullptr); });
  Step();
  On(machine, [&] {
    TargetCollector* players = manager.FindTargetTag("Player");
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->Targets.size(), 2u);
    EXPECT_TRUE(manager.IsPlayerAround(Vec3(0, 0, 0), 3));
    // The near player is exactly 3 away, so the range includes its limit and 2.9 falls short. From
    // x -25 the players are 28 and 65 away, both beyond 20.
    EXPECT_FALSE(manager.IsPlayerAround(Vec3(0, 0, 0), 2.9f));
    EXPECT_FALSE(manager.IsPlayerAround(Vec3(-25, 0, 0), 20));
  });
  // Every refresh in which the tag is asked for takes the scene as it is now.
  On(machine, [&] { Destroy(&near); });
  StepSeconds(0.3);
  On(machine, [&] {
    TargetCollector* players = manager.FindTargetTag("Player");
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->Targets.size(), 1u);
  });
}

TEST_F(AIManagerTest, ATagNotAskedForKeepsItsStaleListThroughTheRefreshes) {
  Runtime& machine = Machine("alone");
  GameObject& deer = TaggedAt(machine, "Animal", Vec3(0, 0, 0));
  AIManager& manager = Manager(machine);
  On(machine, [&] {
    manager.FindTargetTag("Animal");
    manager.FindTargetTag("Player");
  });
  StepSeconds(0.3);  // the first refresh takes both, then neither is asked for
  On(machine, [&] { Destroy(&deer); });
  TaggedAt(machine, "Animal", Vec3(5, 0, 0));
  TaggedAt(machine, "Player", Vec3(6, 0, 0));
  StepSeconds(0.5);
  On(machine, [&] {
    // The count covers tags asked for since the last refresh, so this has to be read before the
    // lookups below mark both tags again.
    EXPECT_EQ(manager.TargetTypeCount, 0) << "nothing was asked for since the last refresh";
    TargetCollector* animals = manager.FindTargetTag("Animal");
    ASSERT_NE(animals, nullptr);
    // Still one entry although a second animal was placed: the list dates from the first refresh.
    // The player list is empty for the same reason, as its player came later.
    ASSERT_EQ(animals->Targets.size(), 1u);
    EXPECT_FALSE(animals->Targets[0]) << "the destroyed deer stays in the stale list and tests false";
    EXPECT_TRUE(manager.FindTargetTag("Player")->Targets.empty());
  });
  // The next refresh takes both.
  for (int frame = 0; frame < 10 && manager.TargetTypeCount == 0; ++frame) Step();
  On(machine, [&] {
    // Both lookups above were made before this refresh, so both tags count and both lists now hold
    // the living objects.
    EXPECT_EQ(manager.TargetTypeCount, 2);
    TargetCollector* animals = manager.FindTargetTag("Animal");
    ASSERT_EQ(animals->Targets.size(), 1u);
    EXPECT_TRUE(animals->Targets[0]);
    EXPECT_EQ(manager.FindTargetTag("Player")->Targets.size(), 1u);
    manager.Clear();
    EXPECT_EQ(manager.FindTargetTag("Player"), nullptr) << "cleared: the tag starts over";
  });
}

TEST_F(AIManagerTest, GridCellsCountColumnsFromTheMiddleAndRowsOfMapSize) {
  Runtime& machine = Machine("alone");
  AIManager& manager = Manager(machine);
  manager.scaleSize = 1;
  manager.MapSize = 100;
  struct Case {
    Vec3 position;
    int32_t index;
  };
  // With a map of 100 and cells of 1, the index is the cell of x + 50 plus 100 times the cell of z
  // + 50: (3, -2) gives 53 + 48 * 100 = 4853. Height plays no part, as the point at y 7 shows.
  for (const Case& c : {Case{{0, 0, 0}, 5050}, Case{{-50, 0, -50}, 0}, Case{{0.9f, 7, 0.2f}, 5050},
                        Case{{3, 0, -2}, 4853}, Case{{49.5f, 0, 49.5f}, 9999}}) {
    EXPECT_EQ(manager.PositionToGridIndex(c.position), c.index) << c.position.x << ", " << c.position.z;
    // The position handed back need not equal the one put in, but it has to lie in the same cell.
    EXPECT_EQ(manager.PositionToGridIndex(manager.GridIndexToPosition(c.index)), c.index);
  }
}

}  // namespace
}  // namespace morkel::test
