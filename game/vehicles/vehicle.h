// vehicle.h: the base of every vehicle: a damageable networked object with an ordered list of seats.
// The server decides who sits where and publishes it as the seat text; every machine places the
// passengers on their seats itself, every frame, from that text. The server also publishes the pose;
// other machines ease the body toward it by half the remaining gap each frame.
//
// The seat text (SeatsData): for each seat in order the passenger's id in decimal and ",", "-1," for a
// free seat ("5,-1," for two seats with 5 on the first; "" with no seats). Only the server builds it,
// always whole; clients parse it (a piece that is not a number reads 0, which names nobody; a text with
// fewer pieces than seats is ignored).
//
// Entering: "Pickup" (from the character's interaction, on the server) -> "PickupCarCallback" to the
// character -> CharacterDriver::CmdRequstToGetCar -> FindOpenSeatID, GetInTheVehicle, RpcCarCallback
// on every client -> the next seat step on the server puts the new passenger into the text.
// Leaving: CharacterDriver::CmdOutVehicle -> GetOutTheVehicle frees the seat -> RpcOutVehicle puts the
// character on foot everywhere; the seat step cleans the seat.
//
// Wire: state after DamageManager's, dirty bits 6-9: VehicleID (string), SeatsData (string, hook
// OnSeatDataChanged; the full state stores it without the hook and the client parses it when the
// object starts), positionSync (3 floats), rotationSync (4 floats).
#pragma once

#include "game/combat/damage_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace morkel {

class CharacterDriver;
class Seat;

class Vehicle : public DamageManager {
  MORKEL_COMPONENT(Vehicle, DamageManager)
  MORKEL_NETWORKED(Vehicle)
 public:
  void VisitFields(FieldVisitor& v) override;

  // Receiver of "Pickup" on the server: sends "PickupCarCallback" with this vehicle to the character.
  void Pickup(Component* character);
  // Receiver of "GetInfo": "Get in" + line break + VehicleName over the vehicle (nothing while the
  // local player sits in a vehicle).
  void GetInfo();
  // The index of the first free seat, or -1 when all are taken.
  int32_t FindOpenSeatID() const;
  // Seats `driver` on seat `seatID` (nothing for a missing driver or an index out of range).
  void GetInTheVehicle(CharacterDriver* driver, int32_t seatID);
  // Logs "Get out this car <id>" and frees the first seat of the driver's id.
  void GetOutTheVehicle(CharacterDriver* driver);
  // The seat text of the seats, stored through the synchronized setter.
  void GenSeatsData();
  static std::string SeatsText(const std::vector<Seat*>& seats);
  // The change hook of SeatsData: stores the text and parses it into the seats.
  void OnSeatDataChanged(std::string seatsdata);
  // The seat step, every frame on every machine, before anything else of the vehicle's frame.
  void UpdatePassengerOnSeats();
  // incontrol := false when no driver seat has a passenger.
  void UpdateDriver();
  // The driver's input; nothing here, cars override it.
  virtual void Drive(Vec2 input, bool brake);
  // The seat that `driver` (its network object id) sits on by the seats of this vehicle, or nullptr.
  Seat* SeatOf(uint32_t driverID) const;
  // How far `point` lies from the nearest point of the boxes around the vehicle's colliders.
  float DistanceTo(Vec3 point) const;

  void SetVehicleID(const std::string& id) { SetSyncVar(&Vehicle::VehicleID, id); }
  void SetSeatsData(const std::string& text) { SetSyncVar(&Vehicle::SeatsData, text); }
  void SetPositionSync(Vec3 position) { SetSyncVar(&Vehicle::positionSync, position); }
  void SetRotationSync(Quat rotation) { SetSyncVar(&Vehicle::rotationSync, rotation); }

  void Awake() override;  // fills an empty seat list from the seats below, in hierarchy order
  void Update() override;
  void OnStartServer() override;
  void OnStartClient() override;
  void SetEnable(bool enable) override;  // hiding a wrecked vehicle first drops its passengers
  // Asked to go: every seat is cleaned while the tree is whole, so the passengers stay, on foot.
  void OnDestroying();
  void OnDestroyed() override;

  std::vector<Ref<Seat>> Seats;
  std::string VehicleName;
  // Where a passenger's third-person camera sits, local to its camera rig (x to the side, z backwards),
  // far enough out to show the whole vehicle; zero keeps the person's own offset.
  Vec3 CameraOffset{0, 0, 0};
  std::string VehicleID;
  bool incontrol = false;
  std::string SeatsData;
  Vec3 positionSync{0, 0, 0};
  Quat rotationSync{0, 0, 0, 0};
  bool hasDriver = false;

  static constexpr float kFollowShare = 0.5f;  // of the remaining gap to the server's pose, per frame

 protected:
  // The seats that still exist, in order.
  std::vector<Seat*> LiveSeats() const;
  void VehicleStep();
};

}  // namespace morkel
