// render_fixture.h: a runtime with an offscreen GL context for tests that look at pixels.
#pragma once

#include "runtime/core/core.h"
#include "runtime/present/presentation.h"
#include "runtime/render/render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace morkel {

class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{.name = "render", .captureLog = true, .echoLog = false});
    scope_ = std::make_unique<RuntimeScope>(*runtime_);
    PresentationOptions options;
    options.headless = true;
    options.renderHeadless = true;
    options.width = ScreenWidth();
    options.height = ScreenWidth() * kHeight / kWidth;
    if (!InstallPresentation(*runtime_, options))
      GTEST_SKIP() << "no GL context through SDL's offscreen driver (EGL); log:\n" << LogText();
  }

  virtual int ScreenWidth() const { return kWidth; }

  void TearDown() override {
    scope_.reset();
    runtime_.reset();
  }

  Runtime& GetRuntime() { return *runtime_; }
  std::string LogText() const {
    std::string text;
    for (const Log::Line& line : runtime_->GetLog().Captured()) text += line.text + "\n";
    return text;
  }
  RenderSystem& Renderer() { return runtime_->Service<RenderSystem>(); }

  // Steps one frame and returns what it drew.
  FrameImage Frame() {
    runtime_->Step(0.02);
    return Renderer().ReadPixels();
  }

  // An object with a mesh renderer of that primitive and colour, lit or not.
  GameObject& Shape(const std::string& mesh, Vec3 position, Color color, bool lit = false) {
    GameObject& object = runtime_->CreateGameObject(mesh);
    object.GetTransform().SetPosition(position);
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.SetMeshName(mesh);
    renderer.GetMaterial().color = color;
    renderer.GetMaterial().lit = lit;
    return object;
  }

  // A camera at `position` looking along +Z, clearing to the sky.
  Camera& MakeCamera(Vec3 position = {0, 0, -10}) {
    GameObject& object = runtime_->CreateGameObject("camera");
    object.SetTag("MainCamera");
    object.GetTransform().SetPosition(position);
    return object.AddComponent<Camera>();
  }

  // A sky of one colour: fog and tint the same, no sun.
  void PlainSky(Color color) {
    RenderSettings& settings = runtime_->Service<RenderSettings>();
    settings.skyTint = color;
    settings.fogColor = color;
    settings.fog = true;
    settings.fogStartDistance = 1000;
    settings.fogEndDistance = 2000;
  }

  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RuntimeScope> scope_;  // the test body runs with the runtime current
};

// Colour channels within `tolerance` (0..1) of each other.
inline ::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 0.02f) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

}  // namespace morkel
