// light.h: the lights of a scene. A directional light is a sun: colour, intensity and direction (its
// transform's forward), with an optional shadow; the renderer lights the scene with the brightest
// enabled one. A point light shines from its object's position in every direction, fading out over
// its range; the renderer takes the few nearest the camera (kMaxPointLights) and casts no shadows
// from them. A sun whose source sinks to the horizon fades out and lights nothing from below it.
#pragma once

#include "runtime/core/component.h"
#include "runtime/math/math.h"

#include <cstddef>
#include <string>
#include <vector>

namespace morkel {

enum class LightType { Directional, Point };
const char* LightTypeName(LightType type);                        // "directional", "point" (field "kind")
bool LightTypeFromName(const std::string& name, LightType& type);  // false for anything else

// The point lights a frame draws with at most.
constexpr size_t kMaxPointLights = 8;

// How much of a sun shining along `direction` reaches the scene: 1 from about 6 degrees above the
// horizon upward, easing to 0 at the horizon, and 0 while its source is below it (the light travels up).
float SunAboveHorizon(Vec3 direction);

class Light : public Component {
  MORKEL_COMPONENT(Light, Component)

 public:
  // The enabled directional light with the greatest intensity (the first enabled on a tie); nullptr
  // when none.
  static Light* Sun();
  // Up to `count` enabled point lights of positive intensity, the one whose reach comes nearest to
  // `position` first (distance less range; the earlier enabled on a tie).
  static std::vector<Light*> NearestPointLights(Vec3 position, size_t count = kMaxPointLights);

  LightType Type() const { return type_; }
  void SetType(LightType type) { type_ = type; }
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float Intensity() const { return intensity_; }
  void SetIntensity(float intensity) { intensity_ = intensity < 0 ? 0 : intensity; }
  // A point light's reach in metres: its light falls smoothly to nothing there.
  float Range() const { return range_; }
  void SetRange(float range) { range_ = range < 0.01f ? 0.01f : range; }
  bool Shadows() const { return shadows_; }
  void SetShadows(bool shadows) { shadows_ = shadows; }
  float ShadowStrength() const { return shadowStrength_; }  // 0 no darkening .. 1 sunlight fully blocked
  void SetShadowStrength(float strength) { shadowStrength_ = Clamp01(strength); }
  // The direction the light travels in (world space).
  Vec3 Direction() const;

  void VisitFields(FieldVisitor& visitor) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  LightType type_ = LightType::Directional;
  Color color_{1.0f, 0.93f, 0.8f, 1};
  float intensity_ = 1;
  float range_ = 10;
  bool shadows_ = true;
  float shadowStrength_ = 0.75f;
};

}  // namespace morkel
