// light_flash.h: a light that flashes once: its Light starts at the authored intensity and fades to
// nothing over Duration seconds of game time, then turns off (an explosion's flash).
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class Light;

class LightFlash : public Component {
  MORKEL_COMPONENT(LightFlash, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Start() override;  // takes the Light on the same object and its intensity
  void Update() override;

  float Duration = 0.3f;  // seconds from full to dark

 private:
  Ref<Light> light_;
  float peak_ = 0;
  float age_ = 0;
};

}  // namespace morkel
