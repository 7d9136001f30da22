// explosion.h: a blast (normally what a thrown grenade leaves behind). Once, when it starts, on every
// machine where it exists, it reaches the colliders within its radius that no static scenery shields,
// hurts each damageable object once through its nearest reached collider ("OnHit", applied by the
// server only), pushes each rigid body once (an impulse of Force, falling off to nothing at Radius),
// and removes itself Duration seconds later. The hit's direction is Force long: it also pushes the
// dead body of what the blast kills.
//
// Reaching a collider c: a ray from the centre toward c's position, d + kRayMargin long, sorted by
// distance; c is reached unless a static (body-less, non-trigger) collider of another hierarchy lies
// on the ray before c's own crossing. A collider at the centre is reached straight up. The package
// goes where the ray crossed c (the centre itself when the ray started inside c).
#pragma once

#include "game/combat/damage_base.h"
#include "game/combat/damage_package.h"

#include <string>
#include <vector>

namespace morkel {

class Collider;
class Rigidbody;

class Explosion : public DamageBase {
  MORKEL_COMPONENT(Explosion, DamageBase)
  MORKEL_NETWORKED(Explosion)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;  // Explode(), then the removal after Duration

  // The blast itself; what Start runs once.
  void Explode();
  // True when `tag` is one of BlockerTag.
  bool tagDestroyerCheck(const std::string& tag) const;

  // One collider the blast reaches.
  struct Reach {
    Collider* collider = nullptr;
    float distance = 0;      // from the centre to the collider's position
    Vec3 direction{0, 1, 0};  // unit, from the centre toward the collider (up at the centre)
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
  };
  // Every collider within Radius that the blast reaches, in the order the overlap returned them.
  std::vector<Reach> Reached() const;
  // The package `reach` carries.
  DamagePackage PackageFor(const Reach& reach) const;

  bool IgnoreTeam = false;  // hits carry the owner's team, which spares its members
  float Duration = 3;
  float Force = 100;
  float Radius = 30;
  uint8_t Damage = 100;
  std::vector<std::string> BlockerTag{"Scene"};

  static constexpr float kRayMargin = 0.2f;
  static constexpr float kUpwardsModifier = 3;
};

}  // namespace morkel
