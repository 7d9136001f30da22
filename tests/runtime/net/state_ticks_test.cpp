// state_ticks_test.cpp: state leaves at send ticks, one datagram a connection each however many objects
// move; poses travel unreliably in updates of their own and still end right under loss, their resends
// gathered at settle ticks; the owner is not sent back the pose it moves itself; late and early poses
// are dropped quietly.
#include "tests/runtime/net/net_session.h"

namespace morkel::test {
namespace {

class StateTicksTest : public NetSession {
 protected:
  // `count` walkers spawned on the host (owned by `owner` when given).
  std::vector<TestWalker*> SpawnWalkers(Runtime& host, int count, NetworkConnection* owner = nullptr) {
    std::vector<TestWalker*> walkers;
    for (int i = 0; i < count; ++i)
      walkers.push_back(SpawnOn(host, "net/Walker", [](GameObject&) {}, owner).GetComponent<TestWalker>());
    return walkers;
  }
  // Every walker a step along x, the first ones only once the frame reaches their number (so that
  // their own send intervals fall due in different frames).
  void Walk(Runtime& host, const std::vector<TestWalker*>& walkers, int frame) {
    On(host, [&] {
      for (size_t i = 0; i < walkers.size(); ++i)
        if (frame >= static_cast<int>(i % 5)) {
          walkers[i]->SetPosition(Vec3(0.1f * static_cast<float>(frame), 0, static_cast<float>(i)));
          walkers[i]->SetHeading(static_cast<float>(frame));
        }
    });
  }
};

TEST_F(StateTicksTest, AClientGetsOneDatagramPerSendTickHoweverManyObjectsMove) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  std::vector<TestWalker*> walkers = SpawnWalkers(host, 24);
  Step(10);
  const uint64_t before = Net(host).DatagramsSent();
  for (int frame = 0; frame < 100; ++frame) {  // two seconds
    Walk(host, walkers, frame);
    Step();
  }
  const uint64_t datagrams = Net(host).DatagramsSent() - before;
  // One client, a tick every 0.1 s: about twenty datagrams, where a flush each frame sent a hundred.
  EXPECT_GE(datagrams, 19u);
  EXPECT_LE(datagrams, 22u);
  Step(10);
  TestWalker* copy = CopyOf<TestWalker>(client, NetIdOf(&walkers.back()->GetGameObject()));
  EXPECT_EQ(copy->Position, walkers.back()->Position);
}

TEST_F(StateTicksTest, UnderLossEveryMachineEndsWithTheServersPosesAndEveryOtherChange) {
  Runtime& host = StartHost();
  Runtime& first = Join(host, "first");
  Runtime& second = Join(host, "second");
  std::vector<TestWalker*> walkers = SpawnWalkers(host, 12);
  Step(5);
  network_.SetConditions(0, {.loss = 0.3, .delay = 0.01, .jitter = 0.03});
  network_.SetConditions(1, {.loss = 0.3, .delay = 0.01, .jitter = 0.05, .reorder = 0.2});
  // Five walks, each ending in a stop: every stop must reach both clients although the loss goes on
  // (the last unreliable pose of a walk is lost about one time in three).
  int frame = 0;
  for (int walk = 0; walk < 5; ++walk) {
    for (int end = frame + 30; frame < end; ++frame) {
      Walk(host, walkers, frame);
      if (frame % 20 == 7)
        On(host, [&] {
          for (TestWalker* walker : walkers) {
            walker->SetHealth(walker->Health - 10);
            walker->SetLabel("seat " + std::to_string(frame));
          }
        });
      Step();
    }
    StepSeconds(2);  // the stopped poses are sent again, reliably, 1.25 to 1.5 s after their last change
    for (Runtime* client : {&first, &second})
      for (TestWalker* walker : walkers) {
        TestWalker* copy = CopyOf<TestWalker>(*client, NetIdOf(&walker->GetGameObject()));
        ASSERT_NE(copy, nullptr);
        const char* who = client == &first ? "first" : "second";
        ASSERT_EQ(copy->Position, walker->Position) << who << " after walk " << walk;
        ASSERT_EQ(copy->Heading, walker->Heading) << who << " after walk " << walk;
        ASSERT_EQ(copy->Health, walker->Health) << who << " after walk " << walk;
        ASSERT_EQ(copy->Label, walker->Label) << who << " after walk " << walk;
      }
  }
  EXPECT_EQ(walkers[0]->Health, 20);  // eight changes of health
  // A late joiner gets it all in the full state.
  Runtime& late = Join(host, "late");
  StepSeconds(1);
  TestWalker* copy = CopyOf<TestWalker>(late, NetIdOf(&walkers[3]->GetGameObject()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Position, walkers[3]->Position);
  EXPECT_EQ(copy->Health, walkers[3]->Health);
}

TEST_F(StateTicksTest, PosesThatStopAtDifferentTimesAreSentAgainTogether) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  std::vector<TestWalker*> walkers = SpawnWalkers(host, 20);
  Step(5);
  // Walker i stops after frame 2 i: twenty stops spread over 0.8 s.
  for (int frame = 0; frame < 50; ++frame) {
    On(host, [&] {
      for (size_t i = 0; i < walkers.size(); ++i)
        if (frame <= 2 * static_cast<int>(i)) walkers[i]->SetPosition(Vec3(0.1f * static_cast<float>(frame), 0, 1));
    });
    Step();
  }
  // From here on only the reliable resends of the stopped poses go out: one packet a quarter second
  // at most, where resending each pose when its own time came took a datagram at nearly every tick.
  const uint64_t before = Net(host).DatagramsSent();
  StepSeconds(2);
  const uint64_t resends = Net(host).DatagramsSent() - before;
  EXPECT_GE(resends, 1u);
  EXPECT_LE(resends, 5u);
  for (TestWalker* walker : walkers)
    EXPECT_EQ(CopyOf<TestWalker>(client, NetIdOf(&walker->GetGameObject()))->Position, walker->Position);
}

TEST_F(StateTicksTest, TheOwnerIsNotSentThePoseItMovesButGetsEverythingElse) {
  Runtime& host = StartHost();
  Runtime& owner = Join(host, "owner");
  Runtime& other = Join(host, "other");
  TestWalker* walker = SpawnWalkers(host, 1, ConnectionOf(host, owner)).front();
  const uint32_t id = NetIdOf(&walker->GetGameObject());
  Step(5);
  TestWalker* mine = CopyOf<TestWalker>(owner, id);
  TestWalker* theirs = CopyOf<TestWalker>(other, id);
  ASSERT_TRUE(mine && theirs);
  for (int frame = 0; frame < 20; ++frame) {
    Walk(host, {walker}, frame);
    Step();
  }
  On(host, [&] { walker->SetHealth(55); });
  StepSeconds(0.5);
  EXPECT_EQ(mine->positionUpdates, 0);
  EXPECT_EQ(mine->Position, Vec3(0, 0, 0)) << "the owner keeps its own pose";
  EXPECT_EQ(mine->Heading, walker->Heading) << "a pose the owner does not move still reaches it";
  EXPECT_EQ(mine->Health, 55);
  EXPECT_GT(theirs->positionUpdates, 0);
  EXPECT_EQ(theirs->Position, walker->Position);
}

TEST_F(StateTicksTest, APoseForAnObjectNotYetSpawnedOrAlreadyGoneIsIgnoredQuietly) {
  Runtime& host = StartHost();
  Runtime& client = Join(host, "client");
  // Poses outrun the reliable channel: they arrive before the spawn, and after the destruction.
  network_.SetConditions(0, {.delay = 0.3});
  std::vector<TestWalker*> walkers = SpawnWalkers(host, 1);
  const uint32_t id = NetIdOf(&walkers[0]->GetGameObject());
  client.GetLog().ClearCapture();
  for (int frame = 0; frame < 40; ++frame) {
    Walk(host, walkers, frame);
    Step();
  }
  ASSERT_NE(Copy(client, id), nullptr);
  network_.SetConditions(0, {});
  network_.SetConditions(1, {.delay = 0.3});
  for (int frame = 40; frame < 45; ++frame) {
    Walk(host, walkers, frame);
    Step();
  }
  On(host, [&] { Net(host).Destroy(walkers[0]->GetGameObject()); });
  StepSeconds(1);
  EXPECT_EQ(Copy(client, id), nullptr);
  EXPECT_FALSE(client.GetLog().Contains("Dropped"));
  EXPECT_TRUE(Net(client).ClientConnected());
}

}  // namespace
}  // namespace morkel::test
