// ragdoll_replace.cpp: finding the root part, waiting for it to rest, freezing the body.
#include "game/character/ragdoll_replace.h"

#include "runtime/physics/physics.h"

namespace morkel {

// Update waits behind two gates, first the delay and then the root part's speed, before it freezes
// the whole hierarchy and removes the component, so the freeze happens once.
MORKEL_REGISTER_COMPONENT(RagdollReplace);

void RagdollReplace::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("DisableDelay", DisableDelay);
  v.Field("RootRagdoll", RootRagdoll);
}

void RagdollReplace::Start() {
  timeTemp = Time::Now();
  // A root assigned beforehand is kept.
  if (!RootRagdoll) FindRoot(GetGameObject());
}

void RagdollReplace::Update() {
  if (Time::Now() < timeTemp + DisableDelay) return;
  GameObject* root = RootRagdoll.Get();
  Rigidbody* body = root ? root->GetComponent<Rigidbody>() : nullptr;
  // The limit of 0.01 is a squared speed, so the body counts as resting at 0.1 or slower. Without
  // a rigid body on the root, only the delay counts.
  if (body && SqrMagnitude(body->Velocity()) > kRestSpeedSquared) return;
  FindRigidBody(GetGameObject());
  Destroy(this);
}

bool RagdollReplace::FindRoot(GameObject& dst) {
  for (const auto& child : dst.Children()) {
    if (child->GetComponent<Rigidbody>()) {
      RootRagdoll = child.get();
      return true;
    }
    // A child's whole subtree is searched before its next sibling; `dst` itself is never tested.
    if (FindRoot(*child)) return true;
  }
  return false;
}

void RagdollReplace::FindRigidBody(GameObject& dst) {
  if (Rigidbody* body = dst.GetComponent<Rigidbody>()) body->SetIsKinematic(true);
  for (Collider* collider : dst.GetComponents<Collider>()) Destroy(collider);
  for (const auto& child : dst.Children()) FindRigidBody(*child);
}

}  // namespace morkel
