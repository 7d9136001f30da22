// character_badge.h: one roster entry on the canvas roster screen: the model's picture, the name and
// the model's name; pressing it chooses the character, its delete button removes it.
#pragma once

#include "game/save/player_save_data.h"
#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <cstdint>

namespace morkel {

class CharacterCreatorCanvas;

class CharacterBadge : public Component {
  MORKEL_COMPONENT(CharacterBadge, Component)
 public:
  // Fields "GUIImage", "GUIName", "GUIType".
  void VisitFields(FieldVisitor& v) override;

  // Chooses this entry on its screen; nothing for an entry without a name.
  void PlayThisCharacter();
  // Removes this entry through its screen.
  void Delete();

  Ref<Image> GUIImage;
  Ref<Text> GUIName;
  Ref<Text> GUIType;
  CharacterSaveData CharacterData;
  int32_t Index = 0;  // its roster position
  Ref<CharacterCreatorCanvas> CharacterCreatorS;
};

}  // namespace morkel
