// particles_test.cpp: emission, bursts, lifetimes, stopping and colour over life (game time, no GL).
#include "runtime/core/core.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Loads a scene holding one particle system, steps the runtime in fixed slices of game time and
// compares the number of live particles with what rate, lifetime and bursts predict. MakeSystem
// turns a piece of JSON into that scene, and Run moves the clock. The runtime belongs to the
// fixture, so the system lives as long as the test.
class ParticlesTest : public ::testing::Test {
 protected:
  ParticleSystem& MakeSystem(const std::string& json) {
    // The argument is spliced in after the type, so it must be a bare list of members without
    // braces of its own; the tail closes component, object and scene.
    std::string scene = R"({"objects": [{"name": "FX", "components": [{"type": "ParticleSystem", )" + json + "}]}]}";
    EXPECT_TRUE(runtime_.LoadSceneFromText("fx", scene));
    ParticleSystem* system = runtime_.FindObjectOfType<ParticleSystem>();
    EXPECT_NE(system, nullptr);
    return *system;
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest step count, so a quotient just under a whole number loses
    // no step: 0.5 s gives 25 steps.
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) runtime_.Step(0.02);
  }

  Runtime runtime_{{.name = "fx", .captureLog = true, .echoLog = false}};
  // Declared after the runtime it refers to, so it is destroyed first.
  RuntimeScope scope_{runtime_};
};

TEST_F(ParticlesTest, EmitsAtItsRateWhilePlaying) {
  ParticleSystem& system = MakeSystem(R"("emissionRate": 50, "lifetime": 10, "lifetimeRandom": 0, "duration": 5)");
  EXPECT_TRUE(system.IsPlaying());
  Run(1.0);
  EXPECT_NEAR(static_cast<double>(system.ParticleCount()), 50, 1);
}

TEST_F(ParticlesTest, BurstsFireOncePerCycleIncludingTimeZero) {
  ParticleSystem& system = MakeSystem(
      R"("emissionRate": 0, "lifetime": 0.3, "lifetimeRandom": 0, "duration": 1, "looping": true,
         "bursts": [{"time": 0, "count": 12}, {"time": 0.5, "count": 5}])");
  runtime_.Step(0.02);
  EXPECT_EQ(system.ParticleCount(), 12u);
  Run(0.5);
  EXPECT_EQ(system.ParticleCount(), 5u) << "the first burst died at 0.3 s, the second fired at 0.5 s";
  Run(0.5);
  // Now at 1.02 s: the second burst died at about 0.8 s, so only the new cycle's particles count.
  EXPECT_EQ(system.ParticleCount(), 12u) << "the next cycle starts with the first burst again";
}

TEST_F(ParticlesTest, AOneOffEffectEndsAndItsParticlesDie) {
  ParticleSystem& system = MakeSystem(
      R"("emissionRate": 20, "lifetime": 0.5, "lifetimeRandom": 0, "duration": 1, "looping": false)");
  Run(1.0);
  EXPECT_GT(system.ParticleCount(), 0u);
  Run(0.1);
  EXPECT_FALSE(system.IsPlaying());
  // At 1.1 s emission is over, but particles born just before 1 s live until about 1.5 s.
  EXPECT_TRUE(system.IsAlive());
  Run(0.5);
  EXPECT_FALSE(system.IsAlive());
}

TEST_F(ParticlesTest, StopEndsEmissionAndClearRemovesTheParticles) {
  ParticleSystem& system = MakeSystem(R"("emissionRate": 100, "lifetime": 5, "playOnAwake": true)");
  Run(0.2);
  size_t count = system.ParticleCount();
  ASSERT_GT(count, 0u);
  system.Stop();
  Run(0.2);
  // Nothing is born and, with a lifetime of 5 s, nothing dies, so the count stands still.
  EXPECT_EQ(system.ParticleCount(), count);
  system.Stop(true);
  EXPECT_EQ(system.ParticleCount(), 0u);
  system.Play();
  Run(0.1);
  EXPECT_GT(system.ParticleCount(), 0u);
}

TEST_F(ParticlesTest, WaitsForPlayWhenNotPlayingOnAwakeAndKeepsToItsMaximum) {
  ParticleSystem& system = MakeSystem(R"("emissionRate": 1000, "lifetime": 5, "playOnAwake": false, "maxParticles": 25)");
  Run(0.2);
  EXPECT_EQ(system.ParticleCount(), 0u);
  system.Emit(3);
  EXPECT_EQ(system.ParticleCount(), 3u) << "Emit works while stopped";
  system.Play();
  Run(0.2);
  // 0.2 s at 1000 per second would give 200 particles without the limit.
  EXPECT_EQ(system.ParticleCount(), 25u);
}

TEST_F(ParticlesTest, SizeAndColourFollowTheLifeAndParticlesFlyForward) {
  ParticleSystem& system = MakeSystem(
      R"("emissionRate": 0, "playOnAwake": false, "lifetime": 1, "lifetimeRandom": 0, "speed": 2, "speedRandom": 0,
         "size": 1, "sizeRandom": 0, "endSize": 3, "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 0],
         "shape": "cone", "shapeAngle": 0, "shapeRadius": 0)");
  system.GetTransform().SetEulerAngles({0, 90, 0});  // forward is +X
  system.Emit(1);
  const Particle& fresh = system.Particles()[0];
  EXPECT_FLOAT_EQ(system.SizeOf(fresh), 1);
  EXPECT_EQ(system.ColorOf(fresh), Color(1, 0, 0, 1));
  // Half of a 1 s life: size goes from 1 to 3 and reaches 2, and at speed 2 the particle has moved
  // 1 unit.
  system.Simulate(0.5f);
  const Particle& half = system.Particles()[0];
  EXPECT_FLOAT_EQ(system.SizeOf(half), 2);
  EXPECT_EQ(system.ColorOf(half), Color(0.5f, 0, 0.5f, 0.5f));
  EXPECT_NEAR(half.position.x, 1, 1e-4f);
  EXPECT_NEAR(half.position.z, 0, 1e-4f);
}

TEST_F(ParticlesTest, AnUnknownShapeIsReported) {
  MakeSystem(R"("shape": "donut")");
  EXPECT_TRUE(runtime_.GetLog().Contains("unknown shape 'donut'"));
}

}  // namespace
}  // namespace morkel
