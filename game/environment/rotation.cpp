// rotation.cpp: the constant spin.
#include "game/environment/rotation.h"

namespace morkel {

// Turns the object each frame by Axis scaled with frame time; the default Axis takes 360 seconds a
// turn.
MORKEL_REGISTER_COMPONENT(Rotation);

void Rotation::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Axis", Axis);
}

void Rotation::Update() { GetTransform().Rotate(Axis * static_cast<float>(Time::DeltaTime()), Space::Self); }

}  // namespace morkel
