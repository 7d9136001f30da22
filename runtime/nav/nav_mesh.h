// nav_mesh.h: a runtime's navigation mesh and the crowd of agents walking it.
//
// The mesh is baked from the loaded scenes' walkable world (nav_geometry.h) when it is first needed: by
// the first agent's Start, its first destination, or a query here. A scene load drops it, and the next
// need bakes the new level's. Objects placed after the bake are not in it (the body's capsule still
// meets them) until Rebake(). When the level was read from a file, the bake is kept in the cache folder
// (nav_cache.h) and taken from there the next time the same world is baked with the same settings.
//
// Every enabled agent has a place in one Detour crowd, which plans around the others (local avoidance)
// and limits each agent's change of velocity by its acceleration. Once a frame, at the first agent's
// Update, the crowd takes every agent's position from its object, steps, and hands each agent its
// velocity; it never moves an object.
#pragma once

#include "runtime/core/runtime.h"
#include "runtime/nav/nav_bake.h"

#include <memory>
#include <string>
#include <vector>

struct dtCrowdAgentParams;

namespace morkel {

class NavMeshAgent;

class NavMesh : public Facility {
 public:
  explicit NavMesh(Runtime& runtime);
  ~NavMesh() override;

  // The facility of the current runtime (made on first use).
  static NavMesh& Current();

  // Bakes (or takes from the cache) the mesh of the loaded scenes unless there is one. False when there
  // is nothing walkable.
  bool EnsureBaked();
  // Bakes again from the world as it is now; agents with a destination plan again.
  void Rebake();
  bool HasMesh() const;
  double LastBakeSeconds() const { return lastBakeSeconds_; }
  bool LastBakeFromCache() const { return lastBakeFromCache_; }
  // How long the latest crowd step took (following the bodies, the crowd's update, the answers).
  double LastStepSeconds() const { return lastStepSeconds_; }
  int TileCount() const;

  const NavBakeSettings& BakeSettings() const { return settings_; }
  // Takes effect at the next bake.
  void SetBakeSettings(const NavBakeSettings& settings) { settings_ = settings; }
  // The folder of the cache; empty turns it off. Starts as DefaultNavCacheFolder(), or empty when the
  // environment has MORKEL_NAV_CACHE=off.
  const std::string& CacheFolder() const { return cacheFolder_; }
  void SetCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }

  // The point of the mesh nearest `point` within `range` (horizontally; twice that up and down).
  bool SamplePosition(Vec3 point, float range, Vec3& onMesh);
  // A path of corners from `from` to `to` (or to the reachable point nearest `to`: `partial`).
  struct Path {
    bool found = false;
    bool partial = false;
    std::vector<Vec3> corners;  // from the start, ending at the path's end
  };
  Path FindPath(Vec3 from, Vec3 to);

  // ---- used by NavMeshAgent ----
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  // Plans the agent's path to `target`; false when no path starts where it stands.
  bool Plan(NavMeshAgent& agent, Vec3 target);
  void DropPath(NavMeshAgent& agent);
  // Steps the crowd once per frame (later calls in the same frame do nothing).
  void Step();

 private:
  struct State;
  static dtCrowdAgentParams CrowdParams(const NavMeshAgent& agent);
  void Drop();
  bool Bake();
  bool Seat(NavMeshAgent& agent);
  void Follow(NavMeshAgent& agent);
  void Report(NavMeshAgent& agent, bool stepped);

  Runtime& runtime_;
  NavBakeSettings settings_;
  std::string cacheFolder_;
  std::unique_ptr<State> state_;
  std::vector<NavMeshAgent*> agents_;
  Runtime::HookId sceneHandler_ = 0;
  uint64_t steppedFrame_ = ~0ull;
  bool bakeFailed_ = false;  // nothing walkable: not tried again until the world changes (scene load, Rebake)
  double lastBakeSeconds_ = 0;
  bool lastBakeFromCache_ = false;
  double lastStepSeconds_ = 0;
};

}  // namespace morkel
