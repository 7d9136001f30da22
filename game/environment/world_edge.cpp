// world_edge.cpp: the kill fall below a level.
#include "game/environment/world_edge.h"

#include "game/combat/damage_manager.h"
#include "game/items/item_data.h"
#include "runtime/net/network.h"
#include "runtime/physics/rigidbody.h"

#include <vector>

namespace morkel {

MORKEL_REGISTER_COMPONENT(WorldEdge);

void WorldEdge::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("KillHeight", KillHeight);
}

void WorldEdge::FixedUpdate() {
  Runtime& runtime = *GetGameObject().GetRuntime();
  Network* network = runtime.FindService<Network>();
  if (!network || !network->ServerActive()) return;
  const double now = Time::Now();
  if (now < nextCheck_) return;
  nextCheck_ = now + kCheckInterval;
  // One walk of the level: only what is below the edge is looked at more closely.
  std::vector<GameObject*> below;
  runtime.ForEachActiveObject([&](GameObject& object) {
    if (object.GetTransform().Position().y < KillHeight) below.push_back(&object);
    return true;
  });
  for (GameObject* object : below) {
    if (DamageManager* body = object->GetComponent<DamageManager>()) {
      // Its own death: no one scores.
      if (body->HP != 0) body->ApplyDamage(255, Vector3::up, body->NetID, 0);
      continue;
    }
    // Only loose things: what a character holds or carries goes with it.
    if (object->Parent() || !(object->GetComponent<ItemData>() || object->GetComponent<Rigidbody>())) continue;
    if (NetworkIdentity* identity = object->GetComponent<NetworkIdentity>(); identity && identity->NetId() != 0)
      network->Destroy(*object);
    else
      runtime.Destroy(object);
  }
}

}  // namespace morkel
