// character_driver.h: the vehicle side of a character: which seat and vehicle it is in, and the
// network commands for driving, entering and leaving.
//
// The server's rules: driving input comes only from a passenger on a driver seat, each component
// clamped to -1..1 (non-finite input never arrives: the network layer drops it, and the car keeps its
// last input). A request to get in is honoured only for a living character on foot (no vehicle, and no
// seat of any vehicle names it) within kReach of the nearest point of the vehicle's colliders, and
// not within kReenterDelay of its leaving: the press that leaves also sends the interaction.
//
// Wire, channel 0 unless said:
//   CmdDrive(input Vec2, brake bool) channel 1     CmdOutVehicle()      RpcOutVehicle()
//   CmdRequstToGetCar(carid)                       RpcCarCallback(carid, driverid, seatid int)
#pragma once

#include "runtime/core/core.h"
#include "runtime/net/net.h"

#include <cstdint>

namespace morkel {

class CharacterSystem;
class Seat;
class Vehicle;

class CharacterDriver : public NetworkBehaviour {
  MORKEL_COMPONENT(CharacterDriver, NetworkBehaviour)
  MORKEL_NETWORKED(CharacterDriver)
 public:
  void Awake() override;  // finds the character
  void Start() override;

  // Called every frame by the owner's first-person control while seated.
  void Drive(Vec2 input, bool brake) { CallCommand(&CharacterDriver::CmdDrive, input, brake); }
  void OutVehicle() { CallCommand(&CharacterDriver::CmdOutVehicle); }
  // Receiver of "PickupCarCallback".
  void PickupCarCallback(Vehicle* car);
  // Back on foot: no parent, the capsule on again for a living character, no seat and no vehicle. A
  // character that leaves its seat stands at the seat's exit point.
  void NoVehicle();
  // On foot by the rule of the server: no vehicle, and no seat of any vehicle names this character.
  bool OnFoot() const;

  void CmdDrive(Vec2 input, bool brake);
  void CmdOutVehicle();
  void RpcOutVehicle();
  void CmdRequstToGetCar(NetworkId carid);
  void RpcCarCallback(NetworkId carid, NetworkId driverid, int32_t seatid);

  Ref<Seat> DrivingSeat;
  Ref<CharacterSystem> character;
  Ref<Vehicle> CurrentVehicle;

  static constexpr float kReach = 3;            // metres from the vehicle's colliders
  static constexpr double kReenterDelay = 0.5;  // seconds after leaving

 private:
  Transient<double> leftAt_{};  // server time of the last leaving
  Transient<bool> hasLeft_{};
};

}  // namespace morkel
