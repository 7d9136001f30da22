// damage_package.h: one hit as it travels from a weapon, an explosion or a ramming vehicle to whatever it
// struck ("OnHit", "OnHitTest", "DirectDamage"). A plain value, copied when passed.
#pragma once

#include "runtime/math/math.h"

#include <cstdint>

namespace morkel {

struct DamagePackage {
  Vec3 Position{0, 0, 0};   // world point of the hit; the hit effect is placed there
  Vec3 Direction{0, 0, 0};  // direction of the hit; pushes the dead body
  Vec3 Normal{0, 0, 0};     // surface normal at the hit point; orients the hit effect
  uint8_t Damage = 0;       // before hit-box scaling
  int32_t ID = -1;          // network ID of the attacking character; -1 when nobody
  uint8_t Team = 0;         // the attacker's team; 0 means no team
  uint8_t DamageType = 0;   // senders put 0; nothing reads it

  bool operator==(const DamagePackage&) const = default;
};

}  // namespace morkel
