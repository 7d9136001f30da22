// damage_base.cpp: the owner of a damage source and its synchronized state (OwnerID, OwnerTeam).
#include "game/combat/damage_base.h"

#include "runtime/core/core.h"

namespace morkel {

MORKEL_REGISTER_COMPONENT(DamageBase);
MORKEL_NET_TABLE(DamageBase,
                 NetSync("OwnerID", &DamageBase::OwnerID),
                 NetSync("OwnerTeam", &DamageBase::OwnerTeam));

}  // namespace morkel
