// character_controller.h: the capsule mover the game's characters walk with. It is a collider too: an
// upright capsule (height, radius, centre) that rays hit, triggers see and bodies bump into, moved only by
// Move, SimpleMove or its transform.
//
// Move(offset) is a collide-and-slide on swept capsules, in three parts:
//   up    the upward part of the offset, plus the step offset when there is sideways motion;
//   side  the sideways part, sliding along what it meets (up to four times);
//   down  the downward part, plus the lift taken on the way up, settling on ground up to 1 cm further.
// Touches in the up part (of the offset, not of the lift), the side part and the down part set Above,
// Sides and Below. The lift is what climbs steps: a touch in the side part counts as a wall unless it is
// on the face of a slope no steeper than slopeLimit, and ground reached only thanks to the lift must be
// no higher than stepOffset above the start and no steeper than slopeLimit, else the part is walked
// again without the lift; so is a part whose lifted walk touched a side (a low beam), the farther of the
// two walks being kept. Steep slopes therefore stop the character like walls.
// The capsule keeps skinWidth clear of what it touches (it hovers that far above the ground), and what
// comes closer than that (a door swung into it, a capsule grown under a ceiling) is pushed out at the
// start of the next move. Long moves are taken in pieces no longer than the grown capsule's radius (at
// least 25 cm), and every piece is swept, so no speed passes through a wall.
// The move ignores triggers, the colliders of its own object and of every object below it (hit boxes),
// and layers that the collision matrix keeps apart from its own. After the move each touch is reported
// to the components of the controller's object with OnControllerColliderHit, in the order it happened;
// moveDirection is the direction of the part that touched (down for ground).
#pragma once

#include "runtime/physics/collider.h"

namespace morkel {

class CharacterController : public Collider {
  MORKEL_COMPONENT(CharacterController, Collider)

 public:
  ColliderKind Kind() const override { return ColliderKind::Controller; }

  // Moves by `offset` (world units) and returns where it touched. A move while the controller is not in
  // the world (disabled or inactive) is refused with a warning, as is a NaN or infinite offset; a move
  // shorter than minMoveDistance does nothing. Both return None and leave the pose alone.
  CollisionFlags Move(Vec3 offset);
  // Moves along the ground at `speed` (its vertical part ignored) for this frame's time, falling under
  // the world's gravity while not grounded. Returns whether it is grounded afterwards.
  bool SimpleMove(Vec3 speed);

  bool IsGrounded() const { return isGrounded_; }
  CollisionFlags GetCollisionFlags() const { return collisionFlags_; }
  // What the last move really travelled, divided by the frame (or fixed step) time.
  Vec3 Velocity() const { return velocity_; }

  float Height() const { return height_; }
  void SetHeight(float height);  // refused unless positive
  float Radius() const { return radius_; }
  void SetRadius(float radius);  // refused unless positive
  float SlopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees);  // clamped to 0..180
  float StepOffset() const { return stepOffset_; }
  void SetStepOffset(float offset);  // refused when negative
  float SkinWidth() const { return skinWidth_; }
  void SetSkinWidth(float width);  // refused when negative
  float MinMoveDistance() const { return minMoveDistance_; }
  void SetMinMoveDistance(float distance);  // refused when negative

  // The capsule in the world: the centre of its middle and its scaled radius and height.
  Vec3 WorldCenter() const;
  float WorldRadius() const;
  float WorldHeight() const;

  void VisitFields(FieldVisitor& visitor) override;

 private:
  float height_ = 2;
  float radius_ = 0.5f;
  float slopeLimit_ = 45;
  float stepOffset_ = 0.3f;
  float skinWidth_ = 0.08f;
  float minMoveDistance_ = 0.001f;

  bool isGrounded_ = false;
  CollisionFlags collisionFlags_ = CollisionFlags::None;
  Vec3 velocity_{0, 0, 0};
  float fallSpeed_ = 0;  // SimpleMove's own falling speed
};

}  // namespace morkel
