// ui_test_support.h: a headless runtime with an 800 x 600 screen, and small helpers to drive the
// pointer and keys through the input layer.
#pragma once

#include "runtime/core/core.h"
#include "runtime/input/input.h"
#include "runtime/render/display.h"
#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace morkel {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// Runs a function in OnGUI (and another in Update), for tests.
class GuiProbe : public Component {
  MORKEL_COMPONENT(GuiProbe, Component)
 public:
  std::function<void()> onGui;
  std::function<void()> onUpdate;
  void OnGUI() override {
    if (onGui) onGui();
  }
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() : runtime_({.name = "ui", .captureLog = true, .echoLog = false}), scope_(runtime_) {
    runtime_.Service<Display>().SetSize({kScreenWidth, kScreenHeight});
    gui_ = &runtime_.Service<Gui>();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Step(1.0 / 60);
  }
  Input& GetInput() { return runtime_.GetInput(); }
  // Pointer in GUI coordinates (top-left origin).
  void PointerAtGui(Vec2 point) { GetInput().SetMousePosition({point.x, kScreenHeight - point.y}); }
  // Pointer in canvas / screen coordinates (bottom-left origin).
  void PointerAt(Vec2 point) { GetInput().SetMousePosition(point); }
  void Button0(bool down) { GetInput().SetMouseButton(0, down); }
  // Presses and releases within the next frame (a tap).
  void Tap() {
    Button0(true);
    Button0(false);
  }
  void Key(KeyCode key) {
    GetInput().SetKey(key, true);
    GetInput().SetKey(key, false);
  }

  GuiProbe& Probe(std::function<void()> onGui) {
    auto& probe = runtime_.CreateGameObject("probe").AddComponent<GuiProbe>();
    probe.onGui = std::move(onGui);
    return probe;
  }

  Runtime runtime_;
  RuntimeScope scope_;
  Gui* gui_ = nullptr;
};

}  // namespace morkel
