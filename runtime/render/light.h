// light.h: the directional sun: colour, intensity and direction (its transform's forward), with an
// optional shadow. The renderer lights the scene with the brightest enabled light.
#pragma once

#include "runtime/core/component.h"
#include "runtime/math/math.h"

namespace morkel {

class Light : public Component {
  MORKEL_COMPONENT(Light, Component)

 public:
  // The enabled light with the greatest intensity (the first enabled on a tie); nullptr when none.
  static Light* Sun();

  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float Intensity() const { return intensity_; }
  void SetIntensity(float intensity) { intensity_ = intensity < 0 ? 0 : intensity; }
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
  Color color_{1.0f, 0.93f, 0.8f, 1};
  float intensity_ = 1;
  bool shadows_ = true;
  float shadowStrength_ = 0.75f;
};

}  // namespace morkel
