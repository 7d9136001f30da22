// projectile.cpp: the fuse of a thrown object and what it leaves where it ends.
#include "game/combat/projectile.h"

#include "runtime/net/net.h"
#include "runtime/physics/physics.h"

#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(Projectile, Receive("OnDestroying", &Projectile::OnDestroying));
MORKEL_NET_TABLE(Projectile, NetSync("LaunchVelocity", &Projectile::LaunchVelocity));

namespace {

bool WithinBound(Vec3 position, double bound) {
  for (float value : {position.x, position.y, position.z})
    if (!(std::fabs(value) <= bound)) return false;
  return true;
}

}  // namespace

void Projectile::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Duration", Duration);
  v.Field("Spawn", Spawn);
}

void Projectile::PrepareLaunch(GameObject& object, Vec3 impulse) {
  auto* projectile = object.GetComponent<Projectile>();
  auto* body = object.GetComponent<Rigidbody>();
  if (!projectile || !body) return;
  projectile->LaunchVelocity = impulse / body->Mass();
}

void Projectile::Start() {
  timeTemp = Time::Now();
  // The server pushed its own copy; a client's copy leaves with the velocity that push gave.
  if (IsClient() && !IsServer())
    if (auto* body = GetComponent<Rigidbody>()) body->SetVelocity(LaunchVelocity);
}

void Projectile::Update() {
  if (Time::Now() >= timeTemp + Duration) {
    OnDead();
    return;
  }
  if (!IsServer()) return;
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  if (network && !WithinBound(GetTransform().Position(), network->Settings().worldBound)) OnDead();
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

void Projectile::OnApplicationQuit() { isQuitting = true; }

// A destruction asked for by the fuse, the server's destroy message or local code is a real end; the
// objects a client drops when its session stops are not.
void Projectile::OnDestroying() {
  NetworkIdentity* identity = Identity();
  Network* network = identity ? identity->GetNetwork() : nullptr;
  destroying_ = !network || network->ServerActive() || network->ClientActive();
}

void Projectile::OnDestroy() {
  if (destroying_ && !isQuitting) SpawnRemains();
}

void Projectile::SpawnRemains() {
  GameObject* original = Spawn.Get();
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!original || !runtime || runtime->IsQuitting()) return;
  const Transform& transform = GetTransform();
  GameObject& copy = runtime->Instantiate(*original, transform.Position(), transform.Rotation());
  if (auto* source = copy.GetComponent<DamageBase>()) {
    source->OwnerID = OwnerID;
    source->OwnerTeam = OwnerTeam;
  }
}

}  // namespace morkel
