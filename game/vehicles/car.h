// car.h: a vehicle driven on wheels: the driver's input goes to its CarControl, and the engine runs
// exactly while somebody sits in it.
#pragma once

#include "game/vehicles/vehicle.h"

namespace morkel {

class CarControl;

class Car : public Vehicle {
  MORKEL_COMPONENT(Car, Vehicle)
  MORKEL_NETWORKED(Car)
 public:
  void VisitFields(FieldVisitor& v) override;

  // driving((input.x, input.y, 0), brake), then the base.
  void Drive(Vec2 input, bool brake) override;
  // Stores the input; incontrol while any of it is given.
  void driving(Vec3 input, bool brake);

  void Start() override;   // finds the audio source and the CarControl
  // On the server: the input while given, the engine while somebody sits; then the vehicle's frame.
  void Update() override;

  Ref<CarControl> car;
  Vec2 inputTemp{0, 0};
  bool brakeTemp = false;
};

}  // namespace morkel
