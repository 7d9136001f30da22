// contacts.cpp: touching pairs read from Bullet's contact manifolds after each step, turned into enter,
// stay and exit callbacks on the components of both sides.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"
#include "runtime/core/lifecycle.h"

namespace morkel {

using namespace physics_detail;

namespace {

// Non-trigger shapes closer than this count as touching (resting contacts settle within it).
constexpr float kTouchDistance = 0.005f;

// The role must be tested first: the user pointer is read as a BodyNode only for objects marked
// kBodyRole.
bool IsDynamic(const btCollisionObject* object) {
  return object->getUserIndex() == kBodyRole && !static_cast<const BodyNode*>(object->getUserPointer())->kinematic;
}

// Contacts are read after the step, when the solver has already changed a dynamic body's velocity.
// Its saved velocity is used instead: a ball that hits the floor at -5 and stops still reports -5.
// Kinematic bodies report their current velocity, controllers without a body their own, and
// everything else zero.
Vec3 VelocityOf(const ColliderNode& node) {
  if (node.body) {
    const btRigidBody& body = *node.body->body;
    return ToVec3(node.body->kinematic ? body.getLinearVelocity() : node.body->velocityBeforeStep);
  }
  if (node.collider->Kind() == ColliderKind::Controller)
    return static_cast<const CharacterController*>(node.collider)->Velocity();
  return Vec3(0);
}

// What one step found for one pair, summed over all its manifolds. Side a is the collider with the
// lower sequence.
struct Gathered {
  ColliderNode* a = nullptr;
  ColliderNode* b = nullptr;
  bool trigger = false;
  std::vector<ContactPoint> contacts;
  Vec3 impulseOnA{0, 0, 0};
};

// Calls `call` on every component of `object` (enabled or not) while the object stays live and active.
template <class F>
void CallOnObject(Lifecycle& lifecycle, GameObject& object, const char* hook, F&& call) {
  if (!object.IsAlive() || !object.ActiveInHierarchy()) return;
  // Hooks may add, move or destroy components, so the loop runs over weak references taken
  // beforehand and tests each one, and the object itself, again before its call.
  std::vector<Ref<Component>> receivers;
  for (Component* component : object.GetComponents<Component>()) receivers.emplace_back(component);
  Ref<GameObject> self(object);
  for (const Ref<Component>& receiver : receivers) {
    Component* component = receiver.Get();
    if (!self || !object.ActiveInHierarchy()) return;
    if (!component || &component->GetGameObject() != &object) continue;
    lifecycle.Call(*component, hook, [&] { call(*component); });
  }
}

const char* HookName(bool trigger, ContactEvent::Phase phase) {
  switch (phase) {
    case ContactEvent::Phase::Enter: return trigger ? "OnTriggerEnter" : "OnCollisionEnter";
    case ContactEvent::Phase::Stay: return trigger ? "OnTriggerStay" : "OnCollisionStay";
    case ContactEvent::Phase::Exit: return trigger ? "OnTriggerExit" : "OnCollisionExit";
  }
  return "";
}

}  // namespace

// Turns the manifolds into a map of touching pairs, then compares it with pairs_ from the previous
// step: a pair in both stays, a new one enters, a missing one exits. The results wait in events_
// for DeliverContacts.
void PhysicsWorldImpl::GatherContacts() {
  // Keyed by the two sequence numbers, lower first, so that events come out in key order whatever
  // order Bullet lists its manifolds in.
  std::map<std::pair<uint64_t, uint64_t>, Gathered> current;
  int manifolds = dispatcher_.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(i);
    const btCollisionObject* object0 = manifold->getBody0();
    const btCollisionObject* object1 = manifold->getBody1();
    for (int j = 0; j < manifold->getNumContacts(); ++j) {
      const btManifoldPoint& point = manifold->getContactPoint(j);
      // One Bullet object can stand for several colliders, so the point's part index is needed to
      // find the right one.
      ColliderNode* first = ColliderOf(object0, point.m_index0);
      ColliderNode* second = ColliderOf(object1, point.m_index1);
      if (!first || !second || first == second) continue;
      bool trigger = first->collider->IsTrigger() || second->collider->IsTrigger();
      // A gap of 0.003 counts as touching for two solid shapes, but a trigger needs the gap
      // closed.
      if (point.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      // Two solid shapes report a collision only if at least one is a dynamic body; triggers are
      // exempt from this.
      if (!trigger && !IsDynamic(object0) && !IsDynamic(object1)) continue;
      // Bullet may list a pair either way round. With sequences 7 and 3 the key is (3, 7), the
      // second collider becomes a, and the normal is flipped so that it still points towards a.
      bool swapped = first->sequence > second->sequence;
      auto key = swapped ? std::make_pair(second->sequence, first->sequence)
                         : std::make_pair(first->sequence, second->sequence);
      Gathered& pair = current[key];
      pair.a = swapped ? second : first;
      pair.b = swapped ? first : second;
      pair.trigger = trigger;
      if (trigger) continue;
      // The manifold's normal points from object1 towards object0.
      Vec3 normal = ToVec3(point.m_normalWorldOnB) * (swapped ? -1.0f : 1.0f);
      Vec3 at = ToVec3((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
      pair.contacts.push_back({at, normal, point.getDistance()});
      // The applied impulse is a plain number along the normal, so friction is not part of this
      // sum.
      pair.impulseOnA += normal * point.getAppliedImpulse();
    }
  }

  // Exits queued by EndPairsOf go first, ahead of the events found in this step.
  std::vector<ContactEvent> events = std::move(pendingExits_);
  pendingExits_.clear();
  // Velocities are copied now, because a callback may change a body before a later event is
  // delivered.
  auto eventOf = [](ContactEvent::Phase phase, const Pair& pair) {
    ContactEvent event;
    event.phase = phase;
    event.trigger = pair.trigger;
    event.a = Ref<Collider>(pair.a->collider);
    event.b = Ref<Collider>(pair.b->collider);
    event.velocityA = VelocityOf(*pair.a);
    event.velocityB = VelocityOf(*pair.b);
    return event;
  };
  std::map<std::pair<uint64_t, uint64_t>, Pair> touching;
  for (auto& [key, gathered] : current) {
    Pair pair{gathered.a, gathered.b, gathered.trigger};
    auto previous = pairs_.find(key);
    // A pair whose trigger flag changed while touching does not stay: it gets an Exit of the old
    // kind, then an Enter of the new one, so each hook family sees matching calls.
    bool stays = previous != pairs_.end() && previous->second.trigger == pair.trigger;
    if (previous != pairs_.end() && !stays) events.push_back(eventOf(ContactEvent::Phase::Exit, previous->second));
    ContactEvent event = eventOf(stays ? ContactEvent::Phase::Stay : ContactEvent::Phase::Enter, pair);
    event.contacts = std::move(gathered.contacts);
    event.impulseOnA = gathered.impulseOnA;
    events.push_back(std::move(event));
    touching.emplace(key, pair);
  }
  for (auto& [key, pair] : pairs_)
    if (!current.count(key)) events.push_back(eventOf(ContactEvent::Phase::Exit, pair));
  pairs_ = std::move(touching);
  // This replaces the list, so DeliverContacts has to run before the next gathering or undelivered
  // events are lost.
  events_ = std::move(events);
}

// Must run before a node goes away: pairs_ holds plain node pointers, which GatherContacts follows
// to build exits. The queued exits hold references to the colliders instead, and go out with the
// next gathering.
void PhysicsWorldImpl::EndPairsOf(ColliderNode& node) {
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.a != &node && it->second.b != &node) {
      ++it;
      continue;
    }
    ContactEvent event;
    event.phase = ContactEvent::Phase::Exit;
    event.trigger = it->second.trigger;
    event.a = Ref<Collider>(it->second.a->collider);
    event.b = Ref<Collider>(it->second.b->collider);
    pendingExits_.push_back(std::move(event));
    it = pairs_.erase(it);
  }
}

void PhysicsWorldImpl::DeliverContacts() {
  // Take the list out of the member first, so that callbacks cannot disturb the loop below.
  std::vector<ContactEvent> events = std::move(events_);
  events_.clear();
  Lifecycle& lifecycle = runtime_.GetLifecycle();

  // One side of an event: the receiving collider's object and, when it belongs to a body on another
  // object, the body's object.
  auto deliver = [&](const ContactEvent& event, const Ref<Collider>& receiverRef, const Ref<Collider>& otherRef,
                     bool asA) {
    Collider* receiver = receiverRef.Get();
    Collider* other = otherRef.Get();
    // If either collider has been destroyed by now, this side gets no call, not even an Exit.
    if (!receiver || !other) return;
    const char* hook = HookName(event.trigger, event.phase);
    std::vector<Ref<GameObject>> targets{Ref<GameObject>(receiver->GetGameObject())};
    // The node is looked up at delivery and may be null, for example after the collider left the
    // world; then only the collider's own object is told.
    ColliderNode* receiverNode = NodeOf(*receiver);
    if (receiverNode && receiverNode->body &&
        &receiverNode->body->rigidbody->GetGameObject() != &receiver->GetGameObject())
      targets.emplace_back(receiverNode->body->rigidbody->GetGameObject());

    Collision collision;
    if (!event.trigger) {
      ColliderNode* otherNode = NodeOf(*other);
      Rigidbody* otherBody = otherNode && otherNode->body ? otherNode->body->rigidbody : nullptr;
      collision.collider = other;
      collision.rigidbody = otherBody;
      collision.gameObject = otherBody ? &otherBody->GetGameObject() : &other->GetGameObject();
      collision.contacts = event.contacts;
      // Stored normals and impulse are from a's point of view, so side b gets them negated.
      if (!asA)
        for (ContactPoint& contact : collision.contacts) contact.normal = -contact.normal;
      // If a falls at (0, -5, 0) onto a resting b, a is told (0, 5, 0) and b (0, -5, 0).
      collision.relativeVelocity = asA ? event.velocityB - event.velocityA : event.velocityA - event.velocityB;
      collision.impulse = asA ? event.impulseOnA : -event.impulseOnA;
    }

    for (const Ref<GameObject>& target : targets) {
      GameObject* object = target.Get();
      if (!object) continue;
      CallOnObject(lifecycle, *object, hook, [&](Component& component) {
        // Look the partner up again for each component, since an earlier hook may have destroyed
        // it.
        Collider* partner = otherRef.Get();
        if (!partner) return;
        if (event.trigger) {
          switch (event.phase) {
            case ContactEvent::Phase::Enter: component.OnTriggerEnter(*partner); break;
            case ContactEvent::Phase::Stay: component.OnTriggerStay(*partner); break;
            case ContactEvent::Phase::Exit: component.OnTriggerExit(*partner); break;
          }
        } else {
          switch (event.phase) {
            case ContactEvent::Phase::Enter: component.OnCollisionEnter(collision); break;
            case ContactEvent::Phase::Stay: component.OnCollisionStay(collision); break;
            case ContactEvent::Phase::Exit: component.OnCollisionExit(collision); break;
          }
        }
      });
    }
  };

  for (const ContactEvent& event : events) {
    deliver(event, event.a, event.b, true);
    deliver(event, event.b, event.a, false);
  }
}

}  // namespace morkel
