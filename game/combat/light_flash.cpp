// light_flash.cpp: the fading flash.
#include "game/combat/light_flash.h"

#include "runtime/render/light.h"

#include <algorithm>

namespace morkel {

MORKEL_REGISTER_COMPONENT(LightFlash);

void LightFlash::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Duration", Duration);
}

void LightFlash::Start() {
  light_ = GetComponent<Light>();
  if (Light* light = light_.Get()) peak_ = light->Intensity();
}

void LightFlash::Update() {
  Light* light = light_.Get();
  if (!light || !light->Enabled()) return;
  age_ += static_cast<float>(Time::DeltaTime());
  // A duration of zero or less, or one that is not a number, goes dark at once.
  float left = Duration > 0 ? 1.0f - age_ / Duration : 0.0f;
  if (!(left > 0)) {
    light->SetIntensity(0);
    light->SetEnabled(false);
    return;
  }
  light->SetIntensity(peak_ * std::clamp(left, 0.0f, 1.0f));
}

}  // namespace morkel
