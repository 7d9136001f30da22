// camera_swing.h: a slow swinging turn of a scenery camera (menus, title views): every frame the object
// turns about its own axes by Speed x sin(time) degrees, so it sways back and forth around its start.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class CameraSwing : public Component {
  MORKEL_COMPONENT(CameraSwing, Component)
 public:
  void VisitFields(FieldVisitor& v) override { v.Field("Speed", Speed); }
  void Update() override;

  Vec3 Speed{0, 0.01f, 0};  // degrees per frame at the peak of the swing (Euler angles)
};

}  // namespace morkel
