// hit_mark.cpp: hit boxes: the armour-scaled damage of a hit and its effect.
#include "game/combat/hit_mark.h"

#include "game/combat/damage_manager.h"
#include "game/items/item_equipment.h"
#include "game/items/item_sticker.h"

#include <cmath>
#include <limits>

namespace morkel {

// Carries a hit from its message to the damage manager and the screen. OnHit reads the armour at
// the moment of the hit, scales the package's damage down to one byte and passes it on with
// direction, attacker and team unchanged. Both messages end in SpawnHitFX, so the effect appears
// even when no manager was found.
MORKEL_REGISTER_COMPONENT(HitMark, Receive("OnHit", &HitMark::OnHit), Receive("OnHitTest", &HitMark::OnHitTest));

namespace {
constexpr double kHitFXLifeTime = 3;
}  // namespace

float HitMark::ArmorOf(const ItemSticker* point) {
  const ItemEquipment* equipped = point ? point->GetEquipped() : nullptr;
  if (!equipped || equipped->itemType != point->equipType) return 0;
  const float armor = equipped->Armor;
  if (!(armor > 0)) return 0;  // also NaN
  return armor < kMaxArmor ? armor : kMaxArmor;
}

void HitMark::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DamageManage", DamageManage);
  v.Field("Armor", Armor);
  v.Field("HitFX", HitFX);
  v.Field("DamageMult", DamageMult);
  v.Field("HitboxPhysicLayer", HitboxPhysicLayer);
}

void HitMark::Awake() {
  // An out-of-range layer is only logged; the object keeps the layer it had.
  if (HitboxPhysicLayer < 0 || HitboxPhysicLayer >= kLayerCount) {
    LogWarning("HitMark on '" + Name() + "': no layer " + std::to_string(HitboxPhysicLayer));
    return;
  }
  GetGameObject().SetLayer(HitboxPhysicLayer);
}

void HitMark::Start() {
  // A manager assigned beforehand wins; otherwise only the root object is searched, not the
  // parents in between.
  if (!DamageManage) DamageManage = GetTransform().Root().GetGameObject().GetComponent<DamageManager>();
}

uint8_t HitMark::ScaleDamage(uint8_t damage, float damageMult, float armor) {
  float factor = 1 - armor;
  // The negated test also turns a NaN factor into 0. With damage 75, multiplier 1 and armour 0.5,
  // the product is 37.5 and 37 is returned.
  if (!(factor >= 0)) factor = 0;
  double scaled = static_cast<double>(factor * (damageMult * static_cast<float>(damage)));
  // Bounds of the doubles that truncate into int64 (2^63 itself does not).
  constexpr double kAboveMax = 9223372036854775808.0;
  int64_t whole = 0;  // NaN stays 0
  // Converting a double outside the int64 range is undefined behaviour, so such values are pinned
  // before the cast.
  if (scaled >= kAboveMax) whole = std::numeric_limits<int64_t>::max();
  else if (scaled <= -kAboveMax) whole = std::numeric_limits<int64_t>::min();
  else if (!std::isnan(scaled)) whole = static_cast<int64_t>(scaled);
  return static_cast<uint8_t>(static_cast<uint64_t>(whole) & 0xFFu);
}

void HitMark::OnHit(DamagePackage pack) {
  if (DamageManager* manager = DamageManage.Get()) {
    manager->ApplyDamage(ScaleDamage(pack.Damage, DamageMult, ArmorOf(Armor.Get())), pack.Direction, pack.ID,
                         pack.Team);
  }
  SpawnHitFX(pack);
}

void HitMark::OnHitTest(DamagePackage pack) { SpawnHitFX(pack); }

void HitMark::SpawnHitFX(const DamagePackage& pack) {
  GameObject* effectTemplate = HitFX.Get();
  if (!effectTemplate) return;
  GameObject& effect = Instantiate(*effectTemplate, pack.Position, Quat(1, 0, 0, 0));
  effect.GetTransform().SetForward(pack.Normal);
  Destroy(&effect, kHitFXLifeTime);
}

}  // namespace morkel
