// character_pick.h: marks the character a selection screen shows; it holds the character and does nothing.
#pragma once

#include "runtime/core/core.h"

namespace morkel {

class CharacterSystem;

class CharacterPick : public Component {
  MORKEL_COMPONENT(CharacterPick, Component)
 public:
  void VisitFields(FieldVisitor& v) override;

  Ref<CharacterSystem> Player;
};

}  // namespace morkel
