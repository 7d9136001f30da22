// world_edge.cpp: the kill fall below a level.
#include "game/environment/world_edge.h"

#include "game/combat/damage_manager.h"
#include "game/items/item_data.h"
#include "runtime/net/network.h"
#include "runtime/physics/rigidbody.h"

#include <set>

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
  auto fallen = [this](Component& part) { return part.GetTransform().Position().y < KillHeight; };

  std::set<GameObject*> living;
  for (DamageManager* body : runtime.FindObjectsOfType<DamageManager>()) {
    living.insert(&body->GetGameObject());
    if (!fallen(*body) || body->HP == 0) continue;
    body->ApplyDamage(255, Vector3::up, body->NetID, 0);  // its own death: no one scores
  }
  std::set<GameObject*> gone;
  auto destroy = [&](Component& part) {
    GameObject& object = part.GetGameObject();
    // Only loose things: what a character holds or carries goes with it.
    if (object.Parent() || living.count(&object) || !fallen(part) || !gone.insert(&object).second) return;
    if (NetworkIdentity* identity = object.GetComponent<NetworkIdentity>(); identity && identity->NetId() != 0)
      network->Destroy(object);
    else
      runtime.Destroy(&object);
  };
  for (ItemData* item : runtime.FindObjectsOfType<ItemData>()) destroy(*item);
  for (Rigidbody* body : runtime.FindObjectsOfType<Rigidbody>()) destroy(*body);
}

}  // namespace morkel
