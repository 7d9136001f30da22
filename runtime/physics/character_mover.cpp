// character_mover.cpp: the character controller's collide-and-slide on swept capsules (the parts of a
// move are described in character_controller.h).
//
// The swept capsule is the controller's capsule grown by the skin width, so the real capsule stops that
// far from what it touches. Each sweep stops a hair short of the surface (kBackoff along its normal).
// Before moving, overlaps deeper than kPenetrationSlop (something moved into the capsule, or the capsule
// grew) are pushed out along their contact normals.
//
// A move that ends where it began (a character standing on the ground, pressed down at every step, or
// walking into a wall) is remembered with every collision object around it that it could meet; the same
// move from the same place, with the same capsule, while none of those objects moved, changed its box or
// left and no collider or body changed in the world, is answered with the remembered result and its
// touches: the queries would find the same.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

#include <algorithm>
#include <cmath>

namespace morkel {

using namespace physics_detail;

namespace {

constexpr float kBackoff = 0.001f;
constexpr float kPenetrationSlop = 0.002f;
constexpr int kDepenetrationRounds = 4;
constexpr int kSlideIterations = 4;
constexpr int kMaxPieces = 64;
constexpr float kFaceCos = 0.966f;     // cos 15 degrees: a touch this close to a face's normal is on the face
constexpr float kProbe = 0.02f;        // reach of the rays that look at the touched surface
constexpr float kGroundProbe = 0.01f;  // ground this close below the end of a move is settled on

struct Walk {
  Vec3 position{0, 0, 0};
  CollisionFlags flags = CollisionFlags::None;
  std::vector<ControllerColliderHit> touches;
  bool stepped = false;       // lifted by the step offset
  bool steepLanding = false;  // the lift ended on ground it may not stand on
  bool pushed = false;        // pushed out of an overlap before moving
};

// The deepest overlap of a shape with what the filter accepts, as the push that ends it.
class PushOut final : public btCollisionWorld::ContactResultCallback {
 public:
  PushOut(const PhysicsWorldImpl& world, const QueryFilter& filter, const btCollisionObject& query)
      : world_(world), filter_(filter), query_(query) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return world_.MayAccept(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter_);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                           const btCollisionObjectWrapper* wrapper1, int, int index1) override {
    float depth = -point.getDistance();
    if (depth <= kPenetrationSlop || depth <= deepest) return 0;
    bool queryFirst = wrapper0->getCollisionObject() == &query_;
    const btCollisionObjectWrapper* other = queryFirst ? wrapper1 : wrapper0;
    auto* node = static_cast<ColliderNode*>(other->getCollisionShape()->getUserPointer());
    if (!node) node = world_.ColliderOf(other->getCollisionObject(), queryFirst ? index1 : index0);
    if (!node || !world_.Accepts(*node, filter_)) return 0;
    // The manifold normal points from the second object towards the first.
    Vec3 normal = ToVec3(point.m_normalWorldOnB) * (queryFirst ? 1.0f : -1.0f);
    deepest = depth;
    push = normal * depth;
    return 0;
  }
  float deepest = 0;
  Vec3 push{0, 0, 0};

 private:
  const PhysicsWorldImpl& world_;
  const QueryFilter& filter_;
  const btCollisionObject& query_;
};

QueryFilter MoveFilter(const PhysicsWorldImpl& world, const CharacterController& controller) {
  QueryFilter filter;
  filter.layerMask = world.CollidingLayers(controller.GetGameObject().Layer());
  filter.hitTriggers = false;
  filter.skipHierarchy = &controller.GetGameObject();
  filter.terrainsBelowOnly = true;
  return filter;
}

// Every collision object that a move of `offset` from `start` could meet: the objects whose broadphase
// boxes touch the capsule's box grown by the move, the lift and the probes, and that the filter takes.
class Surroundings final : public btBroadphaseAabbCallback {
 public:
  Surroundings(const PhysicsWorldImpl& world, const QueryFilter& filter) : world_(world), filter_(filter) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!world_.MayAccept(object, filter_)) return true;
    SeenObject& one = seen.emplace_back();
    one.object = object;
    one.shape = object->getCollisionShape();
    one.pose = object->getWorldTransform();
    one.low = proxy->m_aabbMin;
    one.high = proxy->m_aabbMax;
    if (object->getUserIndex() == kBodyRole) {
      const btCompoundShape& compound = *static_cast<const BodyNode*>(object->getUserPointer())->compound;
      int parts = std::min(compound.getNumChildShapes(), 64);
      for (int i = 0; i < parts; ++i) {
        auto* node = static_cast<const ColliderNode*>(compound.getChildShape(i)->getUserPointer());
        if (node && world_.Accepts(*node, filter_)) one.acceptedParts |= uint64_t{1} << i;
      }
    }
    return true;
  }
  std::vector<SeenObject> seen;

 private:
  const PhysicsWorldImpl& world_;
  const QueryFilter& filter_;
};

bool SamePlace(const SeenObject& a, const SeenObject& b) {
  return a.object == b.object && a.shape == b.shape && a.pose == b.pose && a.low == b.low && a.high == b.high &&
         a.acceptedParts == b.acceptedParts;
}

class Mover {
 public:
  Mover(PhysicsWorldImpl& world, CharacterController& controller)
      : world_(world),
        controller_(controller),
        shape_(controller.WorldRadius() + controller.SkinWidth(),
               std::max(controller.WorldHeight() - 2 * controller.WorldRadius(), 0.0f)),
        cosLimit_(std::cos(controller.SlopeLimit() * kDeg2Rad) - 1e-4f),
        bottom_(shape_.getHalfHeight() + shape_.getRadius()),
        stepOffset_(controller.StepOffset()),
        minMove_(std::max(controller.MinMoveDistance(), 1e-5f)) {
    filter_ = MoveFilter(world, controller);
  }

  Walk Run(Vec3 start, Vec3 offset) {
    Walk total;
    total.position = Depenetrate(start);
    total.pushed = total.position != start;
    float reach = std::max(shape_.getRadius(), 0.25f);
    int pieces = std::clamp(static_cast<int>(std::ceil(Magnitude(offset) / reach)), 1, kMaxPieces);
    Vec3 piece = offset / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
      // Lifting by the step offset can also cost progress (a low beam caught by the lifted head): when
      // the lifted walk touched a side, the walk without the lift is tried too and the farther one kept.
      Walk walk = Piece(total.position, piece, true);
      if (walk.stepped && (walk.steepLanding || HasFlag(walk.flags, CollisionFlags::Sides))) {
        Walk level = Piece(total.position, piece, false);
        if (walk.steepLanding || Progress(total.position, level) > Progress(total.position, walk) + 1e-6f)
          walk = std::move(level);
      }
      total.position = walk.position;
      total.flags |= walk.flags;
      total.touches.insert(total.touches.end(), walk.touches.begin(), walk.touches.end());
    }
    return total;
  }

 private:
  Walk Piece(Vec3 start, Vec3 offset, bool useStep) {
    Walk walk;
    walk.position = start;
    float up = std::max(offset.y, 0.0f);
    float down = std::max(-offset.y, 0.0f);
    Vec3 side{offset.x, 0, offset.z};
    // A sideways part too short to slide (see Slide) takes no lift either: it would only rise and land
    // where it began.
    bool sideways = SqrMagnitude(side) >= minMove_ * minMove_;
    float step = useStep && sideways ? stepOffset_ : 0;
    walk.stepped = step > 0;

    float rise = 0;
    if (up + step > 0) rise = Straight(walk, Vector3::up, up + step, up, CollisionFlags::Above, 0, nullptr);
    float stepTaken = std::max(rise - up, 0.0f);
    if (sideways) Slide(walk, side);
    float drop = down + stepTaken;
    if (drop > 0) {
      SweepResult landing;
      Straight(walk, Vector3::down, drop, drop + kGroundProbe, CollisionFlags::Below, kGroundProbe, &landing);
      // Ground reached only by the lift must be walkable and no higher than the step offset.
      float footStart = start.y - bottom_;
      walk.steepLanding = step > 0 && landing.hit && walk.position.y > start.y + 1e-4f &&
                          (landing.point.y > footStart + step + kBackoff || !WalkableGround(landing));
    }
    return walk;
  }

  static float Progress(Vec3 start, const Walk& walk) {
    Vec3 moved = walk.position - start;
    return moved.x * moved.x + moved.z * moved.z;
  }

  // How far to go along `direction` towards a hit at fraction of `length`, stopping kBackoff short of
  // the surface.
  static float Travel(const SweepResult& hit, Vec3 direction, float length) {
    float approach = std::max(-Dot(direction, hit.normal), 0.05f);
    return std::max(hit.fraction * length - kBackoff / approach, 0.0f);
  }

  // A straight sweep of `length`, looking `probe` further for a surface to settle on; a touch within the
  // first `reported` of the way sets `flag` and is reported.
  float Straight(Walk& walk, Vec3 direction, float length, float reported, CollisionFlags flag, float probe,
                 SweepResult* out) {
    float reach = length + probe;
    SweepResult hit =
        world_.Sweep(shape_, Identity(), walk.position, walk.position + direction * reach, filter_, false);
    if (out) *out = hit;
    if (!hit.hit) {
      walk.position += direction * length;
      return length;
    }
    float travel = Travel(hit, direction, reach);
    walk.position += direction * travel;
    if (reported > 0 && travel < reported + kBackoff) {
      walk.flags |= flag;
      Report(walk, hit, direction, travel);
    }
    return travel;
  }

  void Slide(Walk& walk, Vec3 motion) {
    Vec3 remaining = motion;
    std::vector<Vec3> planes;
    for (int i = 0; i < kSlideIterations; ++i) {
      float length = Magnitude(remaining);
      if (length < minMove_) return;
      Vec3 direction = remaining / length;
      SweepResult hit = world_.Sweep(shape_, Identity(), walk.position, walk.position + remaining, filter_, false);
      if (!hit.hit) {
        walk.position += remaining;
        return;
      }
      float travel = Travel(hit, direction, length);
      walk.position += direction * travel;
      walk.flags |= CollisionFlags::Sides;
      Report(walk, hit, direction, travel);

      Vec3 plane = SlidePlane(hit);
      Vec3 left = direction * (length - travel);
      remaining = ProjectOnPlane(left, plane);
      for (Vec3 earlier : planes) {
        if (Dot(remaining, earlier) >= 0) continue;
        Vec3 crease = Cross(earlier, plane);
        float creaseLength = Magnitude(crease);
        remaining = creaseLength < 1e-4f ? Vec3(0) : crease / creaseLength * Dot(left, crease / creaseLength);
        break;
      }
      for (Vec3 earlier : planes)
        if (Dot(remaining, earlier) < -1e-6f) remaining = Vec3(0);
      planes.push_back(plane);
      if (Dot(remaining, motion) <= 0) return;
    }
  }

  // The plane a sideways move slides along: the face of a slope it may walk, else the touched surface
  // stood upright (a wall), so that sideways motion never climbs what it may not walk.
  Vec3 SlidePlane(const SweepResult& hit) {
    Vec3 normal = hit.normal;
    if (normal.y >= cosLimit_ && OnFace(hit)) return normal;
    Vec3 flat{normal.x, 0, normal.z};
    float length = Magnitude(flat);
    return length > 1e-4f ? flat / length : normal;
  }

  // Whether the touch lies on a face (not an edge or a corner): the face under it has the same normal.
  bool OnFace(const SweepResult& hit) {
    RaycastHit face;
    if (!world_.RayClosest(hit.point + hit.normal * kProbe, -hit.normal, 2 * kProbe, filter_, face)) return false;
    return face.collider.Get() == hit.node->collider && Dot(face.normal, hit.normal) >= kFaceCos;
  }

  // Whether the ground under a landing may be walked: the touch itself, or the face just beside it on
  // the side the touch leans towards (a landing on an edge stands on the face above the edge).
  bool WalkableGround(const SweepResult& landing) {
    if (landing.normal.y >= cosLimit_) return true;
    Vec3 flat{landing.normal.x, 0, landing.normal.z};
    float length = Magnitude(flat);
    Vec3 inward = length > 1e-4f ? -flat / length : Vec3(0);
    RaycastHit face;
    Vec3 origin = landing.point + inward * kProbe + Vector3::up * (2 * kProbe);
    return world_.RayClosest(origin, Vector3::down, 4 * kProbe, filter_, face) && face.normal.y >= cosLimit_;
  }

  Vec3 Depenetrate(Vec3 position) {
    btCollisionObject query;
    query.setCollisionShape(&shape_);
    for (int round = 0; round < kDepenetrationRounds; ++round) {
      query.setWorldTransform(ToBt(position, Identity()));
      PushOut push(world_, filter_, query);
      world_.World().contactTest(&query, push);
      if (push.deepest <= 0) break;
      position += push.push;
    }
    return position;
  }

  void Report(Walk& walk, const SweepResult& hit, Vec3 direction, float travel) {
    ControllerColliderHit touch;
    touch.controller = &controller_;
    touch.collider = hit.node->collider;
    touch.point = hit.point;
    touch.normal = hit.normal;
    touch.moveDirection = direction;
    touch.moveLength = travel;
    walk.touches.push_back(std::move(touch));
  }

  PhysicsWorldImpl& world_;
  CharacterController& controller_;
  btCapsuleShape shape_;
  QueryFilter filter_;
  float cosLimit_;
  float bottom_;  // from the capsule's centre down to the bottom of the swept (skin-grown) capsule
  float stepOffset_;
  float minMove_;
};

}  // namespace

std::vector<SeenObject> PhysicsWorldImpl::Surround(const CharacterController& controller, Vec3 start, Vec3 offset) {
  QueryFilter filter = MoveFilter(*this, controller);
  float radius = controller.WorldRadius() + controller.SkinWidth();
  float halfHeight = std::max(controller.WorldHeight() * 0.5f, radius) + controller.SkinWidth();
  // The swept capsule's box over the move and the lift (a move that ended where it began was pushed out
  // of nothing), grown by the probes' reach and the shapes' margins.
  constexpr float kPad = 0.15f;
  Vec3 half{radius + kPad, halfHeight + kPad, radius + kPad};
  Vec3 low = Min(start, start + offset) - half;
  Vec3 high = Max(start, start + offset) + half + Vector3::up * controller.StepOffset();
  Surroundings around(*this, filter);
  broadphase_.aabbTest(ToBt(low), ToBt(high), around);
  std::sort(around.seen.begin(), around.seen.end());
  return std::move(around.seen);
}

bool PhysicsWorldImpl::Repeats(const RepeatMove& last, const CharacterController& controller, Vec3 start,
                               Vec3 offset) {
  if (last.structure != structure_ || last.start != start || last.offset != offset ||
      last.radius != controller.WorldRadius() || last.height != controller.WorldHeight() ||
      last.skin != controller.SkinWidth() || last.slope != controller.SlopeLimit() ||
      last.step != controller.StepOffset() || last.minMove != controller.MinMoveDistance() ||
      last.layerMask != CollidingLayers(controller.GetGameObject().Layer()))
    return false;
  std::vector<SeenObject> now = Surround(controller, start, offset);
  return std::equal(now.begin(), now.end(), last.seen.begin(), last.seen.end(), SamePlace);
}

CollisionFlags PhysicsWorldImpl::MoveController(CharacterController& controller, Vec3 offset,
                                                std::vector<ControllerColliderHit>& touches) {
  Sync();
  ColliderNode* node = NodeOf(controller);
  if (!node || !node->object) return CollisionFlags::None;
  Vec3 start = controller.WorldCenter();
  if (node->lastMove && Repeats(*node->lastMove, controller, start, offset)) {
    touches = node->lastMove->touches;
    return node->lastMove->flags;
  }
  Mover mover(*this, controller);
  Walk walk = mover.Run(start, offset);
  Vec3 delta = walk.position - start;
  bool moved = IsFinite(delta) && SqrMagnitude(delta) > 0;
  if (moved) {
    Transform& transform = controller.GetTransform();
    transform.SetPosition(transform.Position() + delta);
    AbsorbControllerMove(*node);
  }
  if (moved || walk.pushed || !IsFinite(delta)) {
    node->lastMove.reset();
  } else {
    if (!node->lastMove) node->lastMove = std::make_unique<RepeatMove>();
    RepeatMove& last = *node->lastMove;
    last.structure = structure_;
    last.start = start;
    last.offset = offset;
    last.radius = controller.WorldRadius();
    last.height = controller.WorldHeight();
    last.skin = controller.SkinWidth();
    last.slope = controller.SlopeLimit();
    last.step = controller.StepOffset();
    last.minMove = controller.MinMoveDistance();
    last.layerMask = CollidingLayers(controller.GetGameObject().Layer());
    last.flags = walk.flags;
    last.touches = walk.touches;
    last.seen = Surround(controller, start, offset);
  }
  touches = std::move(walk.touches);
  return walk.flags;
}

}  // namespace morkel
