// environment_manager.cpp: publishing the time of day and relaying the felled-tree list.
#include "game/environment/environment_manager.h"

#include "game/environment/day_night_cycle.h"
#include "game/environment/trees_manager.h"

#include <algorithm>
#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(EnvironmentManager);

MORKEL_NET_TABLE(EnvironmentManager, NetSync("dayTimeSync", &EnvironmentManager::dayTimeSync),
                 NetSync("TreesCutData", &EnvironmentManager::TreesCutData, &EnvironmentManager::OnTreesChanged));

void EnvironmentManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("dayNight", dayNight);
  v.Field("dayTimeSync", dayTimeSync);
}

void EnvironmentManager::Start() { FindTrees(); }

void EnvironmentManager::Update() {
  // A level without a cycle (the Arena) is searched once a second, not every frame.
  if (!dayNight && Time::Now() >= nextCycleSearch_) {
    dayNight = FindObjectOfType<DayNightCycle>();
    nextCycleSearch_ = Time::Now() + 1.0;
  }
  DayNightCycle* cycle = dayNight.Get();
  if (!cycle) return;
  if (IsServer()) {
    // Every machine's cycle runs on its own between updates, so the time goes out once a second, and at
    // once after a jump (more than two seconds' worth of the day away from what was published). Each
    // update is reliable and earns an acknowledgement: one every frame would double a client's upstream.
    sincePublished_ += static_cast<float>(Time::DeltaTime());
    float away = std::abs(cycle->Timer - dayTimeSync);
    away = std::min(away, 1.0f - away);  // the day wraps
    bool jumped = cycle->TimePerDay > 0 && away > 2.0f / cycle->TimePerDay;
    if (sincePublished_ >= kPublishSeconds || jumped) {
      SetDayTimeSync(cycle->Timer);
      sincePublished_ = 0;
    }
    return;
  }
  // Outside a session the scene's own cycle runs alone.
  if (!IsClient() || !std::isfinite(dayTimeSync)) return;
  if (dayTimeSync == shownTime_) return;  // nothing new: the client's own cycle goes on
  cycle->Timer = dayTimeSync;
  cycle->ShowTime();
  shownTime_ = dayTimeSync;
}

TreesManager* EnvironmentManager::FindTrees() {
  if (!Trees) Trees = GetGameObject().GetRuntime()->FindObjectOfType<TreesManager>();
  return Trees.Get();
}

void EnvironmentManager::OnStartClient() {
  Base::OnStartClient();
  if (IsServer()) return;
  if (TreesManager* trees = FindTrees()) trees->UpdateRemovedTrees(TreesCutData);
}

void EnvironmentManager::OnStartLocalPlayer() {
  Base::OnStartLocalPlayer();
  if (TreesManager* trees = FindTrees()) trees->OnClientStart();
}

void EnvironmentManager::UpdateTrees(const std::string& treecutdata) {
  if (IsServer()) SetSyncVar(&EnvironmentManager::TreesCutData, treecutdata);
}

void EnvironmentManager::OnTreesChanged(std::string treecutdata) {
  TreesCutData = std::move(treecutdata);
  if (TreesManager* trees = FindTrees()) trees->UpdateRemovedTrees(TreesCutData);
}

}  // namespace morkel
