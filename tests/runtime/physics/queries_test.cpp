// queries_test.cpp: rays, all-hits rays, sphere overlaps and sweeps against analytic answers, their
// filters, bad input, and poses written earlier in the same frame.
#include "tests/runtime/physics/physics_fixture.h"

#include "runtime/render/terrain.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace morkel::test {
namespace {

// Drives the physics queries through small scenes whose answers can be worked out by hand, then
// compares hits, names, distances and log lines with those numbers. Tests build objects through
// the shared PhysicsTest fixture and, in general, query straight away with no step in between, so
// they also rely on queries picking up newly made or changed colliders. RayCase feeds one
// table-driven loop over the collider shapes, and RayFilters lays out a row of boxes that two
// tests share. The last tests cover terrain, first with heights given to the collider itself and
// then with heights and trees taken from a Terrain component on the same object.
struct RayCase {
  const char* name;
  std::function<void(PhysicsTest&)> build;
  Vec3 origin;
  Vec3 direction;
  Vec3 point;
  Vec3 normal;
  float distance;
};

TEST_F(PhysicsTest, EachShapeGivesTheExactPointNormalAndDistance) {
  // Half the diagonal of the 2 x 2 box seen from above. Turned 45 degrees, its front edge stands
  // at z = 5 - 1.414 = 3.586, and a ray at x = -0.3 meets the left slanted face 0.3 further on, at
  // z = 3.886.
  const float root2 = std::sqrt(2.0f);
  const RayCase cases[] = {
      {"box face",
       [](PhysicsTest& t) {
         t.Box("Box", {0, 0, 5}, {2, 2, 2});
       },
       {0.3f, 0.2f, 0},
       {0, 0, 1},
       {0.3f, 0.2f, 4},
       {0, 0, -1},
       4},
      {"box turned 45 degrees",
       [](PhysicsTest& t) {
         t.Box("Box", {0, 0, 5}, {2, 2, 2}, Euler(0, 45, 0));
       },
       {-0.3f, 0, 0},
       {0, 0, 1},
       {-0.3f, 0, 5 + 0.3f - root2},
       {-1 / root2, 0, -1 / root2},
       5 + 0.3f - root2},
      {"sphere off centre",
       [](PhysicsTest& t) {
         // The ray passes 0.5 beside the centre of a unit sphere, so it meets the surface sqrt(1 -
         // 0.25) = 0.866 before the centre plane, at z = 4.134. With radius 1 the normal is simply
         // the hit point minus the centre.
         t.Sphere("Ball", {0, 0, 5}, 1);
       },
       {0.5f, 0, 0},
       {0, 0, 1},
       {0.5f, 0, 5 - std::sqrt(0.75f)},
       {0.5f, 0, -std::sqrt(0.75f)},
       5 - std::sqrt(0.75f)},
      {"sphere scaled by its object",
       [](PhysicsTest& t) {
         auto& ball = t.Sphere("Ball", {0, 5, 0}, 0.5f);
         // The radius must grow with the object's scale: 0.5 x 2 = 1, so the ray going up from the
         // origin stops at y = 5 - 1 = 4.
         ball.GetTransform().SetLocalScale({2, 2, 2});
       },
       {0, 0, 0},
       {0, 1, 0},
       {0, 4, 0},
       {0, -1, 0},
       4},
      {"capsule cap",
       [](PhysicsTest& t) {
         auto& capsule = t.Object("Capsule", {0, 0, 5}).AddComponent<CapsuleCollider>();
         capsule.SetRadius(0.5f);
         // The height includes both caps: 3 / 2 - 0.5 puts the upper cap's centre at y = 1. The
         // ray at (0.2, 1.2) is off it by 0.2 in x and y, which leaves sqrt(0.25 - 0.08) =
         // sqrt(0.17) in depth.
         capsule.SetHeight(3);
       },
       {0.2f, 1.2f, 0},
       {0, 0, 1},
       {0.2f, 1.2f, 5 - std::sqrt(0.17f)},
       Vec3(0.2f, 0.2f, -std::sqrt(0.17f)) / 0.5f,
       5 - std::sqrt(0.17f)},
      {"capsule along X, side",
       [](PhysicsTest& t) {
         auto& capsule = t.Object("Capsule", {0, 0, 5}).AddComponent<CapsuleCollider>();
         // Direction 0 lays the capsule along x. The straight part then reaches 4 / 2 - 0.5 = 1.5
         // to each side, so x = 1.2 meets the cylinder and not a cap, and at y = 0.3 the depth is
         // sqrt(0.25 - 0.09) = 0.4.
         capsule.SetDirection(0);
         capsule.SetRadius(0.5f);
         capsule.SetHeight(4);
       },
       {1.2f, 0.3f, 0},
       {0, 0, 1},
       {1.2f, 0.3f, 5 - 0.4f},
       {0, 0.6f, -0.8f},
       4.6f},
      {"capsule with a centre offset",
       [](PhysicsTest& t) {
         auto& capsule = t.Object("Capsule", {0, 0, 5}).AddComponent<CapsuleCollider>();
         // Radius and height stay at their defaults here. The offset moves the centre to z = 6,
         // and the expected 5.5 holds only for a default radius of 0.5.
         capsule.SetCenter({0, 0, 1});
       },
       {0, 0, 0},
       {0, 0, 1},
       {0, 0, 5.5f},
       {0, 0, -1},
       5.5f},
      {"mesh quad, either face",
       [](PhysicsTest& t) {
         auto& mesh = t.Object("Quad", {0, 0, 5}).AddComponent<MeshCollider>();
         // Two triangles share the diagonal from corner 0 to corner 2. The ray comes from z = 10
         // going down z, so the expected normal points back at it, along +z.
         mesh.SetMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 1, 2, 0, 2, 3});
       },
       {0.2f, 0.1f, 10},
       {0, 0, -1},
       {0.2f, 0.1f, 5},
       {0, 0, 1},
       5},
      {"character controller",
       [](PhysicsTest& t) {
         t.Object("Player", {0, 1, 5}).AddComponent<CharacterController>();
       },
       {0, 1, 0},
       {0, 0, 1},
       {0, 1, 4.5f},
       {0, 0, -1},
       4.5f},
  };
  // The cases run one after another in the same world, and nearly all shapes stand around z = 5,
  // so one left behind could take the next case's ray.
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.build(*this);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit, 100));
    ExpectNear(hit.point, c.point, 1e-4f, "point");
    ExpectNear(hit.normal, c.normal, 1e-4f, "normal");
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    // A hit without a collider has to end the test here, because the lines below dereference it.
    ASSERT_TRUE(hit.collider);
    EXPECT_EQ(hit.GetTransform(), &hit.collider->GetTransform());
    // Take the shape away for the next case.
    runtime_.Destroy(&hit.collider->GetGameObject());
    // The step comes between the removal and the next build, so the next case starts in a world
    // that has already moved on without the old shape.
    Steps(1);
  }
}

// The ray begins at the ball's centre. Neither a hit at distance 0 nor one on the ball's far side
// at 1 is accepted; the first hit is the box behind it, at 10 - 0.5 = 9.5.
TEST_F(PhysicsTest, RaysStartingInsideAShapeDoNotHitIt) {
  Sphere("Ball", {0, 0, 0}, 1);
  Box("Far", {0, 0, 10}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->Name(), "Far");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
}

// Near box (layer 8) at 2.5, far box (layer 0) at 5.5, a trigger at 1.5, an "Ignore Raycast" box at 0.5.
class RayFilters : public PhysicsTest {
 protected:
  // The boxes are lined up so that each one a filter drops uncovers the next, and the name of the
  // box hit tells which filters were applied. Without filters the order along the ray is Skipped,
  // Trigger, Near, Far.
  void SetUp() override {
    Box("Near", {0, 0, 3}, {1, 1, 1}).GetGameObject().SetLayer(8);
    Box("Far", {0, 0, 6}, {1, 1, 1});
    Box("Trigger", {0, 0, 2}, {1, 1, 1}).SetIsTrigger(true);
    Box("Skipped", {0, 0, 1}, {1, 1, 1}).GetGameObject().SetLayer(kIgnoreRaycastLayer);
  }
};

TEST_F(RayFilters, MasksTriggersAndDistanceChooseTheHit) {
  // One row of filter settings. UseGlobal defers to the world's trigger setting, while Collide and
  // Ignore override it whichever way it is set.
  struct Case {
    const char* name;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    bool globalTriggers;
    float maxDistance;
    const char* expected;  // nullptr: no hit
  };
  // The two lengths bracket the near box's face at 2.5: a ray of 2.4 ends before it and one of 2.6
  // reaches it. The mask of 0 finds nothing even with triggers asked for, so the trigger mode
  // never widens the mask.
  const Case cases[] = {
      {"default mask skips the trigger and Ignore Raycast", kDefaultQueryMask, QueryTriggerInteraction::UseGlobal,
       false, 100, "Near"},
      {"layer 0 only", 1u << 0, QueryTriggerInteraction::UseGlobal, false, 100, "Far"},
      {"every layer", kAllLayers, QueryTriggerInteraction::UseGlobal, false, 100, "Skipped"},
      {"triggers asked for", kDefaultQueryMask, QueryTriggerInteraction::Collide, false, 100, "Trigger"},
      {"triggers on globally", kDefaultQueryMask, QueryTriggerInteraction::UseGlobal, true, 100, "Trigger"},
      {"triggers ignored despite the global setting", kDefaultQueryMask, QueryTriggerInteraction::Ignore, true, 100,
       "Near"},
      {"no layer", 0, QueryTriggerInteraction::Collide, false, 100, nullptr},
      {"too short", kDefaultQueryMask, QueryTriggerInteraction::UseGlobal, false, 2.4f, nullptr},
      {"just long enough", kDefaultQueryMask, QueryTriggerInteraction::UseGlobal, false, 2.6f, "Near"},
      {"infinite", 1u << 0, QueryTriggerInteraction::UseGlobal, false, kInfinity, "Far"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every row, so that a row that turns triggers on cannot leak into the one after it.
    World().SetQueriesHitTriggers(c.globalTriggers);
    RaycastHit hit;
    bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, c.maxDistance, c.mask, c.triggers);
    // Must stop the test on a mismatch: when a hit was expected but none came, or the reverse, the
    // name check below has nothing sound to read.
    ASSERT_EQ(found, c.expected != nullptr);
    // The overload that fills no hit must apply the same filters and give the same yes or no.
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers), found);
    if (found) {
      EXPECT_EQ(hit.collider->Name(), c.expected);
    }
  }
}

// Every row points at boxes that a valid ray would hit or has no usable direction, origin or
// length. An infinite distance is left out on purpose of the table, since the filter test uses it
// as a valid range.
TEST_F(RayFilters, BadInputIsRefusedWithOneLineAndFindsNothing) {
  struct Case {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 100}, {"NaN direction", {0, 0, 0}, {nan, 0, 1}, 100},
      {"NaN origin", {nan, 0, 0}, {0, 0, 1}, 100},   {"infinite origin", {kInfinity, 0, 0}, {0, 0, 1}, 100},
      {"NaN distance", {0, 0, 0}, {0, 0, 1}, nan},   {"negative distance", {0, 0, 0}, {0, 0, 1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied per row, so the count below belongs to this row's Raycast alone. It is read before
    // RaycastAll and SphereCast run, which keeps whatever they log out of it.
    runtime_.GetLog().ClearCapture();
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, hit, c.maxDistance));
    EXPECT_EQ(runtime_.GetLog().Count("Physics.Raycast: refused"), 1u);
    EXPECT_TRUE(Physics::RaycastAll(c.origin, c.direction, c.maxDistance).empty());
    EXPECT_FALSE(Physics::SphereCast(c.origin, 0.5f, c.direction, hit, c.maxDistance));
  }
  // Both bad radii are counted together: one refused line for NaN and one for -1 make 2.
  runtime_.GetLog().ClearCapture();
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, nan).empty());
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
  EXPECT_EQ(runtime_.GetLog().Count("Physics.OverlapSphere: refused"), 2u);
  Steps(2);  // the world keeps stepping
  // Bad values must leave nothing behind in the world, so an ordinary ray still finds a box after
  // the steps.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

// Expected distances are to the near faces: 2 - 0.1 = 1.9 for the first wall, 6 - 0.1 = 5.9 for
// the third and 8 - 1 = 7 for the mesh cube. Beside spans x from 4.5 to 5.5 and is never crossed.
TEST_F(PhysicsTest, RaycastAllReportsEveryColliderCrossedOnceWithItsNearestCrossing) {
  Box("Wall1", {0, 0, 2}, {4, 4, 0.2f});
  Box("Wall2", {0, 0, 4}, {4, 4, 0.2f});
  Box("Wall3", {0, 0, 6}, {4, 4, 0.2f});
  Box("Beside", {5, 0, 4}, {1, 1, 1});
  Box("Trigger", {0, 0, 3}, {1, 1, 1}).SetIsTrigger(true);
  // A closed mesh cube: the ray crosses two of its faces and it is reported once, at the first.
  auto& cube = Object("MeshCube", {0, 0, 8}).AddComponent<MeshCollider>();
  // The first two quads are the near and far faces, at z = 7 and z = 9. The ray runs exactly
  // through the diagonal that each quad's two triangles share, so even a single face offers two
  // triangles for the same crossing.
  cube.SetMesh(
      {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
      {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2});

  std::vector<RaycastHit> hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 20);
  // Sorted here because the test relies on no particular order in what RaycastAll returns.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  std::vector<std::string> names;
  for (const RaycastHit& hit : hits) names.push_back(hit.collider->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Wall1", "Wall2", "Wall3", "MeshCube"}));
  // Guards the indexing below; the name comparison above reports a difference but lets the test go
  // on.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_NEAR(hits[0].distance, 1.9f, 1e-4f);
  EXPECT_NEAR(hits[2].distance, 5.9f, 1e-4f);
  EXPECT_NEAR(hits[3].distance, 7, 1e-4f);
  ExpectNear(hits[3].normal, {0, 0, -1}, 1e-4f);

  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 20, kDefaultQueryMask, QueryTriggerInteraction::Collide).size(),
            5u);
  // Within 3 units lie the first wall at 1.9 and the trigger at 2.5, which is left out by default;
  // the second wall starts at 3.9.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 3).size(), 1u);
}

TEST_F(PhysicsTest, SphereOverlapIsExactNotByBounds) {
  // The box's corner is at (1, 1, 1); both spheres reach into its bounds.
  Box("Box", {0, 0, 0}, {2, 2, 2});
  // Along each axis the sphere reaches 1.4 - 0.5 = 0.9, inside the box's bounds, yet the corner is
  // 0.4 x sqrt(3) = 0.69 away. A test by bounds alone would wrongly report it.
  EXPECT_TRUE(Physics::OverlapSphere({1.4f, 1.4f, 1.4f}, 0.5f).empty());  // 0.69 from the corner
  EXPECT_FALSE(Physics::CheckSphere({1.4f, 1.4f, 1.4f}, 0.5f));
  std::vector<Collider*> inside = Physics::OverlapSphere({1.2f, 1.2f, 1.2f}, 0.5f);  // 0.35 from the corner
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0]->Name(), "Box");
  EXPECT_TRUE(Physics::CheckSphere({1.2f, 1.2f, 1.2f}, 0.5f));
  EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 0.5f).size(), 1u);  // touching counts
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0).size(), 1u);        // a point inside

  auto& capsule = Object("Capsule", {5, 0, 0}).AddComponent<CapsuleCollider>();
  capsule.SetHeight(4);
  // The axis is 0.9 away and the radii sum to 0.5 + 0.45 = 0.95, so they overlap. In the next
  // check the upper cap's centre is at (5, 1.5), 0.72 away, against a sum of 0.65, although the
  // bounds still meet.
  EXPECT_EQ(Physics::OverlapSphere({5.9f, 1.4f, 0}, 0.45f).size(), 1u);  // beside the cylinder
  EXPECT_TRUE(Physics::OverlapSphere({5.6f, 1.9f, 0}, 0.15f).empty());   // off the rounded cap
}

TEST_F(PhysicsTest, SphereOverlapFiltersAndReportsEachCollider) {
  // Two colliders on one body must come back as two entries, not merged by object or by body, and
  // both must name the same Rigidbody.
  GameObject& crate = Object("Crate", {0, 0, 0});
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<SphereCollider>().SetCenter({0, 1, 0});
  crate.AddComponent<Rigidbody>().SetUseGravity(false);
  Box("Zone", {0, 0, 0}, {3, 3, 3}).SetIsTrigger(true);
  Box("Hidden", {0.5f, 0, 0}, {1, 1, 1}).GetGameObject().SetLayer(kIgnoreRaycastLayer);

  std::vector<Collider*> found = Physics::OverlapSphere({0, 0.5f, 0}, 1);
  ASSERT_EQ(found.size(), 2u);  // the crate twice, once per collider
  EXPECT_NE(found[0], found[1]);
  for (Collider* collider : found) {
    EXPECT_EQ(collider->Name(), "Crate");
    EXPECT_EQ(collider->AttachedRigidbody(), crate.GetComponent<Rigidbody>());
  }
  // Each wider query adds exactly one collider to the crate's two: asking for triggers adds Zone,
  // and all layers adds Hidden while Zone stays out.
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 1, kDefaultQueryMask, QueryTriggerInteraction::Collide).size(), 3u);
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 1, kAllLayers).size(), 3u);
}

TEST_F(PhysicsTest, QueriesSeePosesWrittenEarlierInTheFrame) {
  BoxCollider& box = Box("Box", {0, 0, 5}, {1, 1, 1});
  GameObject& parent = Object("Parent", {0, 10, 0});
  // The position is in world space even with a parent: the child starts at y = 10 and follows the
  // parent's move to y = 20, where the ray below looks for it.
  GameObject& child = Object("Child", {0, 10, 5}, Identity(), &parent);
  child.AddComponent<SphereCollider>();
  // Puts the colliders through one step at their old poses first. Everything after it is changed
  // and queried without another step, so a query using the stepped poses would fail.
  Steps(1);

  box.GetTransform().SetPosition({0, 0, 8});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);

  parent.GetTransform().SetPosition({0, 20, 0});  // the child's collider follows its parent
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 1}, 100));
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->Name(), "Child");

  // The box is centred at z = 8, so its near face moves from 7.5 to 8 - 1.5 = 6.5.
  box.SetSize({1, 1, 3});  // a size change is seen at once too
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
  box.SetEnabled(false);
  ASSERT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100));
}

TEST_F(PhysicsTest, BoundsFollowTheShapeInTheWorld) {
  // The quarter turn about y swaps the extents in x and z: half sizes (1, 2, 3) become (3, 2, 1),
  // which around (1, 2, 3) gives (-2, 0, 2) to (4, 4, 4).
  BoxCollider& box = Box("Box", {1, 2, 3}, {2, 4, 6}, Euler(0, 90, 0));
  Bounds bounds = box.GetBounds();
  ExpectNear(bounds.min, {-2, 0, 2}, 1e-4f);  // turned: the box's length lies along x
  ExpectNear(bounds.max, {4, 4, 4}, 1e-4f);
  box.GetTransform().SetPosition({0, 0, 0});
  ExpectNear(box.GetBounds().Center(), {0, 0, 0}, 1e-4f);
  // A disabled collider reports bounds of zero size instead of its last ones.
  box.SetEnabled(false);
  EXPECT_EQ(box.GetBounds().Extents(), Vec3(0));
}

TEST_F(PhysicsTest, SphereCastFindsTheFirstColliderOnTheWay) {
  // The sphere starts inside this box, and a sweep passes over what it overlaps at the start.
  Box("Overlapped", {0, 0, 0}, {1, 1, 1});
  Box("Wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.collider->Name(), "Wall");
  // The distance is how far the centre travels, 9.5 - 0.5 = 9, while the point lies on the wall's
  // face at 9.5. That is why the last sweep, 8.9 long, misses.
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
  ExpectNear(hit.point, {0, 0, 9.5f}, 1e-3f);
  ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
  ASSERT_TRUE(Physics::CapsuleCast({-1, 0, 0}, {1, 0, 0}, 0.5f, {0, 0, 1}, hit, 100));
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 8.9f));
}

TEST_F(PhysicsTest, TerrainRaysMeetTheSampledHeightAndTreesFollowTheirSet) {
  GameObject& ground = Object("Terrain", {-10, -2, -10});
  auto& terrain = ground.AddComponent<TerrainCollider>();
  const int resolution = 9;
  std::vector<float> heights;
  // Rows run along z with x varying fastest. The samples stay between 0.1 and 0.9, so with a
  // height of 6 and a base of -2 the ground never rises above 3.4.
  for (int z = 0; z < resolution; ++z)
    for (int x = 0; x < resolution; ++x)
      heights.push_back(0.5f + 0.4f * std::sin(0.9f * x) * std::cos(0.7f * z + x * 0.3f));
  ASSERT_TRUE(terrain.SetHeights(resolution, {20, 6, 20}, heights));

  Random& random = runtime_.GetRandom();
  for (int i = 0; i < 40; ++i) {
    // Points inside cells, off the diagonal where the two triangles of a cell meet.
    float fx = random.Range(0.02f, 0.98f);
    float fz = random.Range(0.02f, 0.98f);
    if (std::abs(fx - fz) < 0.02f) continue;
    // Nine samples make eight cells of 20 / 8 = 2.5 along each side; a random cell plus a fraction
    // inside it gives the world position.
    float x = -10 + (static_cast<float>(random.Range(0, resolution - 1)) + fx) * 2.5f;
    float z = -10 + (static_cast<float>(random.Range(0, resolution - 1)) + fz) * 2.5f;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({x, 50, z}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, terrain.SampleHeight(x, z), 1e-3f) << x << ", " << z;
    ExpectNear(hit.normal, terrain.SurfaceNormal(x, z), 1e-3f);
    EXPECT_GE(hit.triangleIndex, 0);
    EXPECT_EQ(hit.collider.Get(), &terrain);
  }
  // SampleHeight answers in world space: the first sample is 0.5, so the corner lies at -2 + 0.5 x
  // 6 = 1.
  EXPECT_NEAR(terrain.SampleHeight(-10, -10), -2 + heights[0] * 6, 1e-5f);
  EXPECT_NEAR(terrain.SampleHeight(-100, 100), terrain.SampleHeight(-10, 10), 1e-5f);  // clamped to the edges

  // Tree positions are fractions of the terrain's size, so 0.5 is x = 0 and the base is at y =
  // 3.4. The ray at y = 4 clears the highest ground and can only meet the trunk, at x = -0.3.
  terrain.SetTrees({{{0.5f, 0.9f, 0.5f}, 0.3f, 4}});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, 4, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider.Get(), &terrain);
  EXPECT_NEAR(hit.point.x, -0.3f, 1e-3f);
  EXPECT_EQ(terrain.TreeWorldPosition(terrain.Trees()[0]), Vec3(0, -2 + 0.9f * 6, 0));
  terrain.SetTrees({{{0.75f, 0.9f, 0.5f}, 0.3f, 4}});  // replaced as a whole
  ASSERT_TRUE(Physics::Raycast({-5, 4, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, 4.7f, 1e-3f);
  // A 3 x 3 field takes 9 samples and this list holds 81, so it is refused with a log line.
  EXPECT_FALSE(terrain.SetHeights(3, {20, 6, 20}, heights));
  EXPECT_TRUE(runtime_.GetLog().Contains("refused a bad heightfield"));
}

TEST_F(PhysicsTest, ATerrainColliderFollowsTheTerrainOnItsObject) {
  GameObject& ground = Object("Terrain", {-10, 0, -10});
  Terrain& terrain = ground.AddComponent<Terrain>();
  terrain.SetSize({20, 4, 20});
  // Only the middle sample is raised, which puts a peak of 0.5 x 4 = 2 under the ray; raising it
  // to 1 later gives 4.
  ASSERT_TRUE(terrain.SetHeights(3, {0, 0, 0, 0, 0.5f, 0, 0, 0, 0}));
  terrain.SetTreeInstances({});
  auto& collider = ground.AddComponent<TerrainCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 2, 1e-4f);
  EXPECT_NEAR(collider.SampleHeight(0, 0), terrain.SurfaceY({0, 0, 0}), 1e-5f);

  ASSERT_TRUE(terrain.SetHeights(3, {0, 0, 0, 0, 1, 0, 0, 0, 0}));  // seen by the next query
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 4, 1e-4f);

  // At 0.75 of the width the trunk stands at x = 5, and its radius is the prototype's times the
  // instance's width scale.
  TreeInstance tree;
  tree.position = {0.75f, 0, 0.5f};
  tree.widthScale = 2;
  terrain.SetTreeInstances({tree});
  ASSERT_EQ(collider.Trees().size(), 1u);
  float radius = terrain.TreePrototypes()[0].trunkRadius * 2;
  EXPECT_NEAR(collider.Trees()[0].radius, radius, 1e-6f);
  // The ray starts under the peak and travels below the surface, which along z = 0 falls from 4 at
  // the centre to 0 at x = 10 and comes down to 0.5 only at x = 8.75. The trunk at x = 5 is
  // therefore met first.
  ASSERT_TRUE(Physics::Raycast({0, 0.5f, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, 5 - radius, 1e-3f);
  EXPECT_EQ(hit.collider.Get(), &collider);
}

}  // namespace
}  // namespace morkel::test
