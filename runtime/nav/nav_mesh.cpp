// nav_mesh.cpp: baking on first need, the cache, path queries, and the once-a-frame crowd step that
// turns each agent's body position into its desired velocity.
#include "runtime/nav/nav_mesh.h"

#include "runtime/core/core.h"
#include "runtime/core/templates.h"
#include "runtime/nav/nav_agent.h"
#include "runtime/nav/nav_cache.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morkel {

namespace {

constexpr int kMaxAgents = 1024;
constexpr float kMaxAgentRadius = 1.0f;
constexpr int kQueryNodes = 4096;
constexpr int kMaxPath = 255;  // the crowd's corridors hold 256
constexpr int kMaxCorners = 16;
constexpr float kArrived = 0.05f;
constexpr float kPlaceRange = 3.0f;  // metres a body may stand off the mesh and still find it
constexpr float kSlideRange = 1.0f;  // metres a destination may move and keep its path
// Seconds a path stands for a destination that moved within kSlideRange but could not slide its end
// (a chased target crossing the mesh's polygons): planned again no sooner.
constexpr double kReplanInterval = 0.5;
// How far the places we look for the mesh around a destination grow, horizontally (and twice up/down).
constexpr float kTargetRanges[] = {2, 8, 32};

struct NavMeshQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

void Copy(Vec3 from, float* to) {
  to[0] = from.x;
  to[1] = from.y;
  to[2] = from.z;
}
Vec3 ToVec3(const float* from) { return Vec3{from[0], from[1], from[2]}; }
float Flat(Vec3 a, Vec3 b) { return glm::length(Vec3{a.x - b.x, 0, a.z - b.z}); }

// Four bands of priority: the important keep to their wanted velocity, the less important give way.
dtObstacleAvoidanceParams AvoidanceBand(int band) {
  dtObstacleAvoidanceParams params{};
  params.velBias = 0.4f;
  params.weightDesVel = 3.0f - 0.6f * band;
  params.weightCurVel = 0.75f;
  params.weightSide = 0.75f + 0.25f * band;
  params.weightToi = 2.5f;
  params.horizTime = 2.5f;
  params.gridSize = 33;
  params.adaptiveDivs = 5;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 2;
  return params;
}

}  // namespace

struct NavMesh::State {
  NavMeshPtr mesh;
  std::unique_ptr<dtNavMeshQuery, NavMeshQueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  dtQueryFilter filter;
  int tiles = 0;

  // The polygon nearest `point` within growing ranges up to `maxRange`; 0 when none.
  dtPolyRef Nearest(Vec3 point, float range, float height, float* nearest) const {
    float center[3];
    Copy(point, center);
    const float extents[3] = {range, std::max(range * 2, height), range};
    dtPolyRef ref = 0;
    query->findNearestPoly(center, extents, &filter, &ref, nearest);
    return ref;
  }
  dtPolyRef NearestTarget(Vec3 point, float height, float* nearest) const {
    for (float range : kTargetRanges)
      if (dtPolyRef ref = Nearest(point, range, height, nearest)) return ref;
    return 0;
  }
};

NavMesh::NavMesh(Runtime& runtime) : runtime_(runtime) {
  const char* cache = std::getenv("MORKEL_NAV_CACHE");
  if (!(cache && std::strcmp(cache, "off") == 0)) cacheFolder_ = DefaultNavCacheFolder();
  sceneHandler_ = runtime_.AddSceneLoadedHandler([this](const std::string&) {
    Drop();
    bakeFailed_ = false;
  });
}

NavMesh::~NavMesh() {
  runtime_.RemovePhaseHook(sceneHandler_);
  for (NavMeshAgent* agent : agents_) {
    *agent->mesh_ = nullptr;
    *agent->slot_ = 0;
  }
}

NavMesh& NavMesh::Current() { return Runtime::Current().Service<NavMesh>(); }

bool NavMesh::HasMesh() const { return state_ && state_->mesh; }
int NavMesh::TileCount() const { return state_ ? state_->tiles : 0; }

void NavMesh::Drop() {
  for (NavMeshAgent* agent : agents_) *agent->slot_ = 0;
  state_.reset();
}

void NavMesh::Rebake() {
  Drop();
  bakeFailed_ = false;
  EnsureBaked();
}

bool NavMesh::EnsureBaked() {
  if (HasMesh()) return true;
  if (bakeFailed_) return false;
  if (!Bake()) {
    bakeFailed_ = true;
    return false;
  }
  return true;
}

bool NavMesh::Bake() {
  const auto started = std::chrono::steady_clock::now();
  const NavGeometry geometry = GatherNavGeometry(runtime_);
  if (geometry.Empty()) {
    runtime_.GetLog().Warning("Navigation mesh: the level has nothing to walk on");
    return false;
  }
  // The cache file is named by the level file; inside, the key of the world actually gathered.
  std::string cachePath;
  const uint64_t settingsDigest = settings_.Digest();
  const uint64_t key = NavHashBytes(&settingsDigest, sizeof(settingsDigest), geometry.Digest());
  std::string levelText;
  const std::string& level = runtime_.ActiveSceneName();
  if (!cacheFolder_.empty() && !level.empty() && ReadTextFile(runtime_.ContentDir() + "/scenes/" + level + ".json", levelText))
    cachePath = NavCachePath(cacheFolder_, level, levelText);

  std::optional<NavBakedTiles> tiles;
  if (!cachePath.empty()) tiles = LoadNavCache(cachePath, key);
  lastBakeFromCache_ = tiles.has_value();
  NavMeshPtr mesh = tiles ? MakeNavMesh(*tiles) : nullptr;
  if (!mesh) {
    lastBakeFromCache_ = false;
    tiles = BakeNavTiles(geometry, settings_);
    if (tiles->tiles.empty()) {
      runtime_.GetLog().Warning("Navigation mesh: nothing in the level is walkable");
      return false;
    }
    mesh = MakeNavMesh(*tiles);
    if (!mesh) return false;
    if (!cachePath.empty()) SaveNavCache(cachePath, key, *tiles);
  }

  auto state = std::make_unique<State>();
  state->tiles = static_cast<int>(tiles->tiles.size());
  state->query.reset(dtAllocNavMeshQuery());
  state->crowd.reset(dtAllocCrowd());
  if (!state->query || dtStatusFailed(state->query->init(mesh.get(), kQueryNodes)) || !state->crowd ||
      !state->crowd->init(kMaxAgents, kMaxAgentRadius, mesh.get()))
    return false;
  for (int band = 0; band < 4; ++band) {
    const dtObstacleAvoidanceParams params = AvoidanceBand(band);
    state->crowd->setObstacleAvoidanceParams(band, &params);
  }
  state->mesh = std::move(mesh);
  state_ = std::move(state);
  lastBakeSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char line[160];
  std::snprintf(line, sizeof(line), "Navigation mesh of '%s': %d tiles in %.0f ms%s", level.c_str(),
                state_->tiles, lastBakeSeconds_ * 1000, lastBakeFromCache_ ? " (cached)" : "");
  runtime_.GetLog().Info(line);
  return true;
}

bool NavMesh::SamplePosition(Vec3 point, float range, Vec3& onMesh) {
  if (!EnsureBaked()) return false;
  float nearest[3];
  if (!state_->Nearest(point, range, 0, nearest)) return false;
  onMesh = ToVec3(nearest);
  return true;
}

NavMesh::Path NavMesh::FindPath(Vec3 from, Vec3 to) {
  Path result;
  if (!EnsureBaked()) return result;
  float start[3], end[3];
  const dtPolyRef startRef = state_->Nearest(from, 2, settings_.agentHeight, start);
  const dtPolyRef endRef = state_->NearestTarget(to, settings_.agentHeight, end);
  if (!startRef || !endRef) return result;
  dtPolyRef path[kMaxPath];
  int count = 0;
  const dtStatus status = state_->query->findPath(startRef, endRef, start, end, &state_->filter, path, &count, kMaxPath);
  if (dtStatusFailed(status) || count == 0) return result;
  if (path[count - 1] != endRef) state_->query->closestPointOnPoly(path[count - 1], end, end, nullptr);
  float corners[kMaxPath * 3];
  int cornerCount = 0;
  state_->query->findStraightPath(start, end, path, count, corners, nullptr, nullptr, &cornerCount, kMaxPath);
  result.found = true;
  const Vec3 reached = ToVec3(end);
  result.partial = path[count - 1] != endRef || Flat(reached, to) > settings_.agentRadius ||
                   std::abs(reached.y - to.y) > settings_.agentHeight;
  for (int i = 0; i < cornerCount; ++i) result.corners.push_back(ToVec3(&corners[i * 3]));
  return result;
}

// ---- agents ----

void NavMesh::Register(NavMeshAgent& agent) {
  if (*agent.mesh_ == this) return;
  *agent.mesh_ = this;
  *agent.slot_ = 0;
  agents_.push_back(&agent);
}

void NavMesh::Unregister(NavMeshAgent& agent) {
  if (*agent.mesh_ != this) return;
  if (*agent.slot_ && state_) state_->crowd->removeAgent(*agent.slot_ - 1);
  *agent.slot_ = 0;
  *agent.mesh_ = nullptr;
  std::erase(agents_, &agent);
}

// The crowd's copy of the agent's fields.
dtCrowdAgentParams NavMesh::CrowdParams(const NavMeshAgent& agent) {
  dtCrowdAgentParams params{};
  params.radius = agent.radius_;
  params.height = agent.height_;
  params.maxAcceleration = agent.acceleration_;
  params.maxSpeed = agent.speed_;
  params.collisionQueryRange = agent.radius_ * 8;
  params.pathOptimizationRange = agent.radius_ * 30;
  params.separationWeight = 1;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  params.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(agent.avoidancePriority_, 0, 99) / 25);
  return params;
}

// Gives the agent a place in the crowd where its object stands; false when it stands off the mesh.
bool NavMesh::Seat(NavMeshAgent& agent) {
  if (*agent.slot_) return true;
  if (!EnsureBaked()) return false;
  const dtCrowdAgentParams params = CrowdParams(agent);
  float position[3];
  Copy(agent.GetTransform().Position(), position);
  const int index = state_->crowd->addAgent(position, &params);
  if (index < 0) {
    runtime_.GetLog().Warning("Navigation crowd is full: '" + agent.GetGameObject().Name() + "' gets no place");
    return false;
  }
  *agent.slot_ = index + 1;
  agent.followed_ = agent.GetTransform().Position();
  Follow(agent);
  return true;
}

// Brings the crowd's copy of the agent to where its object is now, keeping its path when the object
// only walked, and finding its place again (and planning anew) when it was put somewhere else.
void NavMesh::Follow(NavMeshAgent& agent) {
  dtCrowdAgent* member = state_->crowd->getEditableAgent(*agent.slot_ - 1);
  const Vec3 body = agent.GetTransform().Position();
  float position[3];
  Copy(body, position);

  const dtCrowdAgentParams params = CrowdParams(agent);
  state_->crowd->updateAgentParameters(*agent.slot_ - 1, &params);

  // A body that went further since the last step than it could walk was put there.
  const float walked = std::max(1.0f, 2 * agent.radius_) + 2 * agent.speed_ * static_cast<float>(Time::DeltaTime());
  const bool placed = member->state == DT_CROWDAGENT_STATE_WALKING && member->corridor.getFirstPoly() != 0;
  const bool put = Flat(agent.followed_, body) > walked;
  agent.followed_ = body;
  if (placed && !put) {
    member->corridor.movePosition(position, state_->query.get(), &state_->filter);
    dtVcopy(member->npos, member->corridor.getPos());
    return;
  }
  float nearest[3];
  const dtPolyRef ref = state_->Nearest(body, kPlaceRange, agent.height_, nearest);
  if (!ref) {
    member->state = DT_CROWDAGENT_STATE_INVALID;
    dtVcopy(member->npos, position);
    return;
  }
  member->corridor.reset(ref, nearest);
  member->boundary.reset();
  member->state = DT_CROWDAGENT_STATE_WALKING;
  member->targetState = DT_CROWDAGENT_TARGET_NONE;
  dtVcopy(member->npos, nearest);
  dtVset(member->vel, 0, 0, 0);
  dtVset(member->dvel, 0, 0, 0);
  dtVset(member->nvel, 0, 0, 0);
  if (agent.hasPath_) Plan(agent, agent.destination_);
}

bool NavMesh::Plan(NavMeshAgent& agent, Vec3 target) {
  if (*agent.mesh_ != this) Register(agent);
  if (!Seat(agent)) return false;
  dtCrowdAgent* member = state_->crowd->getEditableAgent(*agent.slot_ - 1);
  if (member->state != DT_CROWDAGENT_STATE_WALKING) Follow(agent);
  if (member->state != DT_CROWDAGENT_STATE_WALKING) return false;

  // A destination that only moved a little (a chased target, set again each think) slides the path's
  // end along the mesh instead of planning anew, unless something stands between.
  if (agent.hasPath_ && !agent.pathPartial_ && member->targetState == DT_CROWDAGENT_TARGET_VALID &&
      Flat(target, agent.pathEnd_) < kSlideRange && std::abs(target.y - agent.pathEnd_.y) < agent.height_) {
    float moved[3];
    Copy(target, moved);
    if (member->corridor.moveTargetPosition(moved, state_->query.get(), &state_->filter) &&
        Flat(ToVec3(member->corridor.getTarget()), target) < 0.05f) {
      member->targetRef = member->corridor.getLastPoly();
      dtVcopy(member->targetPos, member->corridor.getTarget());
      agent.pathEnd_ = ToVec3(member->corridor.getTarget());
      Report(agent, false);
      return true;
    }
  }

  if (agent.hasPath_ && !agent.pathPartial_ && Time::Now() - agent.plannedAt_ < kReplanInterval &&
      Flat(target, agent.pathEnd_) < kSlideRange)
    return true;

  float end[3];
  const dtPolyRef endRef = state_->NearestTarget(target, agent.height_, end);
  if (!endRef) return false;
  dtPolyRef path[kMaxPath];
  int count = 0;
  const dtStatus status = state_->query->findPath(member->corridor.getFirstPoly(), endRef, member->corridor.getPos(),
                                                  end, &state_->filter, path, &count, kMaxPath);
  if (dtStatusFailed(status) || count == 0) return false;
  // A path cut short by its length ends at the real target, so the crowd plans the rest as it nears it.
  const bool truncated = dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
  if (path[count - 1] != endRef && !truncated) state_->query->closestPointOnPoly(path[count - 1], end, end, nullptr);
  const Vec3 reached = ToVec3(end);
  agent.pathPartial_ = !truncated && (path[count - 1] != endRef || Flat(reached, target) > agent.radius_ ||
                                      std::abs(reached.y - target.y) > std::max(agent.height_, 2.0f));
  if (agent.pathPartial_) {
    // The nearest reachable point lies on the mesh's edge, where the crowd's avoidance of the edge keeps
    // the agent from settling: halt a body's width inside instead.
    Vec3 inward{reached.x - target.x, 0, reached.z - target.z};
    if (glm::length(inward) > 1e-3f) {
      float inside[3];
      Copy(reached + glm::normalize(inward) * (agent.radius_ + 0.1f), inside);
      state_->query->closestPointOnPoly(path[count - 1], inside, end, nullptr);
    }
  }
  agent.pathEnd_ = ToVec3(end);
  agent.plannedAt_ = Time::Now();
  member->corridor.setCorridor(end, path, count);
  member->targetRef = truncated ? endRef : path[count - 1];
  dtVcopy(member->targetPos, end);
  member->targetState = DT_CROWDAGENT_TARGET_VALID;
  member->targetReplan = false;
  member->targetReplanTime = 0;
  member->targetPathqRef = DT_PATHQ_INVALID;
  member->partial = agent.pathPartial_;
  agent.hasPath_ = true;
  Report(agent, false);
  return true;
}

void NavMesh::DropPath(NavMeshAgent& agent) {
  if (*agent.mesh_ != this || !*agent.slot_ || !state_) return;
  state_->crowd->resetMoveTarget(*agent.slot_ - 1);
}

// Reads the crowd's answer for one agent: its next corner, the distance left and (after a step) its
// velocity, slowed so as to halt at the stopping distance.
void NavMesh::Report(NavMeshAgent& agent, bool stepped) {
  const Vec3 body = agent.GetTransform().Position();
  agent.steeringTarget_ = body;
  if (stepped) agent.desiredVelocity_ = Vec3{0, 0, 0};
  if (!*agent.slot_ || !agent.hasPath_) return;
  dtCrowdAgent* member = state_->crowd->getEditableAgent(*agent.slot_ - 1);
  if (member->state != DT_CROWDAGENT_STATE_WALKING || member->targetState != DT_CROWDAGENT_TARGET_VALID) return;

  float corners[kMaxCorners * 3];
  unsigned char flags[kMaxCorners];
  dtPolyRef polys[kMaxCorners];
  const int count = member->corridor.findCorners(corners, flags, polys, kMaxCorners, state_->query.get(), &state_->filter);
  Vec3 from = ToVec3(member->corridor.getPos());
  float remaining = 0;
  for (int i = 0; i < count; ++i) {
    const Vec3 corner = ToVec3(&corners[i * 3]);
    remaining += Flat(from, corner);
    from = corner;
  }
  if (count == 0 || !(flags[count - 1] & DT_STRAIGHTPATH_END))
    remaining += Flat(from, ToVec3(member->corridor.getTarget()));
  agent.remainingDistance_ = remaining;
  agent.steeringTarget_ = count > 0 ? ToVec3(&corners[0]) : ToVec3(member->corridor.getTarget());
  if (!stepped) return;

  Vec3 velocity{member->vel[0], 0, member->vel[2]};
  const float room = remaining - agent.stoppingDistance_;
  if (agent.isStopped_ || room <= kArrived) {
    velocity = Vec3{0, 0, 0};
  } else if (agent.acceleration_ > 0) {
    const float brake = std::sqrt(2 * agent.acceleration_ * room);
    const float speed = glm::length(velocity);
    if (speed > brake) velocity *= brake / speed;
  }
  dtVset(member->vel, velocity.x, 0, velocity.z);
  agent.desiredVelocity_ = velocity;
}

void NavMesh::Step() {
  const uint64_t frame = runtime_.GetClock().frameCount;
  if (frame == steppedFrame_) return;
  steppedFrame_ = frame;
  if (agents_.empty() || !EnsureBaked()) {
    for (NavMeshAgent* agent : agents_) {
      agent->desiredVelocity_ = Vec3{0, 0, 0};
      agent->steeringTarget_ = agent->GetTransform().Position();
    }
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  // A copy: following an agent may plan for it, which never changes the list, but stay safe.
  const std::vector<NavMeshAgent*> agents = agents_;
  for (NavMeshAgent* agent : agents) {
    if (!*agent->slot_) {
      if (!Seat(*agent)) continue;
      if (agent->hasPath_) Plan(*agent, agent->destination_);
    } else {
      Follow(*agent);
    }
  }
  state_->crowd->update(static_cast<float>(Time::DeltaTime()), nullptr);
  for (NavMeshAgent* agent : agents) Report(*agent, true);
  lastStepSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace morkel
