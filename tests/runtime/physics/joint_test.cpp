// joint_test.cpp: a limited ball joint holds a limb to its body at the anchor, keeps its swing within
// the limit, and lets go when one body leaves.
#include "tests/runtime/physics/physics_fixture.h"

namespace morkel::test {
namespace {

class JointTest : public PhysicsTest {
 protected:
  // A kinematic shoulder at (0, 5, 0) and an arm hanging below it from a joint at the shoulder.
  JointTest() {
    BoxCollider& shoulder = Box("Shoulder", {0, 5, 0}, {0.4f, 0.2f, 0.4f});
    shoulderBody = &shoulder.GetGameObject().AddComponent<Rigidbody>();
    shoulderBody->SetIsKinematic(true);
    BoxCollider& arm = Box("Arm", {0, 4.5f, 0}, {0.15f, 0.8f, 0.15f});
    armBody = &arm.GetGameObject().AddComponent<Rigidbody>();
    joint = &arm.GetGameObject().AddComponent<CharacterJoint>();
    joint->connectedBody = shoulderBody;
    joint->anchor = {0, 0.45f, 0};
    joint->swingLimit = 30;
  }
  Vec3 ArmTop() { return armBody->GetTransform().TransformPoint({0, 0.45f, 0}); }

  Rigidbody* shoulderBody = nullptr;
  Rigidbody* armBody = nullptr;
  CharacterJoint* joint = nullptr;
};

TEST_F(JointTest, AJointHoldsTheLimbAtItsAnchorAndItsSwingWithinTheLimit) {
  Steps(2);
  EXPECT_TRUE(joint->Holding());
  armBody->SetVelocity({6, 0, 0});  // a hard push sideways
  float widest = 0;
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    widest = std::max(widest, Angle(armBody->GetTransform().Rotation(), Identity()));
    ASSERT_LT(Distance(ArmTop(), {0, 4.95f, 0}), 0.05f) << "the arm stays on its shoulder, step " << i;
  }
  EXPECT_GT(widest, 10.0f) << "the push swung it";
  EXPECT_LT(widest, 36.0f) << "within the limit and a little give";
}

TEST_F(JointTest, ALimbLetGoFallsAndIsHeldAgainWhereItIsWhenItsBodyReturns) {
  Steps(2);
  shoulderBody->SetEnabled(false);
  EXPECT_FALSE(joint->Holding());
  Steps(25);
  EXPECT_LT(armBody->GetTransform().Position().y, 3.5f) << "nothing holds it: it falls";
  shoulderBody->SetEnabled(true);
  armBody->SetUseGravity(false);
  armBody->SetVelocity({0, 0, 0});
  Steps(2);
  EXPECT_TRUE(joint->Holding());
  float y = armBody->GetTransform().Position().y;
  Steps(50);
  EXPECT_NEAR(armBody->GetTransform().Position().y, y, 0.05f) << "held in the pose it took hold in";
}

}  // namespace
}  // namespace morkel::test
