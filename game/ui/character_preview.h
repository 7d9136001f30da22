// character_preview.h: the turning model of the roster screens: a copy of the body of the character
// model the screens show (the one being created, else the current one), turning about its up axis.
// It follows the immediate-mode screens when the scene has them, else the canvas ones.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class CharacterCreator;
class CharacterCreatorCanvas;

class CharacterPreview : public Component {
  MORKEL_COMPONENT(CharacterPreview, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Follows the screens' model: a new copy when it changes; turns by TurnSpeed degrees a second.
  void Update() override;

  Ref<CharacterCreator> Creator;  // the screens; the first in the scene when none
  Ref<CharacterCreatorCanvas> CanvasScreen;  // the canvas screens, followed when there is no Creator
  float TurnSpeed = 40;
  int32_t shownModel = -1;        // the catalogue position of the copy shown; -1 none
  Ref<GameObject> shown;
};

}  // namespace morkel
