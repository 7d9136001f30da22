// nav_agent_test.cpp: agents planning round the wall, stopping short of what they cannot reach,
// passing each other, halting and starting again, and following bodies that are put elsewhere.
#include "tests/runtime/nav/nav_fixture.h"

namespace morkel::test {

// A body's controller: reads the agent's velocity in its own Update.
class VelocityReader : public Component {
  MORKEL_COMPONENT(VelocityReader, Component)
 public:
  void Update() override { seen = GetComponent<NavMeshAgent>()->DesiredVelocity(); }
  Vec3 seen{0, 0, 0};
};
MORKEL_REGISTER_COMPONENT(VelocityReader);

namespace {

// Inside the wall's footprint grown by `margin`.
bool InWall(Vec3 p, float margin) { return p.x < 4 + margin && std::abs(p.z) < 0.5f + margin; }

TEST_F(NavTest, PathGoesRoundTheWallAndArrives) {
  NavMeshAgent& agent = Agent("Walker", Vec3(0, 0, -5));
  const Vec3 target(0, 0, 5);
  ASSERT_TRUE(agent.SetDestination(target));
  EXPECT_TRUE(agent.HasPath());
  EXPECT_FALSE(agent.PathPartial());
  // Round the end of the wall at x = 4: at least 2 x sqrt(4^2 + 5^2) along the path.
  EXPECT_GT(agent.RemainingDistance(), 12.5f);
  EXPECT_GT(agent.SteeringTarget().x, 4);

  bool crossed = false;
  Walk(8, [&] { crossed = crossed || InWall(agent.GetTransform().Position(), 0); });
  EXPECT_FALSE(crossed);
  EXPECT_LT(FlatDistance(agent.GetTransform().Position(), target), 0.2f);
  EXPECT_LT(agent.RemainingDistance(), 0.2f);
  EXPECT_EQ(agent.DesiredVelocity(), Vec3(0, 0, 0));
}

TEST_F(NavTest, AControllerReadsTheVelocityOfTheFrameItRunsIn) {
  // The reader is added first, so only the agents' execution order puts the crowd step before it.
  GameObject& body = runtime_.CreateGameObject("Body");
  body.GetTransform().SetPosition(Vec3(-8, 0, -5));
  VelocityReader& reader = body.AddComponent<VelocityReader>();
  NavMeshAgent& agent = body.AddComponent<NavMeshAgent>();
  runtime_.Step(0.02);
  ASSERT_TRUE(agent.SetDestination(Vec3(8, 0, -5)));
  runtime_.Step(0.02);
  EXPECT_GT(agent.DesiredVelocity().x, 0);
  EXPECT_EQ(reader.seen, agent.DesiredVelocity());
}

TEST_F(NavTest, SpeedAccelerationAndStoppingDistanceShapeTheWalk) {
  NavMeshAgent& agent = Agent("Walker", Vec3(-8, 0, -5));
  agent.SetSpeed(2);
  agent.SetAcceleration(4);
  agent.SetStoppingDistance(3);
  ASSERT_TRUE(agent.SetDestination(Vec3(8, 0, -5)));
  Walk(0.1);
  EXPECT_LE(glm::length(agent.DesiredVelocity()), 4 * 0.12f + 1e-3f);  // still speeding up
  float fastest = 0;
  Walk(12, [&] { fastest = std::max(fastest, glm::length(agent.DesiredVelocity())); });
  EXPECT_LE(fastest, 2 + 1e-3f);
  EXPECT_GT(fastest, 1.9f);
  EXPECT_NEAR(agent.GetTransform().Position().x, 5, 0.2f);
  EXPECT_EQ(agent.DesiredVelocity(), Vec3(0, 0, 0));
}

TEST_F(NavTest, ADestinationSetAgainAsItMovesIsFollowedRoundTheWall) {
  NavMeshAgent& agent = Agent("Chaser", Vec3(-6, 0, -6));
  // The chased point walks from in front of the wall to behind it, a little each frame.
  Vec3 chased(-2, 0, -3);
  bool crossed = false;
  ASSERT_TRUE(agent.SetDestination(chased));
  for (int frame = 0; frame < 30; ++frame) {
    chased.z += 0.2f;
    if (std::abs(chased.z) < 0.5f) continue;  // no point inside the wall
    EXPECT_TRUE(agent.SetDestination(chased));
    Walk(0.02, [&] { crossed = crossed || InWall(agent.GetTransform().Position(), 0); });
  }
  EXPECT_FALSE(agent.PathPartial());
  EXPECT_GT(agent.RemainingDistance(), 9);  // the way round the wall's end at x = 4
  Walk(8, [&] { crossed = crossed || InWall(agent.GetTransform().Position(), 0); });
  EXPECT_FALSE(crossed);
  EXPECT_LT(FlatDistance(agent.GetTransform().Position(), chased), 0.2f);
}

struct UnreachableCase {
  const char* name;
  Vec3 target;
  Vec3 nearest;  // where the agent should come to rest
  float tolerance;
};

TEST_F(NavTest, UnreachableTargetEndsAtTheNearestReachablePoint) {
  const UnreachableCase cases[] = {
      {"on the island", Vec3(20, 0, 0), Vec3(8.8f, 0, 0), 0.5f},
      {"inside the wall", Vec3(0, 1, 0.2f), Vec3(0, 0, 1.7f), 0.4f},
      {"far above the floor", Vec3(6, 12, 6), Vec3(6, 0, 6), 0.3f},
  };
  for (const UnreachableCase& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshAgent& agent = Agent(c.name, Vec3(6, 0, 5));
    ASSERT_TRUE(agent.SetDestination(c.target));
    EXPECT_TRUE(agent.PathPartial());
    EXPECT_LT(FlatDistance(agent.PathEnd(), c.nearest), c.tolerance);
    Walk(12);
    EXPECT_LT(FlatDistance(agent.GetTransform().Position(), agent.PathEnd()), 0.2f);
    EXPECT_EQ(agent.DesiredVelocity(), Vec3(0, 0, 0));
    runtime_.Destroy(&agent.GetGameObject());
    agents_.clear();
    runtime_.Step(0.02);
  }
}

TEST_F(NavTest, TwoAgentsPassEachOtherWithoutTouching) {
  NavMeshAgent& east = Agent("East", Vec3(-7, 0, -6));
  NavMeshAgent& west = Agent("West", Vec3(7, 0, -6));
  ASSERT_TRUE(east.SetDestination(Vec3(7, 0, -6)));
  ASSERT_TRUE(west.SetDestination(Vec3(-7, 0, -6)));
  float closest = 100;
  Walk(12, [&] {
    closest = std::min(closest, FlatDistance(east.GetTransform().Position(), west.GetTransform().Position()));
  });
  // Their paths are one line: without avoidance they would meet head on.
  EXPECT_GT(closest, 0.8f * (east.Radius() + west.Radius()));
  EXPECT_LT(FlatDistance(east.GetTransform().Position(), Vec3(7, 0, -6)), 0.3f);
  EXPECT_LT(FlatDistance(west.GetTransform().Position(), Vec3(-7, 0, -6)), 0.3f);
}

TEST_F(NavTest, StoppedAgentHoldsAndMovesAgainOnANewDestination) {
  NavMeshAgent& agent = Agent("Walker", Vec3(-8, 0, -5));
  ASSERT_TRUE(agent.SetDestination(Vec3(8, 0, -5)));
  Walk(1);
  agent.Stop();
  Walk(0.1);
  const Vec3 held = agent.GetTransform().Position();
  Walk(1);
  EXPECT_TRUE(agent.IsStopped());
  EXPECT_TRUE(agent.HasPath());
  EXPECT_EQ(agent.DesiredVelocity(), Vec3(0, 0, 0));
  EXPECT_EQ(agent.GetTransform().Position(), held);

  ASSERT_TRUE(agent.SetDestination(Vec3(-8, 0, -8)));
  EXPECT_FALSE(agent.IsStopped());
  Walk(8);
  EXPECT_LT(FlatDistance(agent.GetTransform().Position(), Vec3(-8, 0, -8)), 0.2f);
}

TEST_F(NavTest, AgentFollowsItsBodyWhenItIsPutElsewhere) {
  NavMeshAgent& agent = Agent("Walker", Vec3(-8, 0, -5));
  const Vec3 target(-8, 0, 5);  // beyond the wall: the way round is on the +x side
  ASSERT_TRUE(agent.SetDestination(target));
  Walk(1);
  // Put past the wall's end: the agent plans again from there, straight to the target.
  agent.GetTransform().SetPosition(Vec3(-2, 0, 6));
  Walk(0.04);
  EXPECT_LT(agent.RemainingDistance(), 7);
  EXPECT_LT(agent.DesiredVelocity().x, 0);
  Walk(4);
  EXPECT_LT(FlatDistance(agent.GetTransform().Position(), target), 0.2f);

  // Warp drops the path: no velocity until a new destination.
  agent.Warp(Vec3(0, 0, -5));
  Walk(0.1);
  EXPECT_FALSE(agent.HasPath());
  EXPECT_EQ(agent.DesiredVelocity(), Vec3(0, 0, 0));
  EXPECT_EQ(agent.GetTransform().Position(), Vec3(0, 0, -5));
}

TEST_F(NavTest, ABodyStandingInTheStripTheMeshKeepsFromWallsAndEdgesStillWalks) {
  const Vec3 starts[] = {Vec3(0, 0, -0.8f), Vec3(9.8f, 0, -5), Vec3(-9.9f, 0, 9.9f)};
  for (const Vec3& start : starts) {
    SCOPED_TRACE(start.x);
    NavMeshAgent& agent = Agent("Walker", start);
    ASSERT_TRUE(agent.SetDestination(Vec3(-3, 0, -6)));
    Walk(10);  // from the far corner: round the wall's end, 27 m
    EXPECT_LT(FlatDistance(agent.GetTransform().Position(), Vec3(-3, 0, -6)), 0.2f);
    runtime_.Destroy(&agent.GetGameObject());
    agents_.clear();
    runtime_.Step(0.02);
  }
}

TEST_F(NavTest, DestinationOffEveryWalkableAreaGivesNoPath) {
  NavMeshAgent& agent = Agent("Walker", Vec3(0, 0, -5));
  EXPECT_FALSE(agent.SetDestination(Vec3(300, 0, 300)));
  EXPECT_FALSE(agent.HasPath());
  NavMeshAgent& lost = Agent("Lost", Vec3(60, 0, 60));  // stands nowhere near the mesh
  EXPECT_FALSE(lost.SetDestination(Vec3(0, 0, -5)));
  Walk(0.1);
  EXPECT_EQ(lost.DesiredVelocity(), Vec3(0, 0, 0));
}

}  // namespace
}  // namespace morkel::test
