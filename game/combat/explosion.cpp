// explosion.cpp: the blast: who it reaches, one hit per damageable object, one push per body.
#include "game/combat/explosion.h"

#include "game/combat/damage_manager.h"
#include "game/combat/hit_mark.h"
#include "runtime/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace morkel {

MORKEL_REGISTER_COMPONENT(Explosion);
MORKEL_NET_TABLE(Explosion);

namespace {

// Shorter than this from the centre, a collider is taken to sit on it.
constexpr float kAtCentre = 1e-4f;

bool SameHierarchy(const Collider& a, const Collider& b) {
  return &a.GetTransform().Root() == &b.GetTransform().Root();
}

// Scenery that shields what lies behind it: a solid collider that no body moves.
bool Shields(const Collider& collider) { return !collider.IsTrigger() && collider.AttachedRigidbody() == nullptr; }

// What one blast hurts once: the damage manager behind a hit box, else the collider's own object.
const void* DamageKey(const Collider& collider) {
  if (const HitMark* mark = collider.GetGameObject().GetComponent<HitMark>())
    if (const DamageManager* manager = mark->DamageManage.Get()) return manager;
  return &collider.GetGameObject();
}

}  // namespace

void Explosion::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("IgnoreTeam", IgnoreTeam);
  v.Field("Duration", Duration);
  v.Field("Force", Force);
  v.Field("Radius", Radius);
  v.Field("Damage", Damage);
  v.Field("BlockerTag", BlockerTag);
}

bool Explosion::tagDestroyerCheck(const std::string& tag) const {
  return std::find(BlockerTag.begin(), BlockerTag.end(), tag) != BlockerTag.end();
}

void Explosion::Start() {
  Explode();
  Destroy(&GetGameObject(), Duration);
}

std::vector<Explosion::Reach> Explosion::Reached() const {
  std::vector<Reach> reached;
  if (!(Radius > 0)) return reached;
  const Vec3 centre = GetTransform().Position();
  for (Collider* collider : Physics::OverlapSphere(centre, Radius)) {
    if (!collider) continue;
    Reach reach;
    reach.collider = collider;
    const Vec3 offset = collider->GetTransform().Position() - centre;
    reach.distance = Magnitude(offset);
    reach.point = centre;
    if (!(reach.distance > kAtCentre)) {
      reach.distance = 0;
      reached.push_back(reach);
      continue;
    }
    reach.direction = offset / reach.distance;
    reach.normal = -reach.direction;
    std::vector<RaycastHit> hits = Physics::RaycastAll(centre, reach.direction, reach.distance + kRayMargin);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    float reachedAt = reach.distance;  // the centre lies inside c when its ray never crosses it
    for (const RaycastHit& hit : hits) {
      if (hit.collider.Get() == collider) {
        reachedAt = hit.distance;
        reach.point = hit.point;
        reach.normal = hit.normal;
        break;
      }
    }
    bool shielded = false;
    for (const RaycastHit& hit : hits) {
      const Collider* other = hit.collider.Get();
      if (!other || other == collider || hit.distance >= reachedAt) continue;
      if (!SameHierarchy(*other, *collider) && Shields(*other)) {
        shielded = true;
        break;
      }
    }
    if (!shielded) reached.push_back(reach);
  }
  return reached;
}

DamagePackage Explosion::PackageFor(const Reach& reach) const {
  DamagePackage pack;
  pack.Position = reach.point;
  pack.Direction = reach.direction * Force;
  pack.Normal = reach.normal;
  pack.Damage = Damage;
  pack.ID = OwnerID;
  pack.Team = IgnoreTeam ? OwnerTeam : 0;
  pack.DamageType = 0;
  return pack;
}

void Explosion::Explode() {
  const std::vector<Reach> reached = Reached();
  const Vec3 centre = GetTransform().Position();

  // The nearest reached collider of each damageable object takes its one hit.
  std::map<const void*, size_t> nearest;
  for (size_t i = 0; i < reached.size(); ++i) {
    auto [it, fresh] = nearest.try_emplace(DamageKey(*reached[i].collider), i);
    if (!fresh && reached[i].distance < reached[it->second].distance) it->second = i;
  }
  std::vector<bool> hits(reached.size(), false);
  for (const auto& [key, index] : nearest) hits[index] = true;

  std::set<Rigidbody*> pushed;
  std::vector<Ref<Collider>> targets;
  for (size_t i = 0; i < reached.size(); ++i) {
    if (Rigidbody* body = reached[i].collider->AttachedRigidbody(); body && pushed.insert(body).second)
      body->AddExplosionForce(Force, centre, Radius, kUpwardsModifier, ForceMode::Impulse);
    if (hits[i]) targets.emplace_back(reached[i].collider);
  }
  // A hit may destroy or move what comes next, so each target is looked up again.
  for (size_t i = 0, t = 0; i < reached.size(); ++i) {
    if (!hits[i]) continue;
    if (Collider* collider = targets[t++].Get()) collider->GetGameObject().SendMessage("OnHit", PackageFor(reached[i]));
  }
}

}  // namespace morkel
