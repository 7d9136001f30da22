// vehicle_hud.h: the HUD line of the car the local player drives: its speed and gear, empty while the
// player is not on a driver seat.
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class CarControl;
class Text;

class VehicleHud : public Component {
  MORKEL_COMPONENT(VehicleHud, Component)
 public:
  void VisitFields(FieldVisitor& v) override { v.Field("Label", Label); }
  void Start() override;  // the text on the same object unless set
  void Update() override;

  // "<speed> km/h   gear <n>" (speed rounded, gears counted from 1).
  static std::string DrivingText(const CarControl& car);
  // The car the local playing character drives from a driver seat, or nullptr.
  static CarControl* DrivenCar();

  Ref<Text> Label;
};

}  // namespace morkel
