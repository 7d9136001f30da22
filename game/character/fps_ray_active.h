// fps_ray_active.h: the ray and overlap tests through which a character's shots, melee blows, looking
// and interaction reach other objects. Results travel as messages to the objects hit ("OnHit",
// "OnHitTest" with a DamagePackage; "GetInfo"; "Pickup" and "PickupLocal" with the acting
// CharacterSystem); none of them needs a receiver.
//
// A shot is traced independently on every machine that runs it, so the spread of its rays comes from
// ShotRandom seeded with the shot's seed: the same arguments give the same rays everywhere.
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/core/core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class Collider;

class FPSRayActive : public Component {
  MORKEL_COMPONENT(FPSRayActive, Component)
 public:
  // Objects with any of these tags are passed through by shots.
  std::vector<std::string> IgnoreTag{"Player"};
  // Objects with any of these tags stop a shot ray.
  std::vector<std::string> DestroyerTag{"scene"};

  void VisitFields(FieldVisitor& v) override;

  // Casts `num` rays of length `size` from `origin` along `direction` plus a seeded offset of up to
  // `spread` thousandths per axis (none when `seed` is 0). Each ray sends "OnHit" to its hits, nearest
  // first, passing ignored tags and the shooter's own hierarchy, until `hitmax` hits or a destroyer
  // tag. True when any ray delivered a hit.
  bool ShootRay(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage, float size,
                uint8_t hitmax, int32_t id, uint8_t team);
  // ShootRay sending "OnHitTest".
  bool ShootRayTest(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                    float size, uint8_t hitmax, int32_t id, uint8_t team);
  // The same seeded rays, each sending "OnHit" to the nearest collider within `size` only, with no tag
  // or self filter. True when any ray hit.
  bool ShootSingleRay(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                      float size, int32_t id, uint8_t team);
  bool ShootSingleRayTest(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                          float size, int32_t id, uint8_t team);
  // One ray to the nearest collider within 100 units: "OnHit" with damage 50 unless it is this object.
  void ShootRayOnce(Vec3 origin, Vec3 direction, int32_t id, uint8_t team);

  // Every collider overlapping the sphere of radius `size` around `origin` whose object lies within
  // the cone dot(normalised(object - origin), forward) >= `dot` receives "OnHit" (one per collider),
  // except this object and objects under this transform. Logs the root name of every candidate.
  bool Overlap(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id, uint8_t team);
  // The selection of Overlap without messages or log lines: true when any collider passes.
  bool OverlapTest(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id, uint8_t team);

  // Every collider within 3 units along the ray, walls included, receives "GetInfo".
  void CheckingRay(Vec3 origin, Vec3 direction);
  // Likewise "Pickup" (on the server) and "PickupLocal" (on the owner's machine), with the
  // CharacterSystem of this object as argument.
  void ActiveRay(Vec3 origin, Vec3 direction);
  void ActiveLocalRay(Vec3 origin, Vec3 direction);

  // True when the object's tag is none of IgnoreTag.
  bool tagCheck(const GameObject& object) const;
  // True when the object's tag is one of DestroyerTag.
  bool tagDestroyerCheck(const GameObject& object) const;

  // The reach of looking and interaction.
  static constexpr float kInteractDistance = 3;
  static constexpr float kShootOnceDistance = 100;
  static constexpr uint8_t kShootOnceDamage = 50;

  // The direction of ray `index` of a shot (`num` rays) before it is cast: `direction` plus the
  // seeded offset. Exposed so every machine's rays can be compared.
  static std::vector<Vec3> ShotDirections(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed);

 private:
  bool Shoot(const char* message, Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
             uint8_t damage, float size, uint8_t hitmax, int32_t id, uint8_t team);
  bool ShootNearest(const char* message, Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                    uint8_t damage, float size, int32_t id, uint8_t team);
  bool OverlapSelect(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id, uint8_t team,
                     bool send);
  // True when the collider belongs to this object or to any object of this object's hierarchy.
  bool IsOwnCollider(const Collider& collider);
  void SendAlongRay(const char* message, Vec3 origin, Vec3 direction);
};

}  // namespace morkel
