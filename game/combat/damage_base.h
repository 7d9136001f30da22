// damage_base.h: the networked base of damage sources that are objects of their own (thrown objects,
// explosions). It only remembers, synchronized, which character caused the source and on which team
// that character was, so the damage it deals is credited and team-checked like a direct hit.
#pragma once

#include "runtime/net/net.h"

#include <cstdint>

namespace morkel {

class DamageBase : public NetworkBehaviour {
  MORKEL_COMPONENT(DamageBase, NetworkBehaviour)
  MORKEL_NETWORKED(DamageBase)
 public:
  // Synchronized setters (written on the server).
  void SetOwnerID(int32_t id) { SetSyncVar(&DamageBase::OwnerID, id); }
  void SetOwnerTeam(uint8_t team) { SetSyncVar(&DamageBase::OwnerTeam, team); }

  // Set by whoever creates the source, never by content.
  int32_t OwnerID = -1;  // network ID of the character that created the source; -1 when nobody
  uint8_t OwnerTeam = 0;
};

}  // namespace morkel
