// vehicle_session.h: machines (runtimes) on one in-memory network for the vehicle tests: a host (or a
// dedicated host) and clients on flat ground, each connection's player a "vehicles/Driver" standing at
// the origin; "vehicles/Buggy" is a two-seat car ([driver, passenger]) the host spawns.
#pragma once

#include "game/character/character_system.h"
#include "game/vehicles/car.h"
#include "game/vehicles/car_control.h"
#include "game/vehicles/character_driver.h"
#include "game/vehicles/seat.h"
#include "runtime/core/core.h"
#include "runtime/physics/physics.h"
#include "runtime/net/net.h"
#include "tests/support/machines.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {

class VehicleSession : public Machines {
 protected:
  VehicleSession() : Machines(11) {}

  Runtime& Machine(const std::string& name);
  // A host, stepped until its own player exists (a dedicated host has none).
  Runtime& StartHost(bool dedicated = false);
  // A client of `host`, stepped until it has joined and holds every object.
  Runtime& Join(Runtime& host, const std::string& name);
  // A buggy spawned by `host` at `position` (facing +Z), settled on its wheels.
  Car& SpawnBuggy(Runtime& host, Vec3 position);

  template <class T>
  T* CopyOf(Runtime& machine, uint32_t netId) {
    GameObject* object = Net(machine).FindObject(netId);
    return object ? object->GetComponent<T>() : nullptr;
  }
  template <class T>
  T* CopyOf(Runtime& machine, const Component& original) {
    return CopyOf<T>(machine, IdOf(original));
  }
  static uint32_t IdOf(const Component& component) { return NetIdOf(&component.GetGameObject()); }
  // The server's copy of `client`'s player driver (`client` may be the host itself).
  CharacterDriver& DriverOf(Runtime& host, Runtime& client);
  // The character's interaction reaching the car on the server ("Pickup").
  void Enter(Runtime& host, CharacterDriver& driver, Car& car);
  // Whether `driver`'s copy on `machine` sits on a seat (parented to it, capsule off).
  bool Seated(Runtime& machine, const CharacterDriver& driver);
  // Whether it is on foot there: no seat, no vehicle, no parent.
  bool OnFoot(Runtime& machine, const CharacterDriver& driver);
  std::string SeatText(Runtime& machine, const Car& car) { return CopyOf<Car>(machine, car)->SeatsData; }
  size_t Logged(Runtime& machine, const std::string& text) { return machine.GetLog().Count(text); }
};

}  // namespace morkel::test
