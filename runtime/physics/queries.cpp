// queries.cpp: rays, overlaps and sweeps against the world, filtered by layer mask, triggers and (for
// controller moves) a hierarchy to skip. Rays meet spheres, capsules and boxes exactly (in closed form);
// Bullet's iterative ray test, good to about a millimetre, is left the triangle shapes.
#include "runtime/physics/world_internal.h"

#include "runtime/core/game_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morkel {

using namespace physics_detail;

namespace {

using Vec3d = glm::dvec3;

// Answers ray, overlap and sweep queries by handing Bullet a callback that decides which colliders
// count and what to keep of each hit. The filter is checked in two stages: a coarse test on the
// object Bullet offers, then an exact one per collider, since a body's object can hold several.
// Rays solve spheres, capsules and boxes in the broadphase filter itself, in double precision, and
// leave the other shapes to Bullet. Ray hits travel as collider nodes and fractions, which the
// world methods turn into distances. Nothing here syncs poses; callers must do that first.
Vec3d ToD(const btVector3& v) { return Vec3d(v.x(), v.y(), v.z()); }

// First crossing of the ray o + t d (t in [0, 1]) with the capsule of radius r around segment a-b (a
// sphere when a == b), entering from outside.
bool RayCapsule(Vec3d o, Vec3d d, Vec3d a, Vec3d b, double r, double& t, Vec3d& normal) {
  double best = std::numeric_limits<double>::infinity();
  Vec3d ab = b - a;
  Vec3d ao = o - a;
  double abab = glm::dot(ab, ab);
  double along = abab > 1e-18 ? std::clamp(glm::dot(ao, ab) / abab, 0.0, 1.0) : 0.0;
  Vec3d fromAxis = o - (a + ab * along);
  if (glm::dot(fromAxis, fromAxis) < r * r) return false;  // starts inside
  if (abab > 1e-18) {
    double abd = glm::dot(ab, d);
    double abao = glm::dot(ab, ao);
    // The side as a quadratic in t, scaled by abab to avoid dividing. With a = (0,0,0), b =
    // (0,2,0), r = 1, o = (-3,1,0) and d = (4,0,0): qa = 64, qb = -48, qc = 32, disc = 256, so tc
    // = (48 - 16) / 64 = 0.5, at x = -1.
    double qa = abab * glm::dot(d, d) - abd * abd;
    double qb = abab * glm::dot(ao, d) - abao * abd;
    double qc = abab * glm::dot(ao, ao) - abao * abao - r * r * abab;
    double disc = qb * qb - qa * qc;
    // A qa near zero is a ray parallel to the axis, which can enter only through a cap, tested
    // below.
    if (qa > 1e-18 && disc >= 0) {
      double tc = (-qb - std::sqrt(disc)) / qa;
      double s = (abao + tc * abd) / abab;
      // s is where the crossing lies along the segment; outside 0 to 1 it is on the endless
      // cylinder past the ends, which is not part of the capsule.
      if (tc >= 0 && s >= 0 && s <= 1) {
        best = tc;
        normal = glm::normalize(o + d * tc - (a + ab * s));
      }
    }
  }
  // Both end spheres are tried whole. A crossing with the half buried inside the side comes later
  // than the side's own, so keeping the smallest t gives the outer surface. For a == b the second
  // pass changes nothing.
  for (Vec3d center : {a, b}) {
    Vec3d oc = o - center;
    double qa = glm::dot(d, d);
    double qb = glm::dot(oc, d);
    double qc = glm::dot(oc, oc) - r * r;
    double disc = qb * qb - qa * qc;
    if (qa <= 0 || disc < 0) continue;
    double ts = (-qb - std::sqrt(disc)) / qa;
    if (ts >= 0 && ts < best) {
      best = ts;
      normal = glm::normalize(o + d * ts - center);
    }
  }
  if (!(best <= 1)) return false;
  t = best;
  return true;
}

// Slab test of the ray against a box of half extents `half` centred at the origin (box space).
bool RayBox(Vec3d o, Vec3d d, Vec3d half, double& t, Vec3d& normal) {
  // enter is the last slab entered and leave the first one left; the ray is in the box between
  // them. With half 1, o = (-3,0,0) and d = (4,0,0), x gives t0 = 0.5 and t1 = 1, so enter = 0.5
  // on the -x face.
  double enter = -std::numeric_limits<double>::infinity();
  double leave = std::numeric_limits<double>::infinity();
  int axis = -1;
  double sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-18) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    double t0 = (-half[i] - o[i]) / d[i];
    double t1 = (half[i] - o[i]) / d[i];
    double near = std::min(t0, t1);
    if (near > enter) {
      enter = near;
      axis = i;
      sign = d[i] > 0 ? -1 : 1;
    }
    leave = std::min(leave, std::max(t0, t1));
  }
  // A negative enter means the ray starts inside the box or the box lies behind it; axis stays -1
  // only when the ray has no length.
  if (axis < 0 || enter > leave || enter < 0 || enter > 1) return false;
  t = enter;
  normal = Vec3d(0);
  normal[axis] = sign;
  return true;
}

// Must name the same types as the switch in RayPrimitive: a type listed here but not handled there
// would be kept from Bullet and never be hit.
bool IsPrimitive(const btCollisionShape& shape) {
  int type = shape.getShapeType();
  return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE;
}

// The exact first crossing of the ray from-to with a sphere, capsule or box at `pose`: false for a miss
// and for a ray that starts inside.
bool RayPrimitive(const btCollisionShape& shape, const btTransform& pose, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
  double t = 0;
  Vec3d n;
  bool hit = false;
  switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      Vec3d center = ToD(pose.getOrigin());
      hit = RayCapsule(ToD(from), ToD(to - from), center, center, static_cast<const btSphereShape&>(shape).getRadius(),
                       t, n);
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      Vec3d axis = ToD(pose.getBasis().getColumn(capsule.getUpAxis())) * static_cast<double>(capsule.getHalfHeight());
      Vec3d center = ToD(pose.getOrigin());
      hit = RayCapsule(ToD(from), ToD(to - from), center - axis, center + axis, capsule.getRadius(), t, n);
      break;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      // The ray goes into box space, where the slab test applies. A rigid pose keeps proportions
      // along the ray, so t needs no conversion back; only the normal is turned by the basis.
      btTransform inverse = pose.inverse();
      btVector3 localFrom = inverse * from;
      btVector3 localTo = inverse * to;
      Vec3d localNormal;
      hit = RayBox(ToD(localFrom), ToD(localTo - localFrom), ToD(box.getHalfExtentsWithMargin()), t, localNormal);
      if (hit)
        n = ToD(pose.getBasis() * btVector3(static_cast<btScalar>(localNormal.x), static_cast<btScalar>(localNormal.y),
                                            static_cast<btScalar>(localNormal.z)));
      break;
    }
    default: return false;
  }
  // fraction and normal are written only on a hit; addSingleResult relies on this to keep Bullet's
  // values when the exact test of a trunk misses.
  if (!hit) return false;
  fraction = static_cast<btScalar>(t);
  normal = btVector3(static_cast<btScalar>(n.x), static_cast<btScalar>(n.y), static_cast<btScalar>(n.z));
  return true;
}

// One crossing: fraction runs from 0 at the ray's start to 1 at its end, the normal is in world
// space, and triangle is -1 where none applies.
struct RayHitRecord {
  ColliderNode* node = nullptr;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
  int triangle = -1;
};

// Shared by the nearest-hit and all-hits ray callbacks. Spheres, capsules and boxes (every part of a
// body among them) are met exactly, here, when the broadphase offers their object; Bullet's own ray
// test is left the triangles of meshes and terrains and the terrains' trunks.
class RayCallbackBase : public btCollisionWorld::RayResultCallback {
 public:
  RayCallbackBase(const PhysicsWorldImpl& world, const QueryFilter& filter, btVector3 from, btVector3 to)
      : world_(world), filter_(filter), from_(from), to_(to) {}

  // Does real work as well as filtering: primitives are solved and offered here, and false then
  // tells Bullet to leave the object alone. Only an object that still needs Bullet's own test gets
  // true.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto& self = const_cast<RayCallbackBase&>(*this);  // never made const; Bullet only asks through const
    if (object->getUserIndex() == kBodyRole) {
      const BodyNode& body = *static_cast<const BodyNode*>(object->getUserPointer());
      const btTransform& frame = body.body->getWorldTransform();
      // A body's parts may belong to different colliders, each with its own layer and trigger
      // flag, so the filter runs per part.
      for (int i = 0; i < body.compound->getNumChildShapes(); ++i) {
        const btCollisionShape& part = *body.compound->getChildShape(i);
        auto* node = static_cast<ColliderNode*>(part.getUserPointer());
        if (node && world_.Accepts(*node, filter_))
          self.TryPrimitive(*node, part, frame * body.compound->getChildTransform(i));
      }
      return false;
    }
    if (object->getUserIndex() != kColliderRole) return false;
    auto* node = static_cast<ColliderNode*>(object->getUserPointer());
    if (!world_.Accepts(*node, filter_)) return false;
    // A node can also own a tree object, whose shape is not node->shape; only the main object may
    // take the shortcut.
    if (object == node->object.get() && IsPrimitive(*node->shape)) {
      self.TryPrimitive(*node, *node->shape, object->getWorldTransform());
      return false;
    }
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    ColliderNode* node = world_.ColliderOf(result.m_collisionObject, part);
    if (!node) return m_closestHitFraction;
    RayHitRecord record;
    record.node = node;
    record.fraction = result.m_hitFraction;
    record.normal = normalInWorldSpace
                        ? result.m_hitNormalLocal
                        : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    // A trunk's child number is no triangle, so hits on the tree object report -1.
    record.triangle = result.m_collisionObject == node->object.get() ? part : -1;
    if (result.m_collisionObject == node->treeObject.get() && part >= 0 &&
        part < node->treeShape->getNumChildShapes()) {
      // A trunk: met again exactly.
      btTransform pose = result.m_collisionObject->getWorldTransform() * node->treeShape->getChildTransform(part);
      RayPrimitive(*node->treeShape->getChildShape(part), pose, from_, to_, record.fraction, record.normal);
    }
    Offer(record);
    m_collisionObject = result.m_collisionObject;
    return m_closestHitFraction;
  }

 protected:
  // Takes one accepted crossing. Bullet cuts its own tests at m_closestHitFraction, but the
  // primitive tests cover the whole ray, so crossings come in no order of distance and an override
  // must compare fractions itself.
  virtual void Offer(const RayHitRecord& record) = 0;

 private:
  void TryPrimitive(ColliderNode& node, const btCollisionShape& shape, const btTransform& pose) {
    RayHitRecord record;
    record.node = &node;
    if (RayPrimitive(shape, pose, from_, to_, record.fraction, record.normal)) Offer(record);
  }

  const PhysicsWorldImpl& world_;
  const QueryFilter& filter_;
  btVector3 from_;
  btVector3 to_;
};

class ClosestRay final : public RayCallbackBase {
 public:
  using RayCallbackBase::RayCallbackBase;
  RayHitRecord best;

 protected:
  void Offer(const RayHitRecord& record) override {
    // Without a node nothing is held yet, so a first crossing at fraction 1 still counts; of equal
    // fractions the first offered stays.
    if (best.node && record.fraction >= best.fraction) return;
    best = record;
    m_closestHitFraction = record.fraction;
  }
};

class AllRay final : public RayCallbackBase {
 public:
  using RayCallbackBase::RayCallbackBase;
  std::vector<RayHitRecord> hits;

 protected:
  void Offer(const RayHitRecord& record) override {
    // A mesh can be crossed through several triangles. Crossings at 0.6 and then 0.4 leave one
    // record with 0.4, in the place the first one took, so the order of first meeting holds.
    for (RayHitRecord& seen : hits)
      if (seen.node == record.node) {
        if (record.fraction < seen.fraction) seen = record;
        return;
      }
    hits.push_back(record);
  }
};

class OverlapCallback final : public btCollisionWorld::ContactResultCallback {
 public:
  OverlapCallback(const PhysicsWorldImpl& world, const QueryFilter& filter, const btCollisionObject& query,
                  bool firstOnly)
      : world_(world), filter_(filter), query_(query), firstOnly_(firstOnly) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Stops further objects once something is found. One compound body can still add several
    // colliders, so found may hold more than one.
    if (firstOnly_ && !found.empty()) return false;
    return world_.MayAccept(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter_);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                           const btCollisionObjectWrapper* wrapper1, int, int index1) override {
    // Bullet may also give points of shapes that are still apart: a distance of 0.01 is dropped,
    // while 0 (touching) and -0.2 (overlapping) count.
    if (point.getDistance() > 0) return 0;
    bool queryFirst = wrapper0->getCollisionObject() == &query_;
    const btCollisionObjectWrapper* other = queryFirst ? wrapper1 : wrapper0;
    // A part of a compound carries its own node; where the shape has none, the object and index
    // lead to it.
    auto* node = static_cast<ColliderNode*>(other->getCollisionShape()->getUserPointer());
    if (!node) node = world_.ColliderOf(other->getCollisionObject(), queryFirst ? index1 : index0);
    if (!node || !world_.Accepts(*node, filter_)) return 0;
    if (std::find(found.begin(), found.end(), node) == found.end()) found.push_back(node);
    return 0;
  }
  std::vector<ColliderNode*> found;

 private:
  const PhysicsWorldImpl& world_;
  const QueryFilter& filter_;
  const btCollisionObject& query_;
  bool firstOnly_;
};

class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
 public:
  SweepCallback(const PhysicsWorldImpl& world, const QueryFilter& filter, btVector3 direction, bool skipStart)
      : world_(world), filter_(filter), direction_(direction), skipStart_(skipStart) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (filter_.terrainsBelowOnly && direction_.y() >= 1 - 1e-6f && object &&
        object->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
      return false;
    return world_.MayAccept(object, filter_);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override {
    int part = hit.m_localShapeInfo ? hit.m_localShapeInfo->m_triangleIndex : -1;
    ColliderNode* node = world_.ColliderOf(hit.m_hitCollisionObject, part);
    if (!node || !world_.Accepts(*node, filter_)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace
                           ? hit.m_hitNormalLocal
                           : hit.m_hitCollisionObject->getWorldTransform().getBasis() * hit.m_hitNormalLocal;
    // Leaving or sliding along a surface is no hit; nor is an overlap at the start when skipped.
    if (normal.dot(direction_) > -1e-4f) return m_closestHitFraction;
    // The fraction stays as it was, so a collider farther along can still be found.
    if (skipStart_ && hit.m_hitFraction <= 0) return m_closestHitFraction;
    result.hit = true;
    result.fraction = hit.m_hitFraction;
    // Despite its name this point is already in world space, so only the normal needs turning.
    result.point = ToVec3(hit.m_hitPointLocal);
    result.normal = ToVec3(normal.normalized());
    result.node = node;
    // Bullet offers only hits no farther than this, so the last one accepted is the nearest.
    m_closestHitFraction = hit.m_hitFraction;
    return hit.m_hitFraction;
  }
  SweepResult result;

 private:
  const PhysicsWorldImpl& world_;
  const QueryFilter& filter_;
  btVector3 direction_;
  bool skipStart_;
};

}  // namespace

QueryFilter PhysicsWorldImpl::MakeFilter(uint32_t layerMask, QueryTriggerInteraction triggers) const {
  QueryFilter filter;
  filter.layerMask = layerMask;
  filter.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                       (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
  return filter;
}

// A collider's own object needs no index, while a body's needs the child number; an index out of
// range, such as -1, gives nullptr.
ColliderNode* PhysicsWorldImpl::ColliderOf(const btCollisionObject* object, int partIndex) const {
  if (!object) return nullptr;
  if (object->getUserIndex() == kColliderRole) return static_cast<ColliderNode*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyRole) return nullptr;
  const btCompoundShape& compound = *static_cast<const BodyNode*>(object->getUserPointer())->compound;
  if (partIndex < 0 || partIndex >= compound.getNumChildShapes()) return nullptr;
  return static_cast<ColliderNode*>(compound.getChildShape(partIndex)->getUserPointer());
}

bool PhysicsWorldImpl::Accepts(const ColliderNode& node, const QueryFilter& filter) const {
  const Collider& collider = *node.collider;
  const GameObject& object = collider.GetGameObject();
  // Bit n stands for layer n: for an object on layer 3, mask 8 passes (8 >> 3 = 1) and mask 4 does
  // not.
  if (!((filter.layerMask >> object.Layer()) & 1u)) return false;
  if (collider.IsTrigger() && !filter.hitTriggers) return false;
  if (filter.skipHierarchy && object.GetTransform().IsChildOf(filter.skipHierarchy->GetTransform())) return false;
  return true;
}

// A yes for a body is only provisional: whoever uses this must call Accepts on the collider it
// finds.
bool PhysicsWorldImpl::MayAccept(const btCollisionObject* object, const QueryFilter& filter) const {
  if (!object) return false;
  if (object->getUserIndex() == kBodyRole) return true;  // its parts are judged one by one
  if (object->getUserIndex() != kColliderRole) return false;
  return Accepts(*static_cast<const ColliderNode*>(object->getUserPointer()), filter);
}

// Turns an endless distance into a finite ray, as fractions of infinity are useless. The farthest
// corner of the broadphase bounds limits how far the ray needs to go. Bounds (0,0,0) to (3,4,0)
// seen from the origin give 5, so infinity becomes 6 and a maximum of 2 stays 2.
float PhysicsWorldImpl::ReachInWorld(Vec3 origin, float maxDistance) const {
  btVector3 low, high;
  broadphase_.getBroadphaseAabb(low, high);
  float farthest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 point{corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(), corner & 4 ? high.z() : low.z()};
    farthest = std::max(farthest, Distance(point, origin));
  }
  return std::min(maxDistance, farthest + 1);
}

void PhysicsWorldImpl::FillHit(RaycastHit& hit, ColliderNode& node, Vec3 point, Vec3 normal, float distance,
                               int triangle) const {
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  hit.triangleIndex = triangle;
  hit.collider = node.collider;
  hit.rigidbody = node.body ? node.body->rigidbody : nullptr;
}

// Needs a unit direction: the ray's end and the distance both come from length, so a fraction of
// 0.2 on a length of 50 is 10 units. On a miss hit is left untouched.
bool PhysicsWorldImpl::RayClosest(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter,
                                  RaycastHit& hit) {
  float length = ReachInWorld(origin, maxDistance);
  if (length <= 0) return false;
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + direction * length);
  ClosestRay callback(*this, filter, from, to);
  world_.rayTest(from, to, callback);
  if (!callback.best.node) return false;
  float distance = callback.best.fraction * length;
  FillHit(hit, *callback.best.node, origin + direction * distance, ToVec3(callback.best.normal.normalized()), distance,
          callback.best.triangle);
  return true;
}

std::vector<RaycastHit> PhysicsWorldImpl::RayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 const QueryFilter& filter) {
  std::vector<RaycastHit> hits;
  float length = ReachInWorld(origin, maxDistance);
  if (length <= 0) return hits;
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + direction * length);
  AllRay callback(*this, filter, from, to);
  world_.rayTest(from, to, callback);
  hits.reserve(callback.hits.size());
  for (const RayHitRecord& record : callback.hits) {
    float distance = record.fraction * length;
    RaycastHit& hit = hits.emplace_back();
    FillHit(hit, *record.node, origin + direction * distance, ToVec3(record.normal.normalized()), distance,
            record.triangle);
  }
  return hits;
}

std::vector<ColliderNode*> PhysicsWorldImpl::Overlap(btConvexShape& shape, const btTransform& pose,
                                                     const QueryFilter& filter, bool firstOnly) {
  btCollisionObject query;
  query.setCollisionShape(&shape);
  query.setWorldTransform(pose);
  OverlapCallback callback(*this, filter, query, firstOnly);
  world_.contactTest(&query, callback);
  return std::move(callback.found);
}

SweepResult PhysicsWorldImpl::Sweep(const btConvexShape& shape, Quat rotation, Vec3 from, Vec3 to,
                                    const QueryFilter& filter, bool skipStartOverlaps) {
  Vec3 motion = to - from;
  float length = Magnitude(motion);
  // With no motion there is no direction to normalise, so the result is empty even if the shape
  // overlaps something.
  if (length <= 0) return {};
  SweepCallback callback(*this, filter, ToBt(motion / length), skipStartOverlaps);
  world_.convexSweepTest(&shape, ToBt(from, rotation), ToBt(to, rotation), callback);
  return callback.result;
}

}  // namespace morkel
