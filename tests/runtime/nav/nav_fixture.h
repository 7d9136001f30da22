// nav_fixture.h: a runtime on the small navigation scene (a 20 x 20 floor whose top is at y = 0, a wall
// across it at z = 0 from x = -10 to 4, and an island at x = 17 to 23 that cannot be walked to), with
// agents whose bodies go exactly where the agents want them to.
#pragma once

#include "runtime/core/core.h"
#include "runtime/nav/nav_agent.h"
#include "runtime/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morkel::test {

inline std::string NavFixtureContent() { return std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content"; }

class NavTest : public ::testing::Test {
 public:
  explicit NavTest(std::string cacheFolder = "")
      : runtime_({.name = "nav", .contentDir = NavFixtureContent(), .randomSeed = 3, .captureLog = true,
                  .echoLog = false}),
        scope_(runtime_) {
    runtime_.Service<NavMesh>().SetCacheFolder(std::move(cacheFolder));
    EXPECT_TRUE(runtime_.LoadSceneNow("NavFixture"));
  }

  NavMesh& Mesh() { return runtime_.Service<NavMesh>(); }

  NavMeshAgent& Agent(const std::string& name, Vec3 position) {
    GameObject& object = runtime_.CreateGameObject(name);
    object.GetTransform().SetPosition(position);
    NavMeshAgent& agent = object.AddComponent<NavMeshAgent>();
    agents_.push_back(&agent);
    return agent;
  }

  // Runs frames of 0.02 s, moving every agent's body by its desired velocity after each; `watch` sees
  // each frame.
  template <class Watch>
  void Walk(double seconds, Watch watch) {
    for (double t = 0; t < seconds; t += 0.02) {
      runtime_.Step(0.02);
      for (NavMeshAgent* agent : agents_) {
        Transform& transform = agent->GetTransform();
        transform.SetPosition(transform.Position() + agent->DesiredVelocity() * 0.02f);
      }
      watch();
    }
  }
  void Walk(double seconds) {
    Walk(seconds, [] {});
  }

  Runtime runtime_;
  RuntimeScope scope_;
  std::vector<NavMeshAgent*> agents_;
};

inline float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec3{a.x - b.x, 0, a.z - b.z}); }

}  // namespace morkel::test
