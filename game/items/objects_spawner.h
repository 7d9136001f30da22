// objects_spawner.h: keeps up to ObjMax networked objects of its own alive around itself, on the
// server: every timeSpawn seconds (and at start) it spawns one of Obj at a whole-metre spot within its
// x and z scale, dropped onto the ground. Objects it spawned that are gone stop counting; while it is
// full it tries every frame once the interval has passed.
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>
#include <vector>

namespace morkel {

class ObjectsSpawner : public NetworkBehaviour {
  MORKEL_COMPONENT(ObjectsSpawner, NetworkBehaviour)
  MORKEL_NETWORKED(ObjectsSpawner)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Spawn() once with SpawnOnStart.
  void Start() override;
  // On the server: Spawn() when the interval has passed (strictly).
  void Update() override;

  // On the server only: unless ObjMax of its objects exist, spawns a random template of Obj at a random
  // spot (x in [-floor(sx/2), floor(sx/2)), z likewise; a range whose ends meet gives that end) and
  // restarts the interval; with no templates only the interval restarts.
  void Spawn();
  // ObjectsNumber := how many of itemList still exist.
  void ObjectExistCheck();
  // With PlaceOnGround, the ground below `position` (within 1000 units) + Offset; else `position`.
  Vec3 DetectGround(Vec3 position) const;

  bool SpawnOnStart = true;
  float timeSpawn = 120;
  std::vector<Ref<GameObject>> Obj;
  int32_t ObjMax = 3;
  Vec3 Offset{0, 0.1f, 0};
  bool PlaceOnGround = true;
  double timeTemp = 0;
  std::vector<Ref<GameObject>> itemList;  // every object spawned; destroyed ones read as none
  int32_t ObjectsNumber = 0;
};

}  // namespace morkel
