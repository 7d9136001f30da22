// render_settings.h: the lighting environment of a runtime: ambient light, distance fog and the sky's
// tint. Game code writes RenderSettings::Get() at any time (the day-night cycle does so every frame);
// a scene sets its starting values with a RenderEnvironment component, applied when it is enabled.
//
// The sky is a gradient from the tint times the zenith tint overhead to the horizon colour, which is
// the fog colour while fog is on (so distant ground melts into the sky) and a lightened tint otherwise,
// with a sun disc in the colour of the sun light. With no camera at all the screen is cleared to the
// tint. A cycle that gives the tint and the fog one colour keeps a deeper sky overhead by its zenith tint.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/runtime.h"
#include "runtime/math/math.h"

#include <string>

namespace morkel {

enum class FogMode { Linear, Exponential, ExponentialSquared };
const char* FogModeName(FogMode mode);                        // "linear", "exp", "exp2"
bool FogModeFromName(const std::string& name, FogMode& mode);  // false for anything else

struct EnvironmentSettings {
  Color ambientLight{0.46f, 0.5f, 0.6f, 1};
  bool fog = true;
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  FogMode fogMode = FogMode::Linear;
  float fogDensity = 0.01f;        // exponential modes
  float fogStartDistance = 40;     // linear mode: no fog nearer than this
  float fogEndDistance = 350;      // linear mode: only fog from here on
  Color skyTint{0.36f, 0.56f, 0.85f, 1};  // the sky overhead
  Color zenithTint{1, 1, 1, 1};           // multiplies the tint overhead (white: the tint itself)
  float sunSize = 1;               // sun disc scale; 0 hides it

  // How much of a point `distance` away is fog, 0..1 (0 with fog off).
  float FogFactor(float distance) const;
  // The sky's colour at the horizon, and straight overhead.
  Color HorizonColor() const;
  Color ZenithColor() const;
  void VisitFields(FieldVisitor& visitor);
};

class RenderSettings : public Facility, public EnvironmentSettings {
 public:
  explicit RenderSettings(Runtime&) {}
  // The settings of the current runtime (made with the defaults on first use).
  static RenderSettings& Get();
};

// Scene data: copies its settings into RenderSettings each time it is enabled.
class RenderEnvironment : public Component {
  MORKEL_COMPONENT(RenderEnvironment, Component)

 public:
  EnvironmentSettings& Settings() { return settings_; }
  void Apply();  // copies now
  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override { Apply(); }

 private:
  EnvironmentSettings settings_;
};

}  // namespace morkel
