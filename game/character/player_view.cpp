// player_view.cpp: the view switch, the visibility of body and rig, and the eye height.
#include "game/character/player_view.h"

#include "game/character/character_motor.h"
#include "game/character/character_system.h"
#include "game/character/fps_camera.h"
#include "runtime/net/net.h"

namespace morkel {

// Keeps body, camera rig and view mode consistent by re-evaluating them every frame. SwithView
// merely flips ThirdView; the change shows when LateUpdate next calls SetActive, which picks the
// visible objects. LateUpdate then copies the mode to the rig and places it at the motor preset's
// offset for the current body state.
MORKEL_REGISTER_COMPONENT(PlayerView);

void PlayerView::VisitFields(FieldVisitor& v) {
  v.Field("FPSCamera", FPSCamera);
  v.Field("PlayerObjects", PlayerObjects);
  v.Field("character", character);
  v.Field("ThirdView", ThirdView);
}

void PlayerView::Awake() {
  // Replaces whatever the field held with the CharacterSystem on this same object.
  character = GetComponent<CharacterSystem>();
  if (!FPSCamera) {
    for (const auto& child : GetGameObject().Children()) {
      if (auto* rig = child->GetComponentInChildren<::morkel::FPSCamera>(true)) {
        FPSCamera = rig;
        break;
      }
    }
  }
}

void PlayerView::Start() { SetActive(); }

void PlayerView::LateUpdate() {
  SetActive();
  ::morkel::FPSCamera* rig = FPSCamera.Get();
  if (!rig) return;
  rig->IsThirdView = ThirdView;
  CharacterSystem* own = character.Get();
  CharacterMotor* motor = own ? own->Motor.Get() : nullptr;
  // A body state without a preset leaves the rig where it was instead of reading past the end of
  // the list.
  if (motor && own->MovementIndex < motor->MotorPreset.size())
    rig->GetTransform().SetLocalPosition(motor->MotorPreset[own->MovementIndex].FPSCamOffset);
}

void PlayerView::SwithViewSide() {
  // Flipping the sign swaps sides, so a second call restores the first.
  if (::morkel::FPSCamera* rig = FPSCamera.Get()) rig->ThirdViewInvert = -rig->ThirdViewInvert;
}

bool PlayerView::IsLocalPlayer() const {
  // Without a network identity the character counts as not local, and its body is shown.
  auto* identity = GetComponent<NetworkIdentity>();
  return identity && identity->IsLocalPlayer();
}

void PlayerView::SetActive() {
  ::morkel::FPSCamera* rig = FPSCamera.Get();
  CharacterSystem* own = character.Get();
  // Scoping forces the first-person case even while ThirdView is set.
  bool scoping = rig && rig->zooming && rig->hideWhenScoping;
  if (own && own->IsMine && IsLocalPlayer() && (!ThirdView || scoping)) {
    for (const Ref<GameObject>& part : PlayerObjects)
      if (GameObject* object = part.Get()) object->SetActive(false);
    if (rig) rig->GetGameObject().SetActive(true);
    return;
  }
  // In third person the rig's active state is left untouched: it is neither hidden nor switched on
  // here.
  if (!ThirdView && rig) rig->GetGameObject().SetActive(false);
  for (const Ref<GameObject>& part : PlayerObjects)
    if (GameObject* object = part.Get()) object->SetActive(true);
}

}  // namespace morkel
