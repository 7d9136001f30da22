// fuel_applying.cpp: refuelling the nearest vehicle from a used fuel can.
#include "game/items/fuel_applying.h"

#include <limits>

namespace morkel {

// Acts once on Start: it looks for the nearest object that accepts fuel, sends it the amount and
// removes itself.
MORKEL_REGISTER_COMPONENT(FuelApplying);

void FuelApplying::VisitFields(FieldVisitor& v) {
  v.Field("FuelPlus", FuelPlus);
  v.Field("MinDistance", MinDistance);
}

GameObject* FuelApplying::NearestVehicle(Vec3 position, float minDistance) {
  GameObject* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (Component* component : FindObjectsOfType<Component>()) {
    if (!component->Messages().Find("ApplyFuel")) continue;
    GameObject& object = component->GetGameObject();
    const float distance = Distance(position, object.GetTransform().Position());
    // With a limit of 2, vehicles at 1.5 and 1.2 yield the one at 1.2, and one at exactly 2 is out
    // of range. An object with two matching components ties with itself and stays the single
    // result.
    if (distance < minDistance && distance < best) {
      best = distance;
      nearest = &object;
    }
  }
  return nearest;
}

void FuelApplying::Start() {
  if (GameObject* vehicle = NearestVehicle(GetTransform().Position(), MinDistance))
    vehicle->SendMessage("ApplyFuel", FuelPlus);
  Destroy(&GetGameObject());
}

}  // namespace morkel
