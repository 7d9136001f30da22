// vehicle_hud.cpp: the speed and gear line while driving.
#include "game/vehicles/vehicle_hud.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/player_manager.h"
#include "game/vehicles/car_control.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/seat.h"
#include "game/vehicles/vehicle.h"
#include "runtime/ui/canvas.h"

#include <cmath>

namespace morkel {

// The line is rebuilt on each Update: DrivenCar looks up the local player's car afresh,
// DrivingText formats it, and a null car clears the label. Nothing about the car is kept between
// frames, so leaving the driver seat empties the text on the next Update.
MORKEL_REGISTER_COMPONENT(VehicleHud);

void VehicleHud::Start() {
  if (!Label) Label = GetComponent<Text>();
}

std::string VehicleHud::DrivingText(const CarControl& car) {
  // The sign goes before rounding, so reversing at -12.6 reads 13 km/h.
  auto speed = static_cast<long>(std::lround(std::abs(car.Speed)));
  return std::to_string(speed) + " km/h   gear " + std::to_string(car.CurrentGear + 1);
}

CarControl* VehicleHud::DrivenCar() {
  PlayerManager* players = Morkel::playerManager();
  CharacterSystem* character = players ? players->PlayingCharacter.Get() : nullptr;
  CharacterDriver* driver = character ? character->GetComponent<CharacterDriver>() : nullptr;
  Seat* seat = driver ? driver->DrivingSeat.Get() : nullptr;
  // Each step of this chain passes a null on to the next, and a seat that is not the driver's ends
  // it the same way, so passengers get no line.
  Vehicle* vehicle = seat && seat->IsDriver ? seat->VehicleRoot.Get() : nullptr;
  return vehicle ? vehicle->GetComponent<CarControl>() : nullptr;
}

void VehicleHud::Update() {
  Text* label = Label.Get();
  if (!label) return;
  CarControl* car = DrivenCar();
  label->SetText(car ? DrivingText(*car) : std::string());
}

}  // namespace morkel
