// link_active.cpp: the link item's pick-up and the opening on its picker's machine.
#include "game/world/link_active.h"

#include "game/character/character_system.h"
#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "game/world/link_opener.h"

namespace morkel {

// Opens a web address for the player who picks the item up. The server's Pickup sends the picker's
// network id to the clients, RpcOpenLink goes on only where that character is the local one, and
// OpenLink checks the address before handing it to the installed opener.
MORKEL_REGISTER_COMPONENT(LinkActive);

MORKEL_NET_TABLE(LinkActive, NetRpc("RpcOpenLink", &LinkActive::RpcOpenLink, "picker"));

void LinkActive::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Link", Link);
}

void LinkActive::Pickup(Component* character) {
  // Sent before the base pick-up, because that may remove the item this call goes out through.
  if (character && IsServer()) CallRpc(&LinkActive::RpcOpenLink, NetworkId{NetIdOf(&character->GetGameObject())});
  ItemData::Pickup(character);
}

void LinkActive::RpcOpenLink(NetworkId picker) {
  NetworkIdentity* identity = GetGameObject().GetComponent<NetworkIdentity>();
  GameObject* object = identity ? FindNetworkObject(identity->GetNetwork(), picker.value) : nullptr;
  CharacterSystem* character = object ? object->GetComponent<CharacterSystem>() : nullptr;
  if (character && character->IsMine) OpenLink();
}

void LinkActive::OpenLink() {
  // Checked ahead of the host and opener tests, so a bad address is logged even where nothing
  // could open.
  if (!IsOpenableLink(Link)) {
    LogWarning("Link refused: '" + Link + "' is not an http:// or https:// address");
    return;
  }
  if (GameNetwork* network = Morkel::gameNetwork(); network && network->Dedicated) return;
  const LinkOpener& opener = CurrentLinkOpener();
  if (!opener) return;
  if (!opener(Link)) LogWarning("Link '" + Link + "' could not be opened");
}

}  // namespace morkel
