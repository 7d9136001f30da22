// fps_ray_active.cpp: shots, blows, looking and interaction rays of a character.
#include "game/character/fps_ray_active.h"

#include "game/character/character_system.h"
#include "game/character/shot_random.h"
#include "runtime/physics/physics.h"

#include <algorithm>

namespace morkel {

// Traces rays and sphere overlaps for a character and reports what they meet by sending messages
// to the objects. Shots take their directions from ShotDirections and run through Shoot, which
// pierces and filters, or ShootNearest, which stops at the first collider; the message name alone
// separates a real shot from its test. Blows share OverlapSelect, and looking and interaction
// share SendAlongRay. The two tag lists are the only state, so the calls need no particular order.
MORKEL_REGISTER_COMPONENT(FPSRayActive);

namespace {

constexpr float kSpreadUnit = 0.001f;  // one step of spread, in units of direction per axis

// An empty list matches nothing: with no IgnoreTag, tags exempt no object, and with no
// DestroyerTag only hitmax cuts a ray short.
bool HasTag(const std::vector<std::string>& tags, const GameObject& object) {
  return std::find(tags.begin(), tags.end(), object.Tag()) != tags.end();
}

}  // namespace

void FPSRayActive::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("IgnoreTag", IgnoreTag);
  v.Field("DestroyerTag", DestroyerTag);
}

bool FPSRayActive::tagCheck(const GameObject& object) const { return !HasTag(IgnoreTag, object); }

bool FPSRayActive::tagDestroyerCheck(const GameObject& object) const { return HasTag(DestroyerTag, object); }

std::vector<Vec3> FPSRayActive::ShotDirections(Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed) {
  // Seeded afresh on each call, so the result depends on the arguments alone. An added or dropped
  // draw would shift all later rays.
  ShotRandom random(seed);
  // A shot with seed 0 has no spread: the generator still runs, so the draws are the same in number.
  int s = seed == 0 ? 0 : spread;
  std::vector<Vec3> directions;
  directions.reserve(num);
  for (int ray = 0; ray < num; ++ray) {
    // Drawn in x, y, z order in separate statements: argument evaluation order is unspecified.
    int x = random.Next(-s, s);
    int y = random.Next(-s, s);
    int z = random.Next(-s, s);
    // Draws of 3, -7 and 0 add (0.003, -0.007, 0). The sum is not normalised again, and receivers
    // get it as the pack's Direction.
    directions.push_back(direction + Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) *
                                         kSpreadUnit);
  }
  return directions;
}

// Comparing roots covers parents and siblings as well as children, so anything placed under a
// common root object counts as the shooter's own.
bool FPSRayActive::IsOwnCollider(const Collider& collider) {
  GameObject& object = collider.GetGameObject();
  return &object == &GetGameObject() || &object.Root() == &GetGameObject().Root();
}

bool FPSRayActive::Shoot(const char* message, Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread,
                         uint8_t seed, uint8_t damage, float size, uint8_t hitmax, int32_t id, uint8_t team) {
  bool result = false;
  for (Vec3 d : ShotDirections(direction, num, spread, seed)) {
    std::vector<RaycastHit> hits = Physics::RaycastAll(origin, d, size);
    // The hitmax and destroyer checks cut the list short, so it must run from near to far; equal
    // distances keep the order the query gave.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    int count = 0;
    for (const RaycastHit& hit : hits) {
      Collider* collider = hit.collider.Get();
      if (!collider) continue;
      GameObject& object = collider->GetGameObject();
      // Skipped hits use up none of hitmax and cannot stop the ray, even with a destroyer tag.
      // With hitmax 2, hits on the shooter's own hand, a crate and a wall reach the crate and the
      // wall.
      if (!tagCheck(object) || IsOwnCollider(*collider)) continue;
      DamagePackage pack{.Position = hit.point, .Direction = d, .Normal = hit.normal, .Damage = damage,
                         .ID = id, .Team = team, .DamageType = 0};
      // The receiver may destroy or deactivate the object; its tag is read first.
      bool destroyer = tagDestroyerCheck(object);
      object.SendMessage(message, pack);
      result = true;
      // The destroyer object has had its message by now. Counting precedes the comparison, so a
      // hitmax of 0 still lets one hit through, and the count starts over for each ray.
      if (++count >= hitmax || destroyer) break;
    }
  }
  return result;
}

bool FPSRayActive::ShootRay(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed, uint8_t damage,
                            float size, uint8_t hitmax, int32_t id, uint8_t team) {
  return Shoot("OnHit", origin, direction, num, spread, seed, damage, size, hitmax, id, team);
}

bool FPSRayActive::ShootRayTest(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                                uint8_t damage, float size, uint8_t hitmax, int32_t id, uint8_t team) {
  return Shoot("OnHitTest", origin, direction, num, spread, seed, damage, size, hitmax, id, team);
}

bool FPSRayActive::ShootNearest(const char* message, Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread,
                                uint8_t seed, uint8_t damage, float size, int32_t id, uint8_t team) {
  bool result = false;
  for (Vec3 d : ShotDirections(direction, num, spread, seed)) {
    RaycastHit hit;
    // A miss ends only this ray. Each ray that hits carries the full damage: three rays with
    // damage 10 on one object send three messages of 10.
    if (!Physics::Raycast(origin, d, hit, size)) continue;
    Collider* collider = hit.collider.Get();
    if (!collider) continue;
    collider->GetGameObject().SendMessage(
        message, DamagePackage{.Position = hit.point, .Direction = d, .Normal = hit.normal, .Damage = damage,
                               .ID = id, .Team = team, .DamageType = 0});
    result = true;
  }
  return result;
}

bool FPSRayActive::ShootSingleRay(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                                  uint8_t damage, float size, int32_t id, uint8_t team) {
  return ShootNearest("OnHit", origin, direction, num, spread, seed, damage, size, id, team);
}

bool FPSRayActive::ShootSingleRayTest(Vec3 origin, Vec3 direction, uint8_t num, uint8_t spread, uint8_t seed,
                                      uint8_t damage, float size, int32_t id, uint8_t team) {
  return ShootNearest("OnHitTest", origin, direction, num, spread, seed, damage, size, id, team);
}

void FPSRayActive::ShootRayOnce(Vec3 origin, Vec3 direction, int32_t id, uint8_t team) {
  RaycastHit hit;
  if (!Physics::Raycast(origin, direction, hit, kShootOnceDistance)) return;
  Collider* collider = hit.collider.Get();
  if (!collider || &collider->GetGameObject() == &GetGameObject()) return;
  collider->GetGameObject().SendMessage(
      "OnHit", DamagePackage{.Position = hit.point, .Direction = direction, .Normal = hit.normal,
                             .Damage = kShootOnceDamage, .ID = id, .Team = team, .DamageType = 0});
}

bool FPSRayActive::OverlapSelect(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id,
                                 uint8_t team, bool send) {
  bool result = false;
  // The pointers stay valid until the end of the frame, whatever the receivers do.
  for (Collider* collider : Physics::OverlapSphere(origin, size)) {
    if (!collider) continue;
    GameObject& object = collider->GetGameObject();
    if (&object == &GetGameObject() || &object.Root().GetTransform() == &GetTransform()) continue;
    if (send) LogInfo(object.Root().Name());
    // The object's own position is tested, not the nearest point of its collider, so a large
    // object touching the sphere may still fall outside the cone.
    Vec3 position = object.GetTransform().Position();
    // An object exactly at the origin has no direction (zero): it passes only a cone of dot <= 0.
    Vec3 u = Normalized(position - origin);
    // With a unit forward, a dot of 0.5 accepts up to 60 degrees off axis: an object at 45 degrees
    // gives 0.71 and passes, one at 90 gives 0 and fails.
    if (Dot(u, forward) < dot) continue;
    result = true;
    if (!send) continue;
    // Normal points from the origin towards the target here, whereas a ray hit passes on the
    // normal reported by the raycast.
    object.SendMessage("OnHit", DamagePackage{.Position = position, .Direction = forward, .Normal = u,
                                              .Damage = damage, .ID = id, .Team = team, .DamageType = 0});
  }
  return result;
}

bool FPSRayActive::Overlap(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id,
                           uint8_t team) {
  return OverlapSelect(origin, forward, damage, size, dot, id, team, true);
}

bool FPSRayActive::OverlapTest(Vec3 origin, Vec3 forward, uint8_t damage, float size, float dot, int32_t id,
                               uint8_t team) {
  return OverlapSelect(origin, forward, damage, size, dot, id, team, false);
}

void FPSRayActive::SendAlongRay(const char* message, Vec3 origin, Vec3 direction) {
  Component* character = GetComponent<CharacterSystem>();
  // Hits are handled in query order, with no sorting and no exemption for the character's own
  // colliders, so a receiver must not assume it is the nearest.
  for (const RaycastHit& hit : Physics::RaycastAll(origin, direction, kInteractDistance)) {
    Collider* collider = hit.collider.Get();
    if (!collider) continue;
    // A null message selects GetInfo, which is sent without the character.
    if (message) collider->GetGameObject().SendMessage(message, character);
    else collider->GetGameObject().SendMessage("GetInfo");
  }
}

void FPSRayActive::CheckingRay(Vec3 origin, Vec3 direction) { SendAlongRay(nullptr, origin, direction); }

void FPSRayActive::ActiveRay(Vec3 origin, Vec3 direction) { SendAlongRay("Pickup", origin, direction); }

void FPSRayActive::ActiveLocalRay(Vec3 origin, Vec3 direction) { SendAlongRay("PickupLocal", origin, direction); }

}  // namespace morkel
