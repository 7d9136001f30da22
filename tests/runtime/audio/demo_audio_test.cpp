// demo_audio_test.cpp: the demo's first seconds, played by its bot alone in the Forest and rendered
// through a loopback device, reach the output: the campfire and the pick-ups are heard.
#include "apps/common/session_launcher.h"
#include "game/bot/bot_runner.h"
#include "runtime/audio/audio.h"
#include "runtime/core/core.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morkel {
namespace {

TEST(DemoAudio, TheDemosFirstSecondsAreNotSilent) {
  Runtime runtime({.name = "demo", .prefsPath = ":memory:", .randomSeed = 1, .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  ASSERT_TRUE(AudioSystem::Get().OpenLoopback(22050)) << "ALC_SOFT_loopback";
  ASSERT_TRUE(runtime.LoadSceneNow("bootstrap"));
  std::string error;
  std::optional<BotScript> script = ParseBotScriptFile(MORKEL_DEFAULT_CONTENT_DIR "/bots/demo.bot", &error);
  ASSERT_TRUE(script) << error;
  StartBot(runtime, std::move(*script), {.printSummary = false});
  SessionLauncher launcher({.kind = SessionRequest::Kind::Single, .level = "Forest", .listenPort = 0});

  constexpr int kRate = 22050, kFps = 60;
  double energy = 0;
  size_t frames = 0;
  std::vector<int16_t> samples;
  for (int frame = 0; frame < 6 * kFps; ++frame) {
    runtime.Step(1.0 / kFps);
    ASSERT_NE(launcher.AfterFrame(runtime), SessionLauncher::Status::Failed);
    ASSERT_TRUE(AudioSystem::Get().RenderLoopback(kRate / kFps, samples));
    for (int16_t sample : samples) energy += static_cast<double>(sample) * sample;
    frames += samples.size() / 2;
  }
  double rms = std::sqrt(energy / std::max<size_t>(frames * 2, 1));
  EXPECT_GT(rms, 20) << "only dither reached the output";
  runtime.Shutdown();
  AudioSystem::Get().CloseDevice();
}

}  // namespace
}  // namespace morkel
