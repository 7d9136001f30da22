// source_test.cpp: audio sources with no device: the same timing in game time as when heard.
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel {
namespace {

// Runs audio sources with no device open and checks that what counts as playing follows game time
// alone. MakeSource loads a one-object scene with the given audio fields and returns its source,
// and Run then moves the clock in 0.01 s steps before a test reads the source's state or the
// system's playing count. Ends are checked with a few hundredths of a second to spare, since time
// only moves in whole steps.
class SourceTest : public ::testing::Test {
 protected:
  // `fields` is spliced in after the type, so it has to be JSON members without outer braces or a
  // trailing comma.
  AudioSource& MakeSource(const std::string& fields = R"("clip": "shot")") {
    std::string scene = R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", )" + fields + "}]}]}";
    EXPECT_TRUE(runtime_.LoadSceneFromText("s", scene));
    AudioSource* source = runtime_.FindObjectOfType<AudioSource>();
    EXPECT_NE(source, nullptr);
    return *source;
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest step count; plain truncation would lose a step whenever the
    // division lands just under a whole number.
    for (int i = 0; i < static_cast<int>(seconds / 0.01 + 0.5); ++i) runtime_.Step(0.01);
  }

  Runtime runtime_{{.name = "sound", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
};

TEST_F(SourceTest, APlayLastsTheClipsLengthOverItsPitch) {
  AudioSource& source = MakeSource();
  double length = source.Clip()->Length();
  EXPECT_FALSE(AudioSystem::Get().HasDevice());
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  Run(length - 0.05);
  EXPECT_TRUE(source.IsPlaying());
  // Run can miss the asked time by half a step, so the tolerance is a little over one step.
  EXPECT_NEAR(source.PlaybackTime(), length - 0.05, 0.011);
  Run(0.1);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.PlaybackTime(), 0);

  source.SetPitch(2);
  source.Play();
  Run(length / 2 + 0.02);
  EXPECT_FALSE(source.IsPlaying()) << "twice as fast, half as long";
}

TEST_F(SourceTest, ChangingThePitchMidwayKeepsWhatWasPlayed) {
  AudioSource& source = MakeSource(R"("clip": "explosion")");
  double length = source.Clip()->Length();
  source.Play();
  Run(length / 2);
  source.SetPitch(0.5f);
  // Half of the clip is left and at pitch 0.5 takes a full `length` to play: at 0.9 of that it
  // still sounds, and at 1.1 it has ended.
  Run(length * 0.9);
  EXPECT_TRUE(source.IsPlaying()) << "the second half takes twice as long";
  Run(length * 0.2);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourceTest, ALoopPlaysUntilStoppedOrDisabled) {
  AudioSource& source = MakeSource(R"("clip": "engine", "loop": true, "playOnAwake": true)");
  EXPECT_TRUE(source.IsPlaying()) << "played when enabled";
  Run(3);
  EXPECT_TRUE(source.IsPlaying());
  // After 3 s the playback time has wrapped round and stays within the clip; it does not go on
  // growing.
  EXPECT_LT(source.PlaybackTime(), source.Clip()->Length());
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  source.SetEnabled(true);
  EXPECT_TRUE(source.IsPlaying()) << "a looping sound switched by its enabled flag";
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourceTest, OneShotsOverlapAndCountAsPlaying) {
  AudioSource& source = MakeSource(R"("clip": "step")");
  auto shot = GenerateClip("shot");
  source.PlayOneShot(shot);
  Run(0.2);
  // Without an argument the source's own clip plays, here "step". The count of three also needs
  // the shot to outlast the 0.2 s already run.
  source.PlayOneShot();
  source.PlayOneShot();
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 3);
  // The shot has already played for 0.2 s, so only the rest is waited for, plus two steps of
  // slack.
  Run(shot->Length() - 0.2 + 0.02);
  EXPECT_FALSE(source.IsPlaying()) << "the steps ended first, then the shot";
  source.PlayOneShot(shot);
  // Stop ends one-shots too, not just the sound started by Play.
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0);
}

TEST_F(SourceTest, NothingPlaysWhileDisabledOrWithoutAClip) {
  AudioSource& source = MakeSource(R"("clip": "")");
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  source.SetClipName("nothing-here.wav");
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(runtime_.GetLog().Contains("no clip 'nothing-here.wav'"));
  source.SetClipName("hit");
  source.SetEnabled(false);
  source.Play();
  source.PlayOneShot();
  EXPECT_FALSE(source.IsPlaying());
  source.SetEnabled(true);
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  runtime_.Destroy(&source.GetGameObject());
  // The count is read only after a step, which gives the runtime the chance to finish the
  // destruction.
  runtime_.Step(0.01);
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0) << "destroyed with its object";
}

TEST_F(SourceTest, ClipsPlayedAtAPointEndOnTheirOwn) {
  auto clip = GenerateClip("pickup");
  AudioSource::PlayClipAtPoint(clip, {1, 2, 3});
  // The same clip is played twice and counted twice, so voices are counted and not distinct clips.
  // The test has no source to ask, which leaves the system's count.
  AudioSource::PlayClipAtPoint(clip, {4, 5, 6}, 0.5f);
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 2);
  Run(clip->Length() + 0.02);
  EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0);
}

TEST_F(SourceTest, FieldsLoadFromContent) {
  AudioSource& source = MakeSource(
      R"("clip": "hit", "volume": 0.25, "pitch": 9, "loop": true, "spatialBlend": 1, "mute": true)");
  EXPECT_EQ(source.Clip()->Name(), "hit");
  EXPECT_FLOAT_EQ(source.Volume(), 0.25f);
  EXPECT_TRUE(source.Loop());
  EXPECT_TRUE(source.Mute());
  EXPECT_FLOAT_EQ(source.SpatialBlend(), 1);
  // The text above does not mention playOnAwake, so this reads the default.
  EXPECT_FALSE(source.PlayOnAwake());
  source.SetPitch(9);
  EXPECT_FLOAT_EQ(source.Pitch(), 4) << "clamped";
}

}  // namespace
}  // namespace morkel
