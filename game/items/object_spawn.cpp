// object_spawn.cpp: the placeholder that turns into a placed object's local copy.
#include "game/items/object_spawn.h"

#include "game/save/unique_id.h"

namespace morkel {

// Replaces a placeholder with its Item at start, passing both IDs on by message so that the copy
// needs no particular component.
MORKEL_REGISTER_COMPONENT(ObjectSpawn, Receive("SetItemID", &ObjectSpawn::SetItemID),
                          Receive("SetItemUID", &ObjectSpawn::SetItemUID));

void ObjectSpawn::VisitFields(FieldVisitor& v) {
  v.Field("ItemID", ItemID);
  v.Field("ItemUID", ItemUID);
  v.Field("Item", Item);
  v.Field("Group", Group);
}

void ObjectSpawn::GenItemUID() { ItemUID = GetUniqueID(); }

void ObjectSpawn::Start() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  if (GameObject* item = Item.Get()) {
    GameObject& copy = runtime.Instantiate(*item, GetTransform().Position(), GetTransform().Rotation());
    // The IDs can only be sent once the copy exists, so its components must not expect them while
    // being instantiated.
    copy.SendMessage("SetItemID", ItemID);
    copy.SendMessage("SetItemUID", ItemUID);
  }
  runtime.Destroy(&GetGameObject());
}

}  // namespace morkel
