// device_test.cpp: playback through OpenAL Soft: the null driver, and a loopback device whose output
// the tests read (loudness, distance, left and right).
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morkel {
namespace {

// Plays sounds through OpenAL Soft and judges them by the count of playing voices on a silent
// device or by the loudness of rendered stereo output. Speaker builds a looping, spatial source;
// Listen steps the runtime so that positions reach the device, renders a block, and has Measure
// reduce it to a root mean square level for each ear. A device has to be opened before Listen.
// After a source or the listener changes, the first Listen is thrown away, because the gain is
// still gliding.
struct Loudness {
  double left = 0;
  double right = 0;
};

Loudness Measure(const std::vector<int16_t>& stereo) {
  Loudness result;
  // Samples alternate left and right; testing i + 1 keeps an odd sample at the end from being read
  // as a pair.
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    result.left += static_cast<double>(stereo[i]) * stereo[i];
    result.right += static_cast<double>(stereo[i + 1]) * stereo[i + 1];
  }
  // At least one, so an empty buffer measures zero and does not divide by zero. For {3, 4, 3, 4}
  // the result is 3 on the left and 4 on the right.
  size_t frames = std::max<size_t>(stereo.size() / 2, 1);
  result.left = std::sqrt(result.left / frames);
  result.right = std::sqrt(result.right / frames);
  return result;
}

class DeviceTest : public ::testing::Test {
 protected:
  AudioSource& Speaker(Vec3 position, const char* clip = "engine") {
    GameObject& object = runtime_.CreateGameObject("speaker");
    object.GetTransform().SetPosition(position);
    AudioSource& source = object.AddComponent<AudioSource>();
    source.SetClipName(clip);
    source.SetLoop(true);
    // Fully spatial: the distance and side tests depend on position changing the level.
    source.SetSpatialBlend(1);
    return source;
  }
  Loudness Listen(int frames = 4096) {
    // Game time moves 0.02 s while 4096 frames at 22050 Hz are about 0.19 s of sound, so the two
    // clocks drift apart; Speaker's loop keeps the sound from running out.
    runtime_.Step(0.02);  // moves the listener and the voices
    std::vector<int16_t> samples;
    EXPECT_TRUE(AudioSystem::Get().RenderLoopback(frames, samples));
    return Measure(samples);
  }

  Runtime runtime_{{.name = "device", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(DeviceTest, TheNullDriverOpensAndPlaysSilently) {
  ASSERT_TRUE(AudioSystem::Get().OpenDevice()) << "ALSOFT_DRIVERS=null gives a silent device";
  EXPECT_TRUE(AudioSystem::Get().HasDevice());
  AudioSource& source = Speaker({0, 0, 0}, "shot");
  source.SetLoop(false);
  source.Play();
  source.PlayOneShot(GenerateClip("hit"));
  AudioSource::PlayClipAtPoint(GenerateClip("pickup"), {3, 0, 0});
  // One voice each for the source's own play, its one-shot and the clip played at a point.
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 3);
  // 0.6 s of game time, enough for all three clips to end.
  for (int i = 0; i < 30; ++i) runtime_.Step(0.02);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0);
  AudioSystem::Get().CloseDevice();
  EXPECT_FALSE(AudioSystem::Get().HasDevice());
  EXPECT_FALSE(runtime_.GetLog().Contains("error"));
}

TEST_F(DeviceTest, ALoopbackDeviceHearsWhatPlays) {
  ASSERT_TRUE(AudioSystem::Get().OpenLoopback(22050)) << "ALC_SOFT_loopback";
  GameObject& ears = runtime_.CreateGameObject("ears");
  ears.AddComponent<AudioListener>();
  EXPECT_EQ(AudioListener::Active(), ears.GetComponent<AudioListener>());
  Loudness quiet = Listen();
  EXPECT_LT(quiet.left + quiet.right, 5) << "nothing but dither";

  AudioSource& source = Speaker({0, 0, 2});
  source.Play();
  Loudness near = Listen();
  EXPECT_GT(near.left + near.right, 1000) << "the engine hums";

  // OpenAL glides to a new gain over one mix: the second listen hears the settled level.
  source.GetTransform().SetPosition({0, 0, 60});
  Listen();
  Loudness far = Listen();
  // The source went from 2 to 60 units away. A ratio is tested, so the test does not fix the exact
  // falloff curve.
  EXPECT_LT(far.left + far.right, (near.left + near.right) * 0.25) << "quieter far away";

  source.SetMute(true);
  Listen();
  Loudness muted = Listen();
  EXPECT_LT(muted.left + muted.right, 5);
  source.Stop();
}

TEST_F(DeviceTest, ASoundOnTheListenersRightIsLouderOnTheRight) {
  ASSERT_TRUE(AudioSystem::Get().OpenLoopback(22050));
  GameObject& ears = runtime_.CreateGameObject("ears");
  ears.AddComponent<AudioListener>();
  AudioSource& source = Speaker({4, 0, 0});
  source.Play();
  Listen();
  Loudness right = Listen();
  EXPECT_GT(right.right, right.left * 1.5) << "+X is the listener's right";
  // Turned round to face -Z, the same sound comes from the left.
  ears.GetTransform().SetEulerAngles({0, 180, 0});
  Listen();
  Loudness turned = Listen();
  EXPECT_GT(turned.left, turned.right * 1.5);
}

TEST_F(DeviceTest, OneDeviceAtATimeInAProcess) {
  ASSERT_TRUE(AudioSystem::Get().OpenDevice());
  Runtime other({.name = "other", .captureLog = true, .echoLog = false});
  // From here AudioSystem::Get() answers for `other`, while the fixture's runtime still holds the
  // device opened above.
  RuntimeScope scope(other);
  EXPECT_FALSE(AudioSystem::Get().OpenDevice());
  EXPECT_TRUE(other.GetLog().Contains("another runtime holds"));
  // The lambda returns a pointer so that the reference binds to the component itself, which lives
  // on an object of `other`.
  AudioSource& source = *[&] {
    GameObject& object = other.CreateGameObject("speaker");
    AudioSource& added = object.AddComponent<AudioSource>();
    added.SetClipName("click");
    return &added;
  }();
  source.Play();
  EXPECT_TRUE(source.IsPlaying()) << "silent, still timed";
}

}  // namespace
}  // namespace morkel
