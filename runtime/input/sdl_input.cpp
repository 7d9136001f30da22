// sdl_input.cpp: SDL events to input.
#include "runtime/input/sdl_input.h"

#include "runtime/core/runtime.h"
#include "runtime/render/display.h"

#include <SDL.h>

#include <algorithm>

namespace morkel {

SdlInput::SdlInput(Runtime& runtime) : runtime_(runtime) {
  // Text input is SDL-wide state that belongs to the video subsystem. textStarted_ records that it
  // was started here, so the destructor does not stop what this object never started.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_StartTextInput();
    textStarted_ = true;
  }
}

SdlInput::~SdlInput() {
  // Video is tested again because SDL may have been shut down since the constructor ran.
  if (textStarted_ && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_StopTextInput();
    if (relativeMode_) SDL_SetRelativeMouseMode(SDL_FALSE);
  }
}

// Returns KeyCode::None for keys without a counterpart, such as F13, and HandleEvent then drops
// the key. Capital letters fold to lower case, so 'A' (65) becomes 97.
KeyCode SdlInput::MapKey(int32_t key) {
  // Letters, digits and the other ASCII keys share their codes with ours.
  if (key >= 'A' && key <= 'Z') return static_cast<KeyCode>(key - 'A' + 'a');
  if (key > 0 && key < 128) return static_cast<KeyCode>(key);
  switch (key) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    // The keypad has its own codes (256 + key), Enter among them.
    case SDLK_KP_0: return static_cast<KeyCode>(256);
    case SDLK_KP_PERIOD: return static_cast<KeyCode>(266);
    case SDLK_KP_DIVIDE: return static_cast<KeyCode>(267);
    case SDLK_KP_MULTIPLY: return static_cast<KeyCode>(268);
    case SDLK_KP_MINUS: return static_cast<KeyCode>(269);
    case SDLK_KP_PLUS: return static_cast<KeyCode>(270);
    case SDLK_KP_ENTER: return static_cast<KeyCode>(271);
    case SDLK_KP_EQUALS: return static_cast<KeyCode>(272);
    default: break;
  }
  // SDL numbers the keypad digits 1 to 9 in a row and puts 0 after 9, which is why 0 has its own
  // case above. Keypad 5 gives 257 + 4 = 261.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<KeyCode>(257 + (key - SDLK_KP_1));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::F1) + (key - SDLK_F1));
  return KeyCode::None;
}

// SDL counts left, middle, right; here right is 1 and middle is 2. HandleEvent ignores the -1
// given for other buttons.
int SdlInput::MapMouseButton(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// SDL measures y down from the top, while input positions have a bottom-left origin. With a height
// of 720, a y of 700 becomes 20.
Vec2 SdlInput::ToWindow(float x, float y) const {
  ScreenSize size = GetScreenSize(runtime_);
  return Vec2(x, static_cast<float>(size.height) - y);
}

// Calls SDL only when the wanted state differs from the one last set. Without video it returns
// before touching that record, so a request still waiting is applied once video is up. A locked
// cursor is hidden even if input asks for it to be visible.
void SdlInput::ApplyCursor(const Input& input) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  bool locked = input.CursorLocked();
  if (locked != relativeMode_) {
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    relativeMode_ = locked;
  }
  int shown = input.CursorVisible() && !locked ? 1 : 0;
  if (shown != cursorShown_) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = shown;
  }
}

void SdlInput::Poll(Input& input, double) {
  // Comes before the events are read, so that a lock requested since the last poll is in force
  // first.
  ApplyCursor(input);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(input, event);
}

void SdlInput::HandleEvent(Input& input, const SDL_Event& event) {
  // Listeners see each event before it changes the input, including kinds the switch ignores. They
  // must not add or remove listeners during the call, as this loop is walking the list.
  for (auto& [id, listener] : listeners_) listener(event);
  switch (event.type) {
    case SDL_QUIT: runtime_.Quit(); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) runtime_.Quit();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (Display* display = runtime_.FindService<Display>()) {
          int width = event.window.data1, height = event.window.data2;
          // The event carries the size in window units, which on a high-density screen differs
          // from pixels: an 800x600 window at scale 2 draws 1600x1200. Without a window the
          // event's size stands.
          if (SDL_Window* window = display->Window()) SDL_GL_GetDrawableSize(window, &width, &height);
          display->SetSize(ScreenSize{width, height});
        }
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) break;  // held is held; text repeats arrive as text
      KeyCode key = MapKey(event.key.keysym.sym);
      if (key != KeyCode::None) input.SetPhysicalKey(key, event.type == SDL_KEYDOWN);
      break;
    }
    case SDL_TEXTINPUT: input.AddText(event.text.text); break;
    case SDL_MOUSEMOTION:
      input.SetMousePosition(ToWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      // Uses SDL's relative motion rather than the difference of two positions, because in
      // relative mode the pointer itself stays put. yrel grows downwards, hence the minus.
      input.AddMouseDelta(Vec2(static_cast<float>(event.motion.xrel), static_cast<float>(-event.motion.yrel)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The position goes in before the button, so a click is placed correctly even without a
      // motion event ahead of it.
      input.SetMousePosition(ToWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      int button = MapMouseButton(event.button.button);
      if (button >= 0) input.SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // Wheel events that SDL makes from touches are skipped. For a flipped wheel SDL reports the
      // opposite sign, which the negation below undoes.
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      float notches = static_cast<float>(event.wheel.y);
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input.AddScroll(notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // A "finger" made up from the mouse is not a touch.
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      ScreenSize size = GetScreenSize(runtime_);
      // Finger coordinates run from 0 to 1 with y downwards: (0.25, 0.25) on an 800x600 screen
      // becomes (200, 450).
      Vec2 position(event.tfinger.x * size.width, (1 - event.tfinger.y) * size.height);
      int64_t finger = static_cast<int64_t>(event.tfinger.fingerId);
      auto found = std::find_if(touches_.begin(), touches_.end(), [&](const TouchPoint& t) { return t.finger == finger; });
      if (event.type == SDL_FINGERUP) {
        if (found != touches_.end()) touches_.erase(found);
        break;
      }
      // Only a finger going down counts as a new touch. Motion of a finger not yet in touches_
      // still adds it to the list.
      if (event.type == SDL_FINGERDOWN) input.NoteTouch();
      if (found != touches_.end()) found->position = position;
      else touches_.push_back({finger, position});
      break;
    }
    default: break;
  }
}

int SdlInput::AddEventListener(EventListener listener) {
  // Ids count upwards, so removing a listener does not free its id for a later one.
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void SdlInput::RemoveEventListener(int id) {
  // An id that is not in the list removes nothing, so removing twice is harmless.
  std::erase_if(listeners_, [&](const auto& entry) { return entry.first == id; });
}

std::function<std::unique_ptr<InputBackend>()> SdlInput::Remaker() const {
  // Captures the runtime and not this object, so the function can be called after this back-end is
  // gone, but not after the runtime is. The new back-end starts without the old one's listeners
  // and touches.
  return [&runtime = runtime_] { return std::make_unique<SdlInput>(runtime); };
}

// Gives null when the current back-end is of another type, such as ScriptedInput, so callers must
// check.
SdlInput* FindSdlInput(Runtime& runtime) { return dynamic_cast<SdlInput*>(runtime.GetInput().Backend()); }

}  // namespace morkel
