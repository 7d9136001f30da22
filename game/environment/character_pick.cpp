// character_pick.cpp: registration and fields of CharacterPick.
#include "game/environment/character_pick.h"

#include "game/character/character_system.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(CharacterPick);

void CharacterPick::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Player", Player);
}

}  // namespace morkel
