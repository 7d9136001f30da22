// sdl_input.h: the window's input back-end: turns SDL events into keys, text, pointer, wheel and
// touch input, applies the cursor lock and visibility the game asks for, and quits the runtime when
// the window is closed.
//
// Pointer positions are window pixels from the bottom-left corner. SDL also reports a finger as a
// mouse (and can report the mouse as a finger): the pointer follows both, but only a real finger
// counts as a touch (Input::NoteTouch), since touch control changes how the game treats the pointer
// for good.
#pragma once

#include "runtime/input/input.h"

#include <cstdint>
#include <functional>
#include <vector>

union SDL_Event;

namespace morkel {

class Runtime;

class SdlInput : public InputBackend {
 public:
  explicit SdlInput(Runtime& runtime);
  ~SdlInput() override;

  // Applies the cursor state, then handles every pending SDL event.
  void Poll(Input& input, double time) override;
  // One event (Poll calls it for each; tests feed made-up events).
  void HandleEvent(Input& input, const SDL_Event& event);

  // Called with every event before it is handled (a GUI library that reads raw events). Returns an
  // id for RemoveEventListener.
  using EventListener = std::function<void(const SDL_Event&)>;
  int AddEventListener(EventListener listener);
  void RemoveEventListener(int id);

  const std::vector<TouchPoint>& Touches() const { return touches_; }
  const std::vector<TouchPoint>* Fingers() const override { return &touches_; }
  std::function<std::unique_ptr<InputBackend>()> Remaker() const override;

  // SDL key code -> our KeyCode; None for keys we do not track.
  static KeyCode MapKey(int32_t sdlKey);
  // SDL mouse button (1 left, 2 middle, 3 right, 4, 5 extra) -> our button index; -1 for others.
  static int MapMouseButton(int sdlButton);

 private:
  Vec2 ToWindow(float x, float y) const;  // SDL window coordinates (top-left origin) -> ours
  void ApplyCursor(const Input& input);

  Runtime& runtime_;
  std::vector<std::pair<int, EventListener>> listeners_;
  int nextListener_ = 1;
  std::vector<TouchPoint> touches_;
  bool relativeMode_ = false;
  int cursorShown_ = -1;  // unknown at first
  bool textStarted_ = false;
};

// The SDL back-end installed on `runtime`'s input, or nullptr.
SdlInput* FindSdlInput(Runtime& runtime);

}  // namespace morkel
