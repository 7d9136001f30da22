// link_active.h: a world item that opens a web address when picked up. The pick-up runs on the server;
// the address opens only on the machine of the player who picked it up, and only where a desktop opener
// is installed (never headless, never on a dedicated host). Only http:// and https:// addresses open;
// any other is refused with a log line. The item then goes as any world item does.
//
// Wire: the world item's state. Calls: RpcOpenLink(picker objectid) - the picker's character.
#pragma once

#include "game/items/item_data.h"

#include <string>

namespace morkel {

class LinkActive : public ItemData {
  MORKEL_COMPONENT(LinkActive, ItemData)
  MORKEL_NETWORKED(LinkActive)
 public:
  void VisitFields(FieldVisitor& v) override;

  // On the server: tells every client who picked the item up, then behaves as a world item's pick-up.
  void Pickup(Component* character) override;
  // On a client: opens Link when the picker is this machine's own player.
  void RpcOpenLink(NetworkId picker);
  // Opens Link here: refused (logged) unless it is an http:// or https:// address; nothing on a
  // dedicated host or without an installed opener.
  void OpenLink();

  std::string Link = "https://morkel.example.org/";
};

}  // namespace morkel
