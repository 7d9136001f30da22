// door_test.cpp: a door used from a client opens on every machine, holds within its cooldown, closes on
// the next use, takes no wrong key, and a late joiner finds it as it is.
#include "game/world/door_frame.h"
#include "game/world/door_opener.h"
#include "tests/game/world/world_session.h"

#include <cmath>

namespace morkel::test {
namespace {

using DoorTest = WorldSession;

TEST_F(DoorTest, AUseOpensTheDoorEverywhereAndTheNextWithinTheCooldownDoesNothing) {
  uint32_t id = Spawn("world/Door", Vec3(0, 1, 2));
  DoorFrame* onHost = CopyOf<DoorFrame>(*host, id);
  DoorFrame* onClient = CopyOf<DoorFrame>(*client, id);
  ASSERT_NE(onHost, nullptr);
  ASSERT_NE(onClient, nullptr);

  Use(*client, *own);
  EXPECT_TRUE(onHost->IsOpen);
  EXPECT_TRUE(onClient->IsOpen);
  Use(*client, *own);  // 0.12 seconds later
  EXPECT_TRUE(onHost->IsOpen) << "within the cooldown";
  StepSeconds(1);
  for (DoorFrame* door : {onHost, onClient}) {
    EXPECT_FLOAT_EQ(door->SwingAngle(), door->OpenAngle);
    Vec3 across = door->GetTransform().Find("Leaf")->Forward();
    EXPECT_NEAR(std::fabs(across.x), 1, 1e-4) << "the leaf turned a quarter about its up axis";
  }

  On(*host, [&] { onHost->AccessDoor("back"); });
  Step(3);
  EXPECT_TRUE(onClient->IsOpen) << "a wrong key";

  Runtime& late = JoinLate("late");
  DoorFrame* onLate = CopyOf<DoorFrame>(late, id);
  ASSERT_NE(onLate, nullptr);
  EXPECT_TRUE(onLate->IsOpen);
  EXPECT_FLOAT_EQ(onLate->SwingAngle(), onLate->OpenAngle) << "shown open at once";

  Use(*host, *hostPlayer);
  EXPECT_FALSE(onHost->IsOpen);
  EXPECT_FALSE(onClient->IsOpen);
  EXPECT_FALSE(onLate->IsOpen);
  StepSeconds(1);
  EXPECT_FLOAT_EQ(onClient->SwingAngle(), 0);
}

// The handle remembers its user on the server until the user walks out of DistanceLimit (2), and a look
// shows its text only until the next physics step.
TEST_F(DoorTest, TheHandleForgetsAUserWhoWalksAwayAndALookLastsOneStep) {
  uint32_t id = Spawn("world/Door", Vec3(0, 1, 2));
  DoorOpener* handle = CopyOf<DoorOpener>(*host, id);
  DoorOpener* seen = CopyOf<DoorOpener>(*client, id);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(seen, nullptr);
  On(*host, [&] { hostPlayer->GetTransform().SetPosition(Vec3(0, 1, 0.5f)); });
  Use(*host, *hostPlayer);
  EXPECT_EQ(handle->characterTemp.Get(), hostPlayer);
  On(*host, [&] { hostPlayer->GetTransform().SetPosition(Vec3(0, 1, 0.1f)); });
  Step();
  EXPECT_EQ(handle->characterTemp.Get(), hostPlayer) << "1.9 units away";
  On(*host, [&] { hostPlayer->GetTransform().SetPosition(Vec3(0, 1, -0.1f)); });
  Step();
  EXPECT_EQ(handle->characterTemp.Get(), nullptr);

  On(*client, [&] { own->Checking(Vec3(0, 1, 0), Vector3::forward); });
  EXPECT_TRUE(seen->ShowInfo);
  EXPECT_FALSE(handle->ShowInfo) << "a look is its own machine's";
  Step(2);
  EXPECT_FALSE(seen->ShowInfo);
}

}  // namespace
}  // namespace morkel::test
