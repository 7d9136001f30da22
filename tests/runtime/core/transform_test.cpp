// transform_test.cpp: poses in the hierarchy and re-parenting that keeps the world pose.
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Compares within a small tolerance, because rotations computed in floats rarely give round
// numbers.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The child's initialiser uses the parent, so the declaration order of the two matters.
class TransformTest : public ::testing::Test {
 protected:
  Runtime runtime{{.name = "x", .echoLog = false}};
  RuntimeScope scope{runtime};
  GameObject& parent = runtime.CreateGameObject("Parent");
  GameObject& child = runtime.CreateGameObject("Child", &parent);
};

TEST_F(TransformTest, ChildPosesComposeWithTheParents) {
  Transform& p = parent.GetTransform();
  Transform& c = child.GetTransform();
  p.SetPosition({10, 0, 0});
  p.SetRotation(Euler(0, 90, 0));
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({0, 0, 1});
  // The local point (0, 0, 1) is scaled to (0, 0, 2), turned by 90 degrees about y to (2, 0, 0)
  // and then moved by 10 along x. Another order of these three would give another point.
  ExpectNear(c.Position(), {12, 0, 0});
  ExpectNear(c.Forward(), {1, 0, 0});
  ExpectNear(p.TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  // A direction is only turned. Neither the scale of 2 nor the position enters, so the result
  // keeps length 1 where the point above moved by 2.
  ExpectNear(p.TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(p.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(MultiplyPoint3x4(c.LocalToWorldMatrix(), {0, 0, 0}), {12, 0, 0});
  ExpectNear(c.LossyScale(), {2, 2, 2});

  c.SetPosition({10, 5, 0});
  // The way back undoes the parent's pose in reverse. The world offset from the parent is (0, 5,
  // 0), the turn about y leaves it as it is, and the scale of 2 halves it.
  ExpectNear(c.LocalPosition(), {0, 2.5f, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  parent.GetTransform().SetPosition({0, 3, 0});
  child.GetTransform().SetLocalPosition({1, 0, 0});
  GameObject& other = runtime.CreateGameObject("Other");
  other.GetTransform().SetPosition({-5, 0, 0});
  other.GetTransform().SetRotation(Euler(0, 180, 0));

  child.GetTransform().SetParent(&other.GetTransform());
  EXPECT_EQ(child.Parent(), &other);
  EXPECT_TRUE(parent.Children().empty());
  // The child stood at (1, 3, 0) under its first parent and has to stay there. Seen from the new
  // parent at -5 and turned by 180 degrees, that is the local position (-6, 3, 0), so the local
  // pose must be recomputed.
  ExpectNear(child.GetTransform().Position(), {1, 3, 0});
  ExpectNear(child.GetTransform().Forward(), {0, 0, 1});

  // With false the local values are kept as they are instead, and the world pose may change.
  child.GetTransform().SetParent(nullptr, false);
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_EQ(&child.Root(), &child);
  EXPECT_EQ(runtime.FindGameObject("Child"), &child) << "back at the root of the scene";
}

TEST_F(TransformTest, ForwardCanBeSetAndStampsShowMovesUpTheHierarchy) {
  Transform& c = child.GetTransform();
  c.SetForward({1, 0, 0});
  ExpectNear(c.Forward(), {1, 0, 0});
  ExpectNear(c.Right(), {0, 0, -1});
  // Straight up is the special case: it is parallel to the usual up axis, so forward and up alone
  // no longer settle which way is right. Just the forward direction is checked.
  c.SetForward({0, 1, 0});
  ExpectNear(c.Forward(), {0, 1, 0});

  uint64_t before = c.WorldStamp();
  parent.GetTransform().SetPosition({0, 1, 0});
  // The child's own values did not change. Its stamp has to rise anyway, because its world pose
  // depends on every transform above it.
  EXPECT_GT(c.WorldStamp(), before);

  // Writing what is already there is no move: whatever follows the stamps need not look again.
  before = c.WorldStamp();
  parent.GetTransform().SetPosition({0, 1, 0});
  c.SetLocalRotation(c.LocalRotation());
  c.SetLocalScale(c.LocalScale());
  EXPECT_EQ(c.WorldStamp(), before);
}

TEST_F(TransformTest, ChildrenAreFoundByNameAndPathAndSiblingOrderCanChange) {
  GameObject& second = runtime.CreateGameObject("Second", &parent);
  runtime.CreateGameObject("Leaf", &child);
  EXPECT_EQ(parent.Child("Child/Leaf")->Name(), "Leaf");
  EXPECT_EQ(parent.GetTransform().Find("Nope"), nullptr);
  second.GetTransform().SetAsFirstSibling();
  EXPECT_EQ(parent.GetTransform().GetChild(0), &second.GetTransform());
  // Second was added after Child and has moved in front of it, which pushes Child from index 0 to
  // 1. Leaf sits below Child and does not count among these siblings.
  EXPECT_EQ(child.GetTransform().SiblingIndex(), 1u);
}

}  // namespace
}  // namespace morkel::test
