// object_spawn.h: a placeholder in a scene that turns, when it starts, into a local copy of its Item
// carrying a given item ID and unique ID (a copy on every machine, not networked), then goes away.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <string>

namespace morkel {

class ObjectSpawn : public Component {
  MORKEL_COMPONENT(ObjectSpawn, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Makes the copy at the placeholder's pose and hands it "SetItemID" and "SetItemUID" (no receiver
  // required), then destroys the placeholder, with or without an Item.
  void Start() override;

  void SetItemID(std::string id) { ItemID = std::move(id); }
  void SetItemUID(std::string uid) { ItemUID = std::move(uid); }
  // ItemUID := a new unique ID.
  void GenItemUID();

  std::string ItemID;
  std::string ItemUID;
  Ref<GameObject> Item;
  int32_t Group = 2;  // authored grouping; nothing depends on it
};

}  // namespace morkel
