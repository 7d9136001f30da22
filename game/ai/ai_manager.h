// ai_manager.h: the scene's AI registry: for each object tag some AI hunts ("Player" above all) a cached
// list of the scene's objects carrying it, refreshed UpdateInterval seconds apart and only for the tags
// asked for since the last refresh, so that many AI characters share one scene lookup; whether a player
// is near a point; and the grid conversions of the map settings.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace morkel {

// The objects carrying one tag, as found at the last refresh. Entries of objects destroyed since stay
// in the list and test false.
class TargetCollector {
 public:
  // Fills Targets with the scene's objects carrying `tag`.
  TargetCollector() = default;
  explicit TargetCollector(const std::string& tag);
  // Refills Targets with the scene's objects carrying `tag`.
  void SetTarget(const std::string& tag);
  void Clear() { Targets.clear(); }

  std::vector<Ref<GameObject>> Targets;
  bool IsActive = false;  // asked for since the last refresh
};

class AIManager : public Component {
  MORKEL_COMPONENT(AIManager, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Update() override;  // the refresh, when UpdateInterval has passed

  // The collector of `tag`, marked as asked for. The first call for a tag creates and fills it and
  // answers nullptr; later calls answer the collector, whose list may be up to one interval old.
  TargetCollector* FindTargetTag(const std::string& tag);
  // Whether an object of the PlayerTag collector lies within `distance` of `position`. Asks for the
  // collector, so the very first call answers false.
  bool IsPlayerAround(Vec3 position, float distance);
  // Forgets every collector (the game is left).
  void Clear();

  // The grid cell of a position: column = trunc(x * scaleSize + MapSize / 2), row likewise from z,
  // index = MapSize * row + column.
  int32_t PositionToGridIndex(Vec3 position) const;
  // The world point of a cell's corner, the inverse of PositionToGridIndex (y is MapOffset.y).
  Vec3 GridIndexToPosition(int32_t index) const;

  std::map<std::string, TargetCollector> TargetList;  // entries never move, so callers may keep a pointer for a frame
  int32_t TargetTypeCount = 0;  // collectors refreshed at the last refresh
  float UpdateInterval = 0.1f;
  double timeTmp = 0;  // time of the last refresh
  std::string PlayerTag = "Player";
  float scaleSize = 10;
  Vec3 MapOffset{0, 0, 0};
  float MapSize = 0;
};

}  // namespace morkel
