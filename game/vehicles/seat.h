// seat.h: one seat of a vehicle, on a child object of it. Its passenger is named by the network object
// id of the seated character's CharacterDriver (-1 when free); the vehicle places the passenger on the
// seat every frame and releases it through CleanSeat.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <string>

namespace morkel {

class CharacterDriver;
class Vehicle;

class Seat : public Component {
  MORKEL_COMPONENT(Seat, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Takes the Vehicle on the root of the hierarchy unless VehicleRoot is set.
  void Start() override;

  // Releases everybody on the seat: every CharacterDriver below it is detached and has no seat any
  // more; then the known passenger is put on foot and forgotten.
  void CleanSeat();
  // With no child objects: Active := false and passenger := none.
  void CheckSeat();
  // Where a passenger who leaves stands: the exit point beside the vehicle, dropped onto the ground
  // below it (the vehicle's own colliders are not ground); the exit point itself when nothing is
  // below within a few metres.
  Vec3 ExitPosition() const;

  Ref<Vehicle> VehicleRoot;
  std::string SeatID = "S1";
  std::string CharacterID;
  int32_t PassengerID = -1;
  bool IsDriver = false;
  bool Active = false;
  Vec3 ExitPoint{-1.5f, 0, 0};  // in the seat's local space
  Ref<CharacterDriver> passenger;
};

}  // namespace morkel
