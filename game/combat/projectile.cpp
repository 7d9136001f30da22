// projectile.cpp: the fuse of a thrown object and what it leaves where it ends.
#include "game/combat/projectile.h"

#include "runtime/net/net.h"
#include "runtime/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace morkel {

// Runs down a thrown object's fuse, keeps its flight from skipping through scenery, and decides
// whether its end leaves a copy of Spawn. Update calls OnDead when the fuse or the world bound is
// passed, and OnDead destroys the object only on a server with a network. OnDestroying then
// records in destroying_ whether the end is a real one, and OnDestroy reads that flag, so
// OnDestroying has to come first. FixedUpdate stands apart from this and carries lastPosition_ and
// moved_ from one physics step to the next.
MORKEL_REGISTER_COMPONENT(Projectile, Receive("OnDestroying", &Projectile::OnDestroying),
                          Receive("Pickup", &Projectile::Defuse));
MORKEL_NET_TABLE(Projectile,
                 NetSync("LaunchVelocity", &Projectile::LaunchVelocity),
                 NetRpc("RpcDefuse", &Projectile::RpcDefuse, ""));

namespace {

bool WithinBound(Vec3 position, double bound) {
  // Written as a negated <= so that a NaN coordinate, for which every comparison is false, counts
  // as out of bounds.
  for (float value : {position.x, position.y, position.z})
    if (!(std::fabs(value) <= bound)) return false;
  return true;
}

}  // namespace

void Projectile::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Duration", Duration);
  v.Field("Bounce", Bounce);
  v.Field("Spawn", Spawn);
}

void Projectile::PrepareLaunch(GameObject& object, Vec3 impulse) {
  auto* projectile = object.GetComponent<Projectile>();
  auto* body = object.GetComponent<Rigidbody>();
  if (!projectile || !body) return;
  // An impulse of 10 on a mass of 0.5 gives a launch speed of 20.
  projectile->LaunchVelocity = impulse / body->Mass();
}

void Projectile::Start() {
  timeTemp = Time::Now();
  // The server pushed its own copy; a client's copy leaves with the velocity that push gave.
  if (IsClient() && !IsServer())
    if (auto* body = GetComponent<Rigidbody>()) body->SetVelocity(LaunchVelocity);
}

void Projectile::Update() {
  // The fuse is checked on clients too, but OnDead does nothing there, so a client's copy stays
  // until the server's destruction reaches it.
  if (Time::Now() >= timeTemp + Duration) {
    OnDead();
    return;
  }
  if (!IsServer()) return;
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  if (network && !WithinBound(GetTransform().Position(), network->Settings().worldBound)) OnDead();
}

void Projectile::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  Collider* shape = GetComponent<Collider>();
  if (!body || !shape || body->IsKinematic()) {
    // Forgets the last position, so the first step after the body is free again only records where
    // it is; otherwise a move made while kinematic would be taken for flight and undone.
    moved_ = false;
    return;
  }
  const Bounds bounds = shape->GetBounds();
  const Vec3 now = bounds.Center();
  const Vec3 from = lastPosition_;
  const bool earlier = moved_;
  lastPosition_ = now;
  moved_ = true;
  const Vec3 extents = bounds.Extents();
  // The smallest half extent is the longest step that needs no test: with extents 0.1, 0.1 and
  // 0.3, any step over 0.1 is checked. The test below also stops a zero step before the division
  // by length.
  const float size = std::min({extents.x, extents.y, extents.z});
  const Vec3 step = now - from;
  const float length = Magnitude(step);
  // A step shorter than the body itself cannot skip a surface.
  if (!earlier || !(length > size)) return;
  const Transform& root = GetTransform().Root();
  const RaycastHit* surface = nullptr;
  std::vector<RaycastHit> hits = Physics::RaycastAll(from, step / length, length);
  for (const RaycastHit& hit : hits) {
    const Collider* collider = hit.collider.Get();
    // Only solid scenery counts: triggers and anything attached to a rigid body are passed over.
    if (!collider || collider->IsTrigger() || collider->AttachedRigidbody()) continue;
    if (&collider->GetTransform().Root() == &root) continue;
    if (!surface || hit.distance < surface->distance) surface = &hit;
  }
  if (!surface) return;
  const Vec3 normal = surface->normal;
  const Vec3 back = surface->point + normal * size;
  Transform& transform = GetTransform();
  // Moves by the difference between the two centres, because the object's origin need not be the
  // centre of its collider.
  transform.SetPosition(transform.Position() + (back - now));
  // The next step must be measured from the corrected place, or its ray would start beyond the
  // surface.
  lastPosition_ = back;
  const Vec3 velocity = body->Velocity();
  const float into = Dot(velocity, normal);
  // With Bounce 0.3 and 10 units per second into the surface, into is -10 and 13 is added along
  // the normal, leaving 3 outwards; speed along the surface is unchanged. A body already moving
  // away keeps its velocity.
  if (into < 0) body->SetVelocity(velocity - normal * ((1 + Bounce) * into));
}

void Projectile::OnDead() {
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  if (network && IsServer()) network->Destroy(GetGameObject());
}

void Projectile::PositionUpdate(Vec3 position, Quat rotation, int32_t id) {
  SetOwnerID(id);
  GetTransform().SetPositionAndRotation(position, rotation);
}

void Projectile::Defuse(Component* /*character*/) {
  defused_ = true;
  if (IsServer()) CallRpc(&Projectile::RpcDefuse);
}

void Projectile::RpcDefuse() { defused_ = true; }

void Projectile::OnApplicationQuit() { isQuitting = true; }

// A destruction asked for by the fuse, the server's destroy message or local code is a real end; the
// objects a client drops when its session stops are not.
void Projectile::OnDestroying() {
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  destroying_ = !network || network->ServerActive() || network->ClientActive();
}

void Projectile::OnDestroy() {
  if (destroying_ && !defused_ && !isQuitting) SpawnRemains();
}

void Projectile::SpawnRemains() {
  GameObject* original = Spawn.Get();
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!original || !runtime || runtime->IsQuitting()) return;
  const Transform& transform = GetTransform();
  GameObject& copy = runtime->Instantiate(*original, transform.Position(), transform.Rotation());
  // Hands on the owner and team when the copy carries a DamageBase; a template without one is left
  // as it is.
  if (auto* source = copy.GetComponent<DamageBase>()) {
    source->OwnerID = OwnerID;
    source->OwnerTeam = OwnerTeam;
  }
}

}  // namespace morkel
