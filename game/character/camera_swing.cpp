// camera_swing.cpp: the scenery camera's swing.
#include "game/character/camera_swing.h"

#include <cmath>

namespace morkel {

MORKEL_REGISTER_COMPONENT(CameraSwing);

void CameraSwing::Update() {
  GetTransform().Rotate(Speed * std::sin(static_cast<float>(Time::Now())), Space::Self);
}

}  // namespace morkel
