// physics_types.h: the values physics queries and contacts hand to the game: ray hits, contacts,
// controller hits, and the flag sets of forces, triggers, constraints and controller moves.
#pragma once

#include "runtime/core/object.h"
#include "runtime/math/math.h"
#include "runtime/math/math.h"

#include <cstdint>
#include <vector>

namespace morkel {

class Collider;
class Rigidbody;
class CharacterController;
class GameObject;
class Transform;

// How a force given to a rigid body is applied: Force (newtons, over the next step), Acceleration (the
// same, mass ignored), Impulse (newton-seconds, at once) and VelocityChange (at once, mass ignored).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders. UseGlobal follows the world's QueriesHitTriggers setting,
// which is off unless the game turns it on: queries skip triggers unless asked.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Where a controller's move touched something: Sides while moving sideways, Above while moving up,
// Below while moving down (standing on ground).
enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) { return (flags & flag) != CollisionFlags::None; }

// Axes a rigid body may not move or turn along (world axes).
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints flags, RigidbodyConstraints flag) {
  return (flags & flag) == flag && flag != RigidbodyConstraints::None;
}

// One hit of a ray or a sweep. The references test false once their objects are destroyed.
struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};    // the surface normal at the point, facing the ray's origin
  float distance = 0;      // from the ray's origin along its direction
  int triangleIndex = -1;  // the triangle of a mesh or terrain collider; -1 for other shapes
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // the body the collider belongs to, if any

  // The body's transform when the collider belongs to a body, else the collider's; nullptr when gone.
  Transform* GetTransform() const;
  GameObject* GetGameObject() const;  // the object of that transform
};

struct ContactPoint {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};  // points from the other collider towards this one
  float separation = 0;  // negative while the shapes overlap
};

// What a collision callback is told about the other side of the contact.
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other collider's body, if any
  Ref<GameObject> gameObject;  // the other body's object, else the other collider's object
  std::vector<ContactPoint> contacts;
  Vec3 relativeVelocity{0, 0, 0};  // the other side's velocity minus this side's, before the step
  Vec3 impulse{0, 0, 0};           // the total impulse the solver applied to this side in the step

  Transform* GetTransform() const;  // the transform of `gameObject`; nullptr when gone
  size_t ContactCount() const { return contacts.size(); }
  const ContactPoint& GetContact(size_t index) const { return contacts[index]; }
};

// One contact of a character controller's move, reported to the components of the controller's object.
struct ControllerColliderHit {
  Ref<CharacterController> controller;
  Ref<Collider> collider;  // what the capsule touched
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};         // the touched surface's normal at the point, facing the capsule
  Vec3 moveDirection{0, 0, 0};  // the direction of the part of the move that touched (down for ground)
  float moveLength = 0;         // how far that part travelled before touching

  GameObject* GetGameObject() const;  // the touched collider's object
  Transform* GetTransform() const;    // the touched collider's transform
  Rigidbody* GetRigidbody() const;    // the touched collider's body, if any
};

}  // namespace morkel
