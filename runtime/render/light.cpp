// light.cpp: the light component, the choice of the sun and of the point lights a frame draws with.
#include "runtime/render/light.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/render/render_world.h"

#include <algorithm>

namespace morkel {

// Enabled lights enter the list of their runtime's render world and leave it when disabled. The
// sun and the nearest point lights are picked from the current world's list afresh on each call,
// so changes to type, intensity or position count at once. Without a current world there is no sun
// and no point light.
MORKEL_REGISTER_COMPONENT(Light);

const char* LightTypeName(LightType type) { return type == LightType::Point ? "point" : "directional"; }

bool LightTypeFromName(const std::string& name, LightType& type) {
  for (LightType each : {LightType::Directional, LightType::Point})
    if (name == LightTypeName(each)) {
      type = each;
      return true;
    }
  return false;
}

float SunAboveHorizon(Vec3 direction) {
  float length = Magnitude(direction);
  if (length < 1e-6f) return 0;
  // The sine of the source's height above the horizon; 0.1 is about 6 degrees.
  float height = Clamp01(-direction.y / length / 0.1f);
  // Smoothstep, flat at both ends so the sun fades without a jump: a sine of 0.05 gives height 0.5
  // and a result of 0.5.
  return height * height * (3 - 2 * height);
}

Light* Light::Sun() {
  RenderWorld* world = RenderWorld::FindCurrent();
  if (!world) return nullptr;
  Light* best = nullptr;
  for (Light* light : world->lights)
    if (light->type_ == LightType::Directional && (!best || light->Intensity() > best->Intensity())) best = light;
  return best;
}

std::vector<Light*> Light::NearestPointLights(Vec3 position, size_t count) {
  std::vector<Light*> found;
  RenderWorld* world = RenderWorld::FindCurrent();
  if (!world) return found;
  for (Light* light : world->lights)
    if (light->type_ == LightType::Point && light->intensity_ > 0) found.push_back(light);
  // Negative when the position lies within the range. A light 12 away with range 10 scores 2 and
  // comes before one 5 away with range 1, which scores 4.
  auto reach = [&](const Light* light) { return Distance(position, light->GetTransform().Position()) - light->range_; };
  std::stable_sort(found.begin(), found.end(), [&](const Light* a, const Light* b) { return reach(a) < reach(b); });
  if (found.size() > count) found.resize(count);
  return found;
}

Vec3 Light::Direction() const { return GetTransform().Forward(); }

void Light::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  // The visitor may read or replace the string. An unknown name leaves type_ as it was, because
  // LightTypeFromName writes only on a match.
  std::string type = LightTypeName(type_);
  visitor.Field("kind", type);
  if (!LightTypeFromName(type, type_)) LogError("light: unknown kind '" + type + "'");
  visitor.Field("color", color_);
  visitor.Field("intensity", intensity_);
  visitor.Field("range", range_);
  visitor.Field("shadows", shadows_);
  visitor.Field("shadowStrength", shadowStrength_);
  // The visitor writes the fields directly, so the setters run again to apply their lower limits,
  // 0 and 0.01.
  SetIntensity(intensity_);
  SetRange(range_);
}

void Light::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) RenderWorld::Add(RenderWorld::Of(*runtime).lights, this);
}

void Light::OnDisable() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (RenderWorld* world = RenderWorld::Find(*runtime)) RenderWorld::Remove(world->lights, this);
}

}  // namespace morkel
