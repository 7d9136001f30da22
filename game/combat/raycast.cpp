// raycast.cpp: the view's ray and the trigger it drives.
#include "game/combat/raycast.h"

#include "game/character/fps_controller.h"
#include "runtime/physics/physics.h"
#include "runtime/render/render.h"

#include <algorithm>

namespace morkel {

// Looks along the camera each frame and drives the controller's trigger by the nearest object
// outside its own hierarchy. Start fills in references left empty, and Look returns early unless
// it has a controller and an active camera. pressed_ carries over between frames, so a release is
// sent only after a press made here.
MORKEL_REGISTER_COMPONENT(Raycast);

void Raycast::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Camera", Camera);
  v.Field("rangetiro", rangetiro);
  v.Field("rangepick", rangepick);
  v.Field("fpsControle", fpsControle);
}

void Raycast::Start() {
  TempoTotal = 1.5f;
  if (!Barra)
    if (Runtime* runtime = GetGameObject().GetRuntime()) Barra = runtime->FindGameObject("Barra");
  if (!Camera) Camera = GetComponent<morkel::Camera>();
  if (!fpsControle) fpsControle = GetComponentInParent<FPSController>();
}

void Raycast::Update() { Look(); }

void Raycast::Look() {
  // Inside this class the member Camera hides the class of the same name, hence the qualified
  // type.
  morkel::Camera* view = Camera.Get();
  FPSController* controller = fpsControle.Get();
  if (!view || !controller || !view->IsActiveAndEnabled()) return;
  const Transform& eye = view->GetTransform();
  std::vector<RaycastHit> hits = Physics::RaycastAll(eye.Position(), eye.Forward(), rangetiro);
  // The search below takes the first match, so the hits must be in order of distance for it to be
  // the nearest.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  const Transform& own = GetTransform().Root();
  const auto first = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit& hit) {
    const Transform* transform = hit.GetTransform();
    return transform && !transform->IsChildOf(own);
  });
  if (first == hits.end()) return;
  Hit = *first;
  GameObject* object = Hit.GetGameObject();
  if (object && object->CompareTag(kTargetTag)) {
    controller->Trigger1(true);
    pressed_ = true;
  } else if (pressed_) {
    controller->Trigger1(false);
    pressed_ = false;
  }
}

}  // namespace morkel
