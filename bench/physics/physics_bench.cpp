// physics_bench.cpp: what the game's shots cost against a level-sized scene of 1,000 colliders (boxes,
// spheres and capsules over a 200 m square, on a floor): one nearest-hit ray, and a 9-ray all-hits shot
// whose hits are each sorted by distance (stable), as the shooting code does; also a sphere overlap and
// one step of a character controller's walk.
//
//   build/bench/bench/physics/morkel_physics_bench [--benchmark_filter=...]
#include "runtime/core/core.h"
#include "runtime/physics/physics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace morkel;

// Times queries and controller moves against one scene that is built on first use and then shared
// by the benchmarks below. Each benchmark opens a RuntimeScope on the scene's runtime before its
// timed loop, and turns a running index into a direction so that successive iterations look at
// different places. The queries leave the scene as it is, while the walk moves the player, whose
// position carries over from one run to the next.
constexpr int kColliders = 1000;

class Scene {
 public:
  Scene() : runtime_({.name = "bench", .randomSeed = 11, .echoLog = false}), scope_(runtime_) {
    Random& random = runtime_.GetRandom();
    // The floor counts as one of the kColliders, so the loop starts at 1 and adds the other 999.
    runtime_.CreateGameObject("Floor").AddComponent<BoxCollider>().SetSize({220, 1, 220});
    for (int i = 1; i < kColliders; ++i) {
      GameObject& object = runtime_.CreateGameObject("Thing");
      // Braces evaluate their elements left to right, so with the fixed seed the draws fall on x,
      // y and z in the same order under every compiler. Adding or reordering draws changes the
      // whole layout, and timings from before and after no longer compare.
      object.GetTransform().SetPosition(
          {random.Range(-100.0f, 100.0f), random.Range(0.5f, 6.0f), random.Range(-100.0f, 100.0f)});
      object.GetTransform().SetRotation(random.RotationUniform());
      // For i from 1 to 999 each remainder comes up 333 times, so the three shapes are evenly
      // mixed.
      switch (i % 3) {
        case 0:
          object.AddComponent<BoxCollider>().SetSize(
              {random.Range(0.5f, 3.0f), random.Range(0.5f, 3.0f), random.Range(0.5f, 3.0f)});
          break;
        case 1: object.AddComponent<SphereCollider>().SetRadius(random.Range(0.3f, 1.5f)); break;
        default: object.AddComponent<CapsuleCollider>().SetRadius(random.Range(0.3f, 0.8f)); break;
      }
    }
    player_ = &runtime_.CreateGameObject("Player").AddComponent<CharacterController>();
    player_->GetTransform().SetPosition({0, 1.2f, 0});
    runtime_.Step(0.02);
  }
  Runtime& GetRuntime() { return runtime_; }
  CharacterController& Player() { return *player_; }

 private:
  // Declared before scope_, which is built from it and must be destroyed first.
  Runtime runtime_;
  RuntimeScope scope_;
  CharacterController* player_ = nullptr;
};

Scene& SharedScene() {
  static auto scene = std::make_unique<Scene>();
  return *scene;
}

// Shots from the middle of the scene, in directions spread round the horizon and slightly down.
Vec3 ShotDirection(int index) {
  // Each index adds about 0.618 of a turn: index 1 points at 222 degrees, index 2 at 85.
  // Neighbouring shots therefore land far apart.
  float angle = static_cast<float>(index) * 0.61803f * 2 * kPi;
  return Normalized(Vec3(std::cos(angle), -0.05f, std::sin(angle)));
}

void BM_Raycast(benchmark::State& state) {
  Scene& scene = SharedScene();
  RuntimeScope scope(scene.GetRuntime());
  int index = 0;
  int hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    hits += Physics::Raycast({0, 1.6f, 0}, ShotDirection(index++), hit, 100);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast);

void BM_NineRayShotAllHitsSorted(benchmark::State& state) {
  Scene& scene = SharedScene();
  RuntimeScope scope(scene.GetRuntime());
  int index = 0;
  size_t hits = 0;
  for (auto _ : state) {
    Vec3 aim = ShotDirection(index++);
    // The aim is never vertical, so this cross product is never zero and can be normalized.
    Vec3 side = Normalized(Cross(aim, Vector3::up));
    for (int ray = 0; ray < 9; ++ray) {
      // The remainder and the quotient by 3 each give -1, 0 or 1, making a 3 by 3 grid: ray 4 is
      // the aim itself, ray 5 leans 0.02 sideways only.
      Vec3 spread = aim + side * (0.02f * static_cast<float>(ray % 3 - 1)) +
                    Vector3::up * (0.02f * static_cast<float>(ray / 3 - 1));
      std::vector<RaycastHit> all = Physics::RaycastAll({0, 1.6f, 0}, spread, 100);
      std::stable_sort(all.begin(), all.end(),
                       [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
      hits += all.size();
      benchmark::DoNotOptimize(all.data());
    }
  }
  state.counters["hits per shot"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NineRayShotAllHitsSorted);

void BM_OverlapSphere(benchmark::State& state) {
  Scene& scene = SharedScene();
  RuntimeScope scope(scene.GetRuntime());
  int index = 0;
  for (auto _ : state) {
    // The downward slope over 40 m takes off almost exactly the 2 m added here, so the centres lie
    // close to y = 0.
    Vec3 center = ShotDirection(index++) * 40.0f + Vec3(0, 2, 0);
    benchmark::DoNotOptimize(Physics::OverlapSphere(center, 10));
  }
}
BENCHMARK(BM_OverlapSphere);

void BM_ControllerWalkStep(benchmark::State& state) {
  Scene& scene = SharedScene();
  RuntimeScope scope(scene.GetRuntime());
  CharacterController& player = scene.Player();
  int index = 0;
  for (auto _ : state) {
    // Integer division holds a heading for 50 moves, about 5 m, before the next turn. The downward
    // 0.1 goes with every move.
    Vec3 direction = ShotDirection(index++ / 50);
    player.Move(Vec3(direction.x * 0.1f, -0.1f, direction.z * 0.1f));
  }
}
BENCHMARK(BM_ControllerWalkStep);

}  // namespace

BENCHMARK_MAIN();
