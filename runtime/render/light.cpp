// light.cpp: the directional light component.
#include "runtime/render/light.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/render/render_world.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(Light);

Light* Light::Sun() {
  RenderWorld* world = RenderWorld::FindCurrent();
  if (!world) return nullptr;
  Light* best = nullptr;
  for (Light* light : world->lights)
    if (!best || light->Intensity() > best->Intensity()) best = light;
  return best;
}

Vec3 Light::Direction() const { return GetTransform().Forward(); }

void Light::VisitFields(FieldVisitor& visitor) {
  Base::VisitFields(visitor);
  visitor.Field("color", color_);
  visitor.Field("intensity", intensity_);
  visitor.Field("shadows", shadows_);
  visitor.Field("shadowStrength", shadowStrength_);
}

void Light::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) RenderWorld::Add(RenderWorld::Of(*runtime).lights, this);
}

void Light::OnDisable() {
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (RenderWorld* world = RenderWorld::Find(*runtime)) RenderWorld::Remove(world->lights, this);
}

}  // namespace morkel
