// car_damage.h: ramming: whatever enters the car's trigger volume is sent "DirectDamage" (no receiver
// required) with the car's speed x ClashDamage, saturating at 255, credited to the NetID of the
// character on the car's first seat (-1 when it is free), team 3; the clash sound plays above
// VelocityThreshold. Damage itself happens on the server only.
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/core/core.h"

#include <cstdint>
#include <string>

namespace morkel {

class Car;

class CarDamage : public Component {
  MORKEL_COMPONENT(CarDamage, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void OnTriggerEnter(Collider& other) override;

  // speed x perUnit, truncated toward zero, at most 255 (worked through a wide integer).
  static uint8_t RamDamage(float speed, uint8_t perUnit);
  // The package of a contact now, or false when Root has no rigid body.
  bool MakePackage(DamagePackage& pack) const;
  // The NetID of the character on Root's first seat, -1 when free or unknown.
  int32_t DriverNetID() const;

  std::string ClashSound;  // clip name
  uint8_t ClashDamage = 0;
  Ref<Car> Root;
  float VelocityThreshold = 3;

  static constexpr uint8_t kRamTeam = 3;
};

}  // namespace morkel
