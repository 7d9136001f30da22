// player_view.h: a player character's view: the first/third-person switch, which objects are visible,
// and the eye height of the body state. The local player of this machine sees no body of its own in
// first person; every other copy shows its body and has its camera rig switched off. The visibility is
// set at start and again late in every frame, after all per-frame updates.
#pragma once

#include "runtime/core/core.h"

#include <vector>

namespace morkel {

class CharacterSystem;
class FPSCamera;

class PlayerView : public Component {
  MORKEL_COMPONENT(PlayerView, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Awake() override;       // finds the character and, unless given, the first rig among the children
  void Start() override;       // SetActive
  void LateUpdate() override;  // SetActive, then the rig's view and eye height

  void SwithView() { ThirdView = !ThirdView; }
  // Moves the third-person camera to the other side.
  void SwithViewSide();
  // The local player's own character in first person (or scoping with hideWhenScoping): its body
  // objects hidden and the rig shown. Any other case: the rig hidden unless in third person, and the
  // body objects shown.
  void SetActive();

  Ref<::morkel::FPSCamera> FPSCamera;
  std::vector<Ref<GameObject>> PlayerObjects;  // the body others see
  Ref<CharacterSystem> character;
  bool ThirdView = false;

 private:
  // Whether the networking layer names this character the local player of this machine.
  bool IsLocalPlayer() const;
};

}  // namespace morkel
