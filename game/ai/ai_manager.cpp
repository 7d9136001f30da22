// ai_manager.cpp: the AI registry's cached tag lookups and its grid conversions.
#include "game/ai/ai_manager.h"

#include <cmath>

namespace morkel {

// FindTargetTag creates and marks collectors in TargetList; Update later searches the scene again
// for the marked ones and takes the marks off. A caller has to ask again at each use, as
// IsPlayerAround does, or the list of its tag is no longer renewed. The grid conversions stand
// apart and read only the map settings.
MORKEL_REGISTER_COMPONENT(AIManager);

TargetCollector::TargetCollector(const std::string& tag) { SetTarget(tag); }

void TargetCollector::SetTarget(const std::string& tag) {
  // Clearing comes before the runtime test, so without a runtime the list ends up empty rather
  // than stale.
  Targets.clear();
  Runtime* runtime = Runtime::CurrentOrNull();
  if (!runtime) return;
  for (GameObject* object : runtime->FindGameObjectsWithTag(tag)) Targets.emplace_back(object);
}

void AIManager::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("UpdateInterval", UpdateInterval);
  v.Field("PlayerTag", PlayerTag);
  v.Field("scaleSize", scaleSize);
  v.Field("MapOffset", MapOffset);
  v.Field("MapSize", MapSize);
}

void AIManager::Update() {
  const double now = Time::Now();
  if (!(now > timeTmp + UpdateInterval)) return;
  int32_t count = 0;
  for (auto& [tag, collector] : TargetList) {
    if (!collector.IsActive) continue;
    collector.SetTarget(tag);
    collector.IsActive = false;
    ++count;
  }
  TargetTypeCount = count;
  timeTmp = now;
}

TargetCollector* AIManager::FindTargetTag(const std::string& tag) {
  auto found = TargetList.find(tag);
  if (found == TargetList.end()) {
    TargetCollector& collector = TargetList.emplace(tag, TargetCollector(tag)).first->second;
    collector.IsActive = true;
    return nullptr;
  }
  found->second.IsActive = true;
  return &found->second;
}

bool AIManager::IsPlayerAround(Vec3 position, float distance) {
  TargetCollector* players = FindTargetTag(PlayerTag);
  if (!players) return false;
  for (const Ref<GameObject>& target : players->Targets)
    if (GameObject* object = target.Get())
      if (Distance(object->GetTransform().Position(), position) <= distance) return true;
  return false;
}

void AIManager::Clear() {
  for (auto& [tag, collector] : TargetList) collector.Clear();
  // Pointers handed out by FindTargetTag are invalid from here on.
  TargetList.clear();
  TargetTypeCount = 0;
}

int32_t AIManager::PositionToGridIndex(Vec3 position) const {
  // With scaleSize 10 and MapSize 100, x = 2 and z = -3 give column 70 and row 20, so index 2070.
  // Nothing is clamped: the position has to lie on the map, or the column runs over into another
  // row.
  const auto column = static_cast<int32_t>(position.x * scaleSize + MapSize / 2);
  const auto row = static_cast<int32_t>(position.z * scaleSize + MapSize / 2);
  return static_cast<int32_t>(MapSize) * row + column;
}

Vec3 AIManager::GridIndexToPosition(int32_t index) const {
  const auto size = static_cast<int32_t>(MapSize);
  // Both values are divisors below, and MapSize is 0 until it is set.
  if (size <= 0 || scaleSize == 0) return MapOffset;
  const int32_t row = index / size;
  const int32_t column = index % size;
  return Vec3((static_cast<float>(column) - MapSize / 2) / scaleSize, MapOffset.y,
              (static_cast<float>(row) - MapSize / 2) / scaleSize);
}

}  // namespace morkel
