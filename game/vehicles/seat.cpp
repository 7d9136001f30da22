// seat.cpp: a seat's release of its passengers and where they stand when they leave.
#include "game/vehicles/seat.h"

#include "game/character/character_system.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/vehicle.h"
#include "runtime/physics/physics.h"

namespace morkel {

// Empties a seat and finds where its passenger stands afterwards. CleanSeat works from both the
// drivers below the seat and the remembered passenger, because a passenger is remembered before
// the seat step parents its body. The vehicle calls it every frame for a free seat, so on an empty
// seat it has to change nothing.
MORKEL_REGISTER_COMPONENT(Seat);

namespace {
constexpr float kExitDropFrom = 1.0f;  // the ground is looked for from this far above the exit point
// Counted from the raised start, so ground is found from 1 above to 3 below the exit point.
constexpr float kExitDropReach = 4.0f;
}  // namespace

void Seat::VisitFields(FieldVisitor& v) {
  v.Field("SeatID", SeatID);
  v.Field("CharacterID", CharacterID);
  v.Field("IsDriver", IsDriver);
  v.Field("ExitPoint", ExitPoint);
}

void Seat::Start() {
  if (!VehicleRoot) VehicleRoot = GetTransform().Root().GetGameObject().GetComponent<Vehicle>();
}

void Seat::CleanSeat() {
  for (CharacterDriver* driver : GetComponentsInChildren<CharacterDriver>(true)) {
    Transform& body = driver->GetTransform();
    body.SetParent(nullptr);
    CharacterSystem* character = driver->character.Get();
    if (!character || character->IsAlive) body.SetPosition(ExitPosition());
    // Cleared before NoVehicle runs below, which then has no seat to take an exit point from and
    // does not move the body again.
    driver->DrivingSeat = nullptr;
  }
  if (CharacterDriver* seated = passenger.Get()) {
    seated->NoVehicle();
    passenger = nullptr;
  }
}

void Seat::CheckSeat() {
  if (GetTransform().ChildCount() != 0) return;
  Active = false;
  passenger = nullptr;
}

Vec3 Seat::ExitPosition() const {
  Vec3 exit = GetTransform().TransformPoint(ExitPoint);
  const Transform& vehicle = GetTransform().Root();
  Vec3 from = exit + Vector3::up * kExitDropFrom;
  bool found = false;
  RaycastHit ground;
  for (const RaycastHit& hit : Physics::RaycastAll(from, Vector3::down, kExitDropReach, kDefaultQueryMask,
                                                   QueryTriggerInteraction::Ignore)) {
    Collider* collider = hit.collider.Get();
    if (!collider || collider->Kind() == ColliderKind::Controller) continue;
    if (collider->GetTransform().IsChildOf(vehicle)) continue;
    // Keeps the nearest accepted hit whatever order they come in: of 2.5 and 1.25, the one at 1.25
    // wins.
    if (found && hit.distance >= ground.distance) continue;
    ground = hit;
    found = true;
  }
  return found ? ground.point : exit;
}

}  // namespace morkel
