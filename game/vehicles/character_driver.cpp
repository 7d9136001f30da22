// character_driver.cpp: the character's commands for driving, entering and leaving, the server's rules
// for them, and putting the character back on foot.
#include "game/vehicles/character_driver.h"

#include "game/character/character_system.h"
#include "game/vehicles/seat.h"
#include "game/vehicles/vehicle.h"
#include "runtime/physics/physics.h"

#include <algorithm>

namespace morkel {

// Carries a character's wishes to drive, enter and leave from its owner to the server, and the
// outcome back to the clients. The server checks each command against its own seats, changes the
// Vehicle's seat record, and then tells the clients by RPC, which repeat the change locally.
// Entering only records the passenger; the Vehicle's seat step later parents the body and sets
// DrivingSeat, so CmdDrive has no effect before that step. Leaving ends in NoVehicle, which undoes
// what the seat step did to the body.
MORKEL_REGISTER_COMPONENT(CharacterDriver, Receive("PickupCarCallback", &CharacterDriver::PickupCarCallback));
MORKEL_NET_TABLE(CharacterDriver,
                 NetCommand("CmdDrive", &CharacterDriver::CmdDrive, "input, brake").Channel(1).Unbounded("input"),
                 NetCommand("CmdOutVehicle", &CharacterDriver::CmdOutVehicle),
                 NetRpc("RpcOutVehicle", &CharacterDriver::RpcOutVehicle),
                 NetCommand("CmdRequstToGetCar", &CharacterDriver::CmdRequstToGetCar, "carid"),
                 NetRpc("RpcCarCallback", &CharacterDriver::RpcCarCallback, "carid, driverid, seatid"));

namespace {
Vehicle* VehicleOf(NetworkIdentity* identity, uint32_t netId) {
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), netId) : nullptr;
  return object ? object->GetComponent<Vehicle>() : nullptr;
}
}  // namespace

void CharacterDriver::Awake() { character = GetComponent<CharacterSystem>(); }

void CharacterDriver::Start() {
  if (!character) character = GetComponent<CharacterSystem>();
}

bool CharacterDriver::OnFoot() const {
  if (CurrentVehicle) return false;
  uint32_t id = NetId();
  // Seats can hold 0 after an unreadable piece of seat text, so an id of 0 must not be searched
  // for: it would match such a seat.
  if (id == 0) return true;
  for (Seat* seat : FindObjectsOfType<Seat>())
    if (seat->PassengerID == static_cast<int32_t>(id)) return false;
  return true;
}

void CharacterDriver::PickupCarCallback(Vehicle* car) {
  if (!car) return;
  CallCommand(&CharacterDriver::CmdRequstToGetCar, NetworkId{NetIdOf(&car->GetGameObject())});
}

void CharacterDriver::NoVehicle() {
  Transform& body = GetTransform();
  // The seat is read before DrivingSeat is cleared below, since it gives the exit point. A second
  // call finds no seat and leaves the character where it stands.
  Seat* seat = DrivingSeat.Get();
  CharacterSystem* own = character.Get();
  bool alive = !own || own->IsAlive;
  body.SetParent(nullptr);
  if (seat && alive) body.SetPosition(seat->ExitPosition());
  // A dead passenger keeps its capsule off: it would block the road invisibly until the respawn.
  if (own && own->controller && own->IsAlive) own->controller->SetEnabled(true);
  DrivingSeat = nullptr;
  CurrentVehicle = nullptr;
}

// ---------------- networked messages ----------------

void CharacterDriver::CmdDrive(Vec2 input, bool brake) {
  Seat* seat = DrivingSeat.Get();
  if (!seat || !seat->IsDriver) return;
  Vehicle* vehicle = seat->VehicleRoot.Get();
  if (!vehicle) return;
  vehicle->Drive(Vec2(std::clamp(input.x, -1.0f, 1.0f), std::clamp(input.y, -1.0f, 1.0f)), brake);
}

void CharacterDriver::CmdOutVehicle() {
  // A seated body hangs below its seat, so the vehicle is on the root. CurrentVehicle covers the
  // time between getting in and the first seat step, when the body has no seat as parent yet.
  Vehicle* vehicle = GetTransform().Root().GetGameObject().GetComponent<Vehicle>();
  if (!vehicle) vehicle = CurrentVehicle.Get();
  if (!vehicle || !vehicle->SeatOf(NetId())) return;
  vehicle->GetOutTheVehicle(this);
  *leftAt_ = Time::Now();
  *hasLeft_ = true;
  // Sent after the seat is freed and the time noted. The clients' copies and the character's
  // return to its feet follow from this call.
  CallRpc(&CharacterDriver::RpcOutVehicle);
}

void CharacterDriver::RpcOutVehicle() {
  // The seat follows the server's leaving at once here too, so that the seat step does not seat the
  // character again before the new seat text arrives.
  if (!IsServer())
    if (Vehicle* vehicle = CurrentVehicle.Get()) vehicle->GetOutTheVehicle(this);
  NoVehicle();
}

void CharacterDriver::CmdRequstToGetCar(NetworkId carid) {
  // hasLeft_ keeps the initial leftAt_ from counting as a real leaving. After leaving at 20.0, a
  // request at 20.25 is refused and one at 20.5 is accepted.
  if (*hasLeft_ && Time::Now() - *leftAt_ < kReenterDelay) return;
  CharacterSystem* own = character.Get();
  if (!own || !own->IsAlive || !OnFoot()) return;
  Vehicle* vehicle = VehicleOf(Identity(), carid.value);
  if (!vehicle || !vehicle->IsAlive) return;
  if (vehicle->DistanceTo(GetTransform().Position()) > kReach) return;
  int32_t seatid = vehicle->FindOpenSeatID();
  // A full vehicle gives seatid -1: GetInTheVehicle then changes nothing, and the callback still
  // goes out but stops at its own -1 check after logging.
  vehicle->GetInTheVehicle(this, seatid);
  CallRpc(&CharacterDriver::RpcCarCallback, carid, NetworkId{NetId()}, seatid);
}

void CharacterDriver::RpcCarCallback(NetworkId carid, NetworkId, int32_t seatid) {
  LogInfo("Found a car netID(" + std::to_string(carid.value) + ") callback : Find open seat = " + std::to_string(seatid));
  if (seatid == -1) return;
  if (Vehicle* vehicle = VehicleOf(Identity(), carid.value)) vehicle->GetInTheVehicle(this, seatid);
}

}  // namespace morkel
