// character_badge.cpp: a roster badge's press and delete button.
#include "game/ui/character_badge.h"

#include "game/ui/character_creator_canvas.h"

namespace morkel {

// Forwards a badge's two presses to the roster screen it points at, passing its own copy of the
// entry to choose or its roster position to remove.
MORKEL_REGISTER_COMPONENT(CharacterBadge,
                          Receive("PlayThisCharacter", &CharacterBadge::PlayThisCharacter),
                          Receive("Delete", &CharacterBadge::Delete));

void CharacterBadge::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("GUIImage", GUIImage);
  v.Field("GUIName", GUIName);
  v.Field("GUIType", GUIType);
}

void CharacterBadge::PlayThisCharacter() {
  CharacterCreatorCanvas* screen = CharacterCreatorS.Get();
  if (screen && !CharacterData.PlayerName.empty()) screen->SelectCharacter(CharacterData);
}

void CharacterBadge::Delete() {
  // Only the position is sent; the screen checks it against the roster it holds now.
  if (CharacterCreatorCanvas* screen = CharacterCreatorS.Get()) screen->RemoveCharacter(Index);
}

}  // namespace morkel
