// player_save.h: the save store. For now: the user ID, assigned when the store starts (its records and
// roster operations come with the inventory).
#pragma once

#include "runtime/core/core.h"

#include <string>

namespace morkel {

class PlayerSave : public Component {
  MORKEL_COMPONENT(PlayerSave, Component)
 public:
  // When the game manager has no user ID yet: the stored "UID", or a new one made and stored.
  void Start() override;
  std::string GetUniqueID() const;
};

}  // namespace morkel
