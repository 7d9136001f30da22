// gui_facility.cpp: the Gui facility: each frame it turns the frame's input into GUI events, runs the
// Layout, event and Repaint passes, draws the canvas UI and the GUI through Dear ImGui when a GL
// context presents, and keeps the recorder that tests and bots read and drive.
#include "runtime/ui/gui.h"

#include "runtime/core/lifecycle.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/fonts.h"
#include "runtime/ui/gui_state.h"
#include "runtime/ui/ui_platform.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>

namespace morkel {
namespace {

// Drives the GUI from a hook on the runtime's Gui phase. RunFrame has the state begin a frame,
// lets the canvas fill its draw list, joins queued events with those read from Input, and runs the
// lifecycle's GUI callbacks for Layout, for the events in order and for Repaint. EndFrame then
// merges what was recorded, and Dear ImGui renders it if the state allows drawing. The recorder
// methods read the records of the latest frame and fill the queue that the next RunFrame takes, so
// a queued click has no effect at the call itself.
bool IsMouseCode(int code) {
  return code >= static_cast<int>(KeyCode::Mouse0) && code < static_cast<int>(KeyCode::Mouse0) + kMouseButtonCount;
}

// Presses go in before releases, so a button or key that went down and up within one frame still
// arrives as a press followed by a release.
void AppendInputEvents(Input& input, Vec2 pointer, std::vector<Event>& events) {
  // The returned reference lasts until the next push_back, so callers fill it in at once.
  auto add = [&](EventType type) -> Event& {
    events.push_back(Event{.type = type, .mousePosition = pointer});
    return events.back();
  };
  for (char32_t c : DecodeUtf8(input.InputString()))
    if (c >= 0x20 && c != 0x7F) add(EventType::KeyDown).character = c;
  // A typed letter can give two events, one with its character and one with its keyCode. Mouse
  // buttons share the key code range and are skipped, as they are sent as mouse events below.
  for (int code = 1; code < kKeyCodeLimit; ++code)
    if (!IsMouseCode(code) && input.GetKeyDown(static_cast<KeyCode>(code))) add(EventType::KeyDown).keyCode = static_cast<KeyCode>(code);
  if (!input.CursorLocked()) {
    int held = -1;
    for (int button = 0; button < kMouseButtonCount; ++button) {
      if (input.GetMouseButtonDown(button)) add(EventType::MouseDown).button = button;
      // The lowest held button owns the drag: with buttons 0 and 1 both down, the drag carries 0.
      if (held < 0 && input.GetMouseButton(button)) held = button;
    }
    Vec2 delta = input.MouseDelta();
    if (held >= 0 && (delta.x != 0 || delta.y != 0)) {
      Event& drag = add(EventType::MouseDrag);
      drag.button = held;
      // Input's y grows upwards and the GUI's downwards, so a move of 5 up becomes a delta of -5.
      drag.delta = {delta.x, -delta.y};
    }
    if (input.MouseScroll() != 0) add(EventType::ScrollWheel).delta = {0, -input.MouseScroll()};
    for (int button = 0; button < kMouseButtonCount; ++button)
      if (input.GetMouseButtonUp(button)) add(EventType::MouseUp).button = button;
  }
  for (int code = 1; code < kKeyCodeLimit; ++code)
    if (!IsMouseCode(code) && input.GetKeyUp(static_cast<KeyCode>(code))) add(EventType::KeyUp).keyCode = static_cast<KeyCode>(code);
}

}  // namespace

// Created by the first frame that draws and kept even if the back-end fails to start, so the start
// is neither retried nor logged again every frame.
struct Gui::ImGuiBinding {
  ImGuiContext* context = nullptr;
  bool rendererReady = false;
};

Gui::Gui(Runtime& runtime) : runtime_(runtime), state_(std::make_unique<GuiState>(runtime)) {
  hook_ = runtime.AddPhaseHook(FramePhase::Gui, [this] { RunFrame(); });
}

Gui::~Gui() {
  // The hook captures this, so it has to go before the members it uses.
  runtime_.RemovePhaseHook(hook_);
  if (!imgui_ || !imgui_->context) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(imgui_->context);
  // The runtime's other facilities may be gone by now; only GL objects of a live context are deleted.
  if (imgui_->rendererReady && UiGlContextCurrent()) ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(imgui_->context);
  // The caller's context is put back, unless it was the one just destroyed.
  ImGui::SetCurrentContext(previous == imgui_->context ? nullptr : previous);
}

int Gui::ScreenWidth() const { return UiScreenSize(runtime_).width; }
int Gui::ScreenHeight() const { return UiScreenSize(runtime_).height; }
int Gui::PassCount() const { return state_->passCount; }

void Gui::RunFrame() {
  // Returning before the swap keeps queued events waiting until the GUI is enabled again.
  if (!enabled_) return;
  GuiState& state = *state_;
  state.BeginFrame();
  DrawList canvasDraw;
  if (CanvasSystem* canvas = runtime_.FindService<CanvasSystem>()) canvas->PrepareFrame(state.drawing, canvasDraw);

  std::vector<Event> events;
  // Taking the queue whole means that events queued by GUI code during the passes wait for the
  // next frame and do not disturb the loop below.
  events.swap(state.queued);
  for (Event& event : events)
    if (!event.IsMouse()) event.mousePosition = state.framePointer;
  AppendInputEvents(runtime_.GetInput(), state.framePointer, events);

  Lifecycle& lifecycle = runtime_.GetLifecycle();
  auto runPass = [&](const Event& event) {
    state.BeginPass(event, event.mousePosition);
    lifecycle.RunGui();
    state.EndPass();
  };
  // Layout has to come first: BeginFrame emptied the control list, and FrontmostAt finds nothing
  // until a pass has registered controls again.
  runPass(Event{.type = EventType::Layout, .mousePosition = state.framePointer});
  for (const Event& event : events) runPass(event);
  // Layout and Repaint run even without input, so a frame with one queued click takes four passes.
  runPass(Event{.type = EventType::Repaint, .mousePosition = state.framePointer});
  state.EndFrame();
  if (state.drawing) RenderWithGl(canvasDraw);
}

void Gui::RenderWithGl(const DrawList& canvas) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  if (!imgui_) {
    imgui_ = std::make_unique<ImGuiBinding>();
    // The context borrows the shared font atlas, so destroying the context leaves the atlas alive.
    imgui_->context = ImGui::CreateContext(&FontLibrary::Shared().Atlas());
    ImGui::SetCurrentContext(imgui_->context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop Dear ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    imgui_->rendererReady = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!imgui_->rendererReady) runtime_.GetLog().Error("GUI: the Dear ImGui OpenGL back-end could not start; the UI is not drawn");
  }
  if (!imgui_->rendererReady) {
    ImGui::SetCurrentContext(previous);
    return;
  }
  ImGui::SetCurrentContext(imgui_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
  io.DisplayFramebufferScale = {1, 1};
  // Dear ImGui needs a time step above zero, and the clock may report 0.
  io.DeltaTime = std::max(1e-4f, static_cast<float>(runtime_.GetClock().deltaTime));
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  // The canvas goes to the background list and the GUI to the foreground list, so the GUI covers
  // the canvas.
  canvas.Render(*ImGui::GetBackgroundDrawList());
  state_->frameDraw.Render(*ImGui::GetForegroundDrawList());
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ImGui::SetCurrentContext(previous);
}

// ---- the recorder ----

const std::vector<GuiDrawRecord>& Gui::Drawn() const { return state_->records; }

// A higher depth lies further back. The stable sort keeps call order among equals, so depths 0, 5,
// 0 come out as 5, then the two zeros as drawn.
std::vector<GuiDrawRecord> Gui::DrawnBackToFront() const {
  std::vector<GuiDrawRecord> sorted = state_->records;
  std::stable_sort(sorted.begin(), sorted.end(), [](const GuiDrawRecord& a, const GuiDrawRecord& b) { return a.depth > b.depth; });
  return sorted;
}

// Gives the first match in call order. The pointer goes stale once the records change, at the
// latest when the next frame begins.
const GuiDrawRecord* Gui::Find(GuiDrawKind kind, std::string_view text) const {
  for (const GuiDrawRecord& record : state_->records)
    if (record.kind == kind && record.plainText == text) return &record;
  return nullptr;
}

const GuiDrawRecord* Gui::FindNamed(std::string_view name) const {
  for (const GuiDrawRecord& record : state_->records)
    if (!name.empty() && record.controlName == name) return &record;
  return nullptr;
}

bool Gui::PressButton(std::string_view text) {
  const GuiDrawRecord* button = Find(GuiDrawKind::Button, text);
  if (!button) return false;
  // Aims at the part that shows: a button 100 wide and clipped to its left 60 pixels is pressed 30
  // pixels in. True means that the click was queued, not that it was handled.
  Rect visible = button->rect.Intersect(button->clip);
  if (visible.width <= 0 || visible.height <= 0) return false;
  ClickAt(visible.Center());
  return true;
}

void Gui::ClickAt(Vec2 point) {
  state_->queued.push_back(Event{.type = EventType::MouseDown, .mousePosition = point, .button = 0});
  state_->queued.push_back(Event{.type = EventType::MouseUp, .mousePosition = point, .button = 0});
}

bool Gui::TypeText(std::string_view controlName, std::string_view text) {
  if (!FindNamed(controlName)) return false;
  state_->focusName = std::string(controlName);
  // A named control is matched by name alone, so the key is cleared. The focus moves at once,
  // while the characters wait for the next frame.
  state_->focusKey = 0;
  for (char32_t c : DecodeUtf8(text)) state_->queued.push_back(Event{.type = EventType::KeyDown, .character = c});
  return true;
}

void Gui::QueueKey(KeyCode key) {
  state_->queued.push_back(Event{.type = EventType::KeyDown, .keyCode = key});
  state_->queued.push_back(Event{.type = EventType::KeyUp, .keyCode = key});
}

void Gui::QueueEvent(const Event& event) { state_->queued.push_back(event); }

}  // namespace morkel
