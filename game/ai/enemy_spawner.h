// enemy_spawner.h: an invisible zone in the level that, on the server, keeps up to MaxObject of its
// enemies alive while a player is near: every TimeSpawn seconds at most it creates one of its templates
// at a random whole-unit offset inside the zone (the object's scale is the zone's size), dropped onto the
// ground, and spawns it on every machine.
//
// The zone's identity is server-only (clients never keep a copy) and it has no synchronized state and no
// messages. Its templates are made spawnable on every machine that loads the level, so clients accept
// the enemies it sends. Entries of destroyed enemies leave its list, so the list never holds more than
// the enemies still in the world.
#pragma once

#include "runtime/net/net.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class EnemySpawner : public NetworkBehaviour {
  MORKEL_COMPONENT(EnemySpawner, NetworkBehaviour)
  MORKEL_NETWORKED(EnemySpawner)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;   // marks the identity server-only, registers the templates as spawnable
  void Start() override;   // the first enemy comes TimeSpawn seconds after this at the earliest
  void Update() override;  // the spawning step

  // The offsets a zone of `scale` picks from: x in [-trunc(scale.x / 2), trunc(scale.x / 2)), z
  // likewise from scale.z; whole units, the upper bound excluded.
  static Vec3 RandomOffset(Vec3 scale, Random& random);
  // `point` dropped straight down onto whatever lies within 1000 units below it; unchanged over empty
  // space.
  static Vec3 DropToGround(Vec3 point);

  std::vector<Ref<GameObject>> Objectman;  // the enemy templates
  float TimeSpawn = 3;
  int32_t MaxObject = 10;
  std::string PlayerTag = "Player";
  bool PlayerEnter = true;  // spawn only while a player is within the zone's x size
  double timetemp = 0;      // time of the last spawn
  int32_t indexSpawn = -1;  // the template of the next enemy; chosen when the zone first wakes
  std::vector<Ref<GameObject>> spawnList;  // the enemies made here and still existing, in order
  bool OnActive = false;
  int32_t ObjectsNumber = 0;

  static constexpr float kGroundRay = 1000;
  static constexpr double kLookInterval = 0.25;  // seconds between two looks for a player in the zone

 private:
  bool PlayerNear();
  void PickNextTemplate();

  double nextLook_ = 0;
  bool playerNear_ = false;
};

}  // namespace morkel
