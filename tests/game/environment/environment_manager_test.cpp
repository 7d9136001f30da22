// environment_manager_test.cpp: the Forest's time of day on a host and a client: the host's cycle
// runs the clock, the client shows the published time (colours and sun) in the frame it arrives.
#include "game/environment/day_night_cycle.h"
#include "game/environment/environment_manager.h"
#include "game/network/network_sync_object.h"
#include "runtime/render/render.h"
#include "tests/game/game_machines.h"

#include <set>

namespace morkel::test {
namespace {

// Runs a host in the Forest and a client joined to it, and compares the day each one shows with
// the time the host publishes. The lookups enter the scope of the machine they are asked about,
// and the environment is reached through that machine's session object. They therefore give null
// until the host has started, the client has joined and enough steps have passed, which is why the
// tests assert on them first.
class EnvironmentManagerTest : public GameMachines {
 protected:
  DayNightCycle* CycleOf(Runtime& machine) {
    RuntimeScope scope(machine);
    return machine.FindObjectOfType<DayNightCycle>();
  }
  EnvironmentManager* EnvironmentOf(Runtime& machine) {
    RuntimeScope scope(machine);
    NetworkSyncObject* session = Morkel::NetworkObject();
    return session ? session->environment.Get() : nullptr;
  }
};

TEST_F(EnvironmentManagerTest, TheTimeGoesOutOnceASecondAndTheClientsDayRunsOnBetween) {
  Runtime& host = Machine("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  Runtime& client = Machine("client");
  ConnectTo(client, host);
  Step(10);
  DayNightCycle* shown = CycleOf(client);
  EnvironmentManager* environment = EnvironmentOf(client);
  ASSERT_TRUE(shown && environment);
  StepSeconds(1.2);
  // A set keeps one entry however many frames show the same value, so its size counts updates and
  // not frames.
  std::set<float> published;
  float before = shown->Timer;
  for (int frame = 0; frame < 150; ++frame) {  // three seconds
    Step();
    published.insert(environment->dayTimeSync);
  }
  // Three seconds hold at most three updates, and the value already there when counting starts
  // makes four.
  EXPECT_LE(published.size(), 4u) << "each update is reliable and costs the client an acknowledgement";
  EXPECT_GE(published.size(), 2u);
  // The tolerance is a tenth of the distance covered, 0.3 seconds of the day.
  EXPECT_NEAR(shown->Timer - before, 3.0f / shown->TimePerDay, 0.3f / shown->TimePerDay)
      << "the client's own day runs on between the updates";
}

TEST_F(EnvironmentManagerTest, AClientsSkyFollowsTheServersTimeWithinAFrameOfAnUpdate) {
  Runtime& host = Machine("host");
  On(host, [&] { GameOf(host).StartGame("Forest", MorkelGameType::HostLan); });
  Step(4);
  Runtime& client = Machine("client");
  ConnectTo(client, host);
  Step(10);
  ASSERT_EQ(client.ActiveSceneName(), "Forest");
  DayNightCycle* served = CycleOf(host);
  DayNightCycle* shown = CycleOf(client);
  EnvironmentManager* environment = EnvironmentOf(client);
  ASSERT_TRUE(served && shown && environment);
  EXPECT_FALSE(served->FadeOnTime) << "the Forest's day runs continuously";
  EXPECT_GE(served->TimePerDay, 600.0f) << "a day long enough to play in";

  // The client's own cycle is at another time of day; it is overruled.
  shown->Timer = 0.3f;
  On(host, [&] { served->Timer = 0.8f; });
  int frames = 0;
  // The loop ends in the very frame the update is seen, and no step follows it, so the checks
  // below look at that frame.
  while (std::abs(environment->dayTimeSync - 0.8f) > 0.01f && frames < 50) {
    Step();
    ++frames;
  }
  ASSERT_LT(frames, 50) << "the update arrived";
  // Shown in the frame it arrived.
  EXPECT_NEAR(shown->Timer, served->Timer, 1e-3f);
  RenderSettings& settings = client.Service<RenderSettings>();
  Color night = shown->SkyColors.Sample(shown->Timer);
  EXPECT_TRUE(std::abs(settings.skyTint.b - night.b) < 0.01f && std::abs(settings.fogColor.r - night.r) < 0.01f);
  EXPECT_LT(settings.skyTint.r + settings.skyTint.g + settings.skyTint.b, 1.0f) << "night is dark";
  Light* sun = shown->DirectionLight.Get();
  ASSERT_NE(sun, nullptr);
  // Direction is where the light points. At 0.8 of the day the pitch is 288 degrees, which gives a
  // y of about 0.95: it shines upward from under the horizon.
  EXPECT_GT(sun->Direction().y, 0.5f) << "the client's sun set with the server's time";
}

}  // namespace
}  // namespace morkel::test
