// hit_mark.h: a hit box. It sits on a collider of a damageable object's model, turns the hits that
// collider receives ("OnHit") into damage for the object's damage manager, scaled by its own multiplier
// and by the armour of the item shown on its attachment point (capped below immunity), and places the
// hit effect. "OnHitTest" (a client-side preview of a hit) only places the effect.
#pragma once

#include "game/combat/damage_package.h"
#include "runtime/core/core.h"

#include <cstdint>

namespace morkel {

class DamageManager;
class ItemSticker;

class HitMark : public Component {
  MORKEL_COMPONENT(HitMark, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;  // puts the object on HitboxPhysicLayer
  void Start() override;  // finds the damage manager on the root of the hierarchy

  void OnHit(DamagePackage pack);
  void OnHitTest(DamagePackage pack);

  // The damage a hit of `damage` does here: (1 - armor) x (damageMult x damage), with an armour factor
  // below 0 counted as 0, truncated toward zero to a 64-bit integer (saturating; NaN gives 0), of which
  // the low 8 bits are kept, so 300 becomes 44 and -30 becomes 226.
  static uint8_t ScaleDamage(uint8_t damage, float damageMult, float armor);
  // The armour factor a hit box takes from its attachment point: the Armor of the model shown there
  // when the model's kind is the point's kind, in [0, kMaxArmor]; 0 without a point or a model. The
  // attachment points of another player's character are built from what its owner claims, so no
  // claim buys full immunity, and a model on a point of another kind protects nothing.
  static float ArmorOf(const ItemSticker* point);

  static constexpr float kMaxArmor = 0.9f;

  Ref<DamageManager> DamageManage;
  Ref<ItemSticker> Armor;  // the attachment point whose equipped item's armour reduces hits here
  Ref<GameObject> HitFX;   // effect template, placed where the hit lands for 3 seconds
  float DamageMult = 1;
  int32_t HitboxPhysicLayer = 8;

 private:
  void SpawnHitFX(const DamagePackage& pack);
};

}  // namespace morkel
