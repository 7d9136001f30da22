// car.cpp: the driver's input into the car physics, and the engine that runs while somebody sits.
#include "game/vehicles/car.h"

#include "game/vehicles/car_control.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(Car);
MORKEL_NET_TABLE(Car);

void Car::VisitFields(FieldVisitor& v) { Base::VisitFields(v); }

void Car::Drive(Vec2 input, bool brake) {
  driving(Vec3(input.x, input.y, 0), brake);
  Vehicle::Drive(input, brake);
}

void Car::driving(Vec3 input, bool brake) {
  brakeTemp = brake;
  inputTemp = Vec2(input.x, input.y);
  incontrol = input.x != 0 || input.y != 0 || brake;
}

void Car::Start() {
  car = GetComponent<CarControl>();
  Base::Start();
}

void Car::Update() {
  if (IsServer() || !IsClient()) {
    CarControl* physics = car.Get();
    if (incontrol && physics) {
      physics->inputAxis = inputTemp;
      physics->inputBrake = brakeTemp;
    }
    if (physics) physics->IsEngineStarted = hasDriver;
  }
  Base::Update();
}

}  // namespace morkel
