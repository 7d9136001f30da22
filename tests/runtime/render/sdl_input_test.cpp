// sdl_input_test.cpp: SDL events turned into input, fed as made-up events (no window needed).
#include "runtime/core/core.h"
#include "runtime/input/input.h"
#include "runtime/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace morkel {
namespace {

// Feeds hand-built SDL events to an SdlInput backend and checks what the runtime's Input reports
// from them, with no window open. The constructor gives the backend to Input and keeps a plain
// pointer to it, so Feed can push events straight in. Frame then begins a new input frame, and the
// checks on keys, mouse, text and the touch flag read Input after that call. MapKey, Touches and
// the quit request are read from their owners directly.
class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() {
    auto backend = std::make_unique<SdlInput>(runtime_);
    // The pointer must be taken before the move below, which leaves `backend` empty; from then on
    // Input owns the object.
    sdl_ = backend.get();
    runtime_.GetInput().SetBackend(std::move(backend));
  }
  Input& In() { return runtime_.GetInput(); }
  void Feed(const SDL_Event& event) { sdl_->HandleEvent(In(), event); }
  void Frame() { In().BeginFrame(0); }

  // The event starts zeroed, so the fields not set here read as 0 rather than as leftover memory.
  static SDL_Event Key(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    return event;
  }
  // x and y are fractions of the window, 0 to 1 from the top left, as SDL reports fingers. The
  // fixed finger id lets a later FINGERUP match its FINGERDOWN.
  static SDL_Event Finger(SDL_TouchID touch, Uint32 type, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.fingerId = 1;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
  }

  // Declared before scope_, which is built from it and must be destroyed first.
  Runtime runtime_{{.name = "sdl", .captureLog = true, .echoLog = false}};
  RuntimeScope scope_{runtime_};
  SdlInput* sdl_ = nullptr;
};

TEST_F(SdlInputTest, KeysMapToOurCodes) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode ours;
  };
  // Keypad keys and the comma are compared by number through a cast. The last case is a key with
  // no counterpart, which must give None.
  for (const Case& c : {Case{SDLK_a, KeyCode::A}, Case{SDLK_z, KeyCode::Z}, Case{SDLK_0, KeyCode::Alpha0},
                        Case{SDLK_RETURN, KeyCode::Return}, Case{SDLK_ESCAPE, KeyCode::Escape},
                        Case{SDLK_TAB, KeyCode::Tab}, Case{SDLK_BACKSPACE, KeyCode::Backspace},
                        Case{SDLK_SPACE, KeyCode::Space}, Case{SDLK_DELETE, KeyCode::Delete},
                        Case{SDLK_UP, KeyCode::UpArrow}, Case{SDLK_LEFT, KeyCode::LeftArrow},
                        Case{SDLK_LSHIFT, KeyCode::LeftShift}, Case{SDLK_RCTRL, KeyCode::RightControl},
                        Case{SDLK_LALT, KeyCode::LeftAlt}, Case{SDLK_F1, KeyCode::F1}, Case{SDLK_F12, KeyCode::F12},
                        Case{SDLK_PAGEDOWN, KeyCode::PageDown}, Case{SDLK_KP_ENTER, static_cast<KeyCode>(271)},
                        Case{SDLK_KP_5, static_cast<KeyCode>(261)}, Case{SDLK_COMMA, static_cast<KeyCode>(',')},
                        Case{SDLK_VOLUMEUP, KeyCode::None}})
    EXPECT_EQ(SdlInput::MapKey(c.sdl), c.ours) << SDL_GetKeyName(c.sdl);
}

TEST_F(SdlInputTest, KeyPressesReachTheFrameAndRepeatsDoNotPressAgain) {
  Feed(Key(SDLK_e, true));
  Frame();
  EXPECT_TRUE(In().GetKeyDown(KeyCode::E));
  // A repeat arrives while the key is still held, so GetKey stays true but GetKeyDown must not
  // fire a second time.
  Feed(Key(SDLK_e, true, true));
  Frame();
  EXPECT_TRUE(In().GetKey(KeyCode::E));
  EXPECT_FALSE(In().GetKeyDown(KeyCode::E));
  Feed(Key(SDLK_e, false));
  Frame();
  EXPECT_TRUE(In().GetKeyUp(KeyCode::E));
}

TEST_F(SdlInputTest, PointerPositionsRunFromTheBottomLeft) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  // SDL counts y from the top, so 20 becomes 720 - 20 = 700, and the downward yrel of 3 becomes
  // -3.
  motion.motion.x = 100;
  motion.motion.y = 20;
  motion.motion.xrel = 5;
  motion.motion.yrel = 3;
  Feed(motion);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  // SDL numbers the right button 3, while Input knows it as button 1.
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.x = 100;
  press.button.y = 20;
  Feed(press);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  // A flipped wheel reports its amount with the opposite sign, so 2 has to arrive as -2.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Feed(wheel);
  Frame();
  EXPECT_EQ(In().MousePosition(), Vec2(100, 700)) << "a headless screen is 720 pixels high";
  EXPECT_EQ(In().MouseDelta(), Vec2(5, -3)) << "moving down the window is negative y";
  EXPECT_TRUE(In().GetMouseButtonDown(1));
  EXPECT_FLOAT_EQ(In().MouseScroll(), -2);
}

TEST_F(SdlInputTest, OnlyARealFingerCountsAsATouch) {
  // A finger made up from the mouse, and a mouse press made up from a finger: the pointer moves, yet
  // no touch is seen.
  Feed(Finger(SDL_MOUSE_TOUCHID, SDL_FINGERDOWN, 0.5f, 0.5f));
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  // This id is how SDL marks a mouse event that it made from a touch.
  press.button.which = SDL_TOUCH_MOUSEID;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 10;
  press.button.y = 10;
  Feed(press);
  Frame();
  EXPECT_FALSE(In().TouchSeen());
  EXPECT_TRUE(In().GetMouseButtonDown(0));
  EXPECT_TRUE(sdl_->Touches().empty());

  Feed(Finger(7, SDL_FINGERDOWN, 0.25f, 0.75f));
  ASSERT_EQ(sdl_->Touches().size(), 1u);
  // On a 1280 x 720 screen, 0.25 * 1280 = 320, and y turns over: (1 - 0.75) * 720 = 180.
  EXPECT_EQ(sdl_->Touches()[0].position, Vec2(320, 180));
  Frame();
  EXPECT_TRUE(In().TouchSeen());
  Feed(Finger(7, SDL_FINGERUP, 0.25f, 0.75f));
  EXPECT_TRUE(sdl_->Touches().empty());
  Frame();
  EXPECT_TRUE(In().TouchSeen()) << "for good";
}

TEST_F(SdlInputTest, TextArrivesAndClosingTheWindowQuits) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The last two bytes are one UTF-8 character, so this checks that multi-byte text arrives whole.
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "h\xC3\xA9");
  Feed(text);
  int heard = 0;
  // Added after the text event and removed before the second close, so of the three events fed it
  // hears only the first close.
  int id = sdl_->AddEventListener([&](const SDL_Event&) { ++heard; });
  EXPECT_FALSE(runtime_.QuitRequested());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  Feed(close);
  sdl_->RemoveEventListener(id);
  Feed(close);
  Frame();
  EXPECT_EQ(In().InputString(), "h\xC3\xA9");
  EXPECT_TRUE(runtime_.QuitRequested());
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(FindSdlInput(runtime_), sdl_);
}

}  // namespace
}  // namespace morkel
