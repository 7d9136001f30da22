// render_settings.cpp: fog maths, the horizon colour and the scene's environment component.
#include "runtime/render/render_settings.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"

#include <cmath>

namespace morkel {

// Works out fog amounts and sky colours from one set of environment values, and carries those
// values from scene data to the live service. A RenderEnvironment keeps its own copy, which
// VisitFields exposes field by field; Apply then assigns that copy over the runtime's
// RenderSettings. The assignment replaces the whole set, so values game code wrote earlier are
// lost when a component is enabled.
MORKEL_REGISTER_COMPONENT(RenderEnvironment);

const char* FogModeName(FogMode mode) {
  switch (mode) {
    case FogMode::Linear: return "linear";
    case FogMode::Exponential: return "exp";
    case FogMode::ExponentialSquared: return "exp2";
  }
  return "linear";
}

// Matches the exact spelling, case included, and writes `mode` only on success, so the caller's
// old value survives an unknown name.
bool FogModeFromName(const std::string& name, FogMode& mode) {
  for (FogMode each : {FogMode::Linear, FogMode::Exponential, FogMode::ExponentialSquared})
    if (name == FogModeName(each)) {
      mode = each;
      return true;
    }
  return false;
}

float EnvironmentSettings::FogFactor(float distance) const {
  if (!fog) return 0;
  switch (fogMode) {
    case FogMode::Linear:
      // Equal or reversed distances would divide by zero or turn the ramp round, so fog becomes a
      // hard step: with both at 50, distance 49 gives 0 and 50 gives 1.
      if (fogEndDistance <= fogStartDistance) return distance >= fogEndDistance ? 1.0f : 0.0f;
      // With the default 40 and 350, a point at 195 gives 155 / 310 = 0.5.
      return Clamp01((distance - fogStartDistance) / (fogEndDistance - fogStartDistance));
    case FogMode::Exponential: return Clamp01(1 - std::exp(-fogDensity * distance));
    case FogMode::ExponentialSquared: {
      float amount = fogDensity * distance;
      // Squaring keeps near things clearer than the plain exponential: at density 0.01 and
      // distance 50 this gives about 0.22, the other mode 0.39.
      return Clamp01(1 - std::exp(-amount * amount));
    }
  }
  return 0;
}

Color EnvironmentSettings::HorizonColor() const {
  if (fog) return fogColor;
  return Lerp(skyTint, Color(1, 1, 1, 1), 0.35f);
}

Color EnvironmentSettings::ZenithColor() const {
  return Color(skyTint.r * zenithTint.r, skyTint.g * zenithTint.g, skyTint.b * zenithTint.b, skyTint.a);
}

void EnvironmentSettings::VisitFields(FieldVisitor& visitor) {
  visitor.Field("ambientLight", ambientLight);
  visitor.Field("fog", fog);
  visitor.Field("fogColor", fogColor);
  // The mode travels as text. The visitor may replace the string, so it is parsed back afterwards;
  // an unknown name is logged and leaves the mode as it was.
  std::string mode = FogModeName(fogMode);
  visitor.Field("fogMode", mode);
  if (!FogModeFromName(mode, fogMode)) LogError("render settings: unknown fog mode '" + mode + "'");
  visitor.Field("fogDensity", fogDensity);
  visitor.Field("fogStartDistance", fogStartDistance);
  visitor.Field("fogEndDistance", fogEndDistance);
  visitor.Field("skyTint", skyTint);
  visitor.Field("zenithTint", zenithTint);
  visitor.Field("sunSize", sunSize);
}

RenderSettings& RenderSettings::Get() { return Runtime::Current().Service<RenderSettings>(); }

void RenderEnvironment::Apply() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    static_cast<EnvironmentSettings&>(runtime->Service<RenderSettings>()) = settings_;
}

void RenderEnvironment::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  settings_.VisitFields(visitor);
}

}  // namespace morkel
