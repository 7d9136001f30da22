// input_test.cpp: the input frame model, the touch-controls layer's derived names, the joystick layer
// and key names.
#include "runtime/input/input.h"

#include "runtime/core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace morkel {
namespace {

// What a source does between two frames: a list of held-state writes, applied in order.
struct FrameStep {
  // An initializer_list does not own its elements. They live as long as the table because the
  // table is initialised directly with braces; a row assigned from a temporary list would be left
  // pointing at nothing.
  std::initializer_list<bool> writes;
  // What is expected after the frame begins. Both edges can be true at once, with the button held
  // or not, so they cannot be worked out by comparing the held state of two frames.
  bool held, down, up;
};

// The same sequence for every source whose edges come from its own held-state changes.
const FrameStep kSteps[] = {
    {{}, false, false, false},
    {{true}, true, true, false},
    {{}, true, false, false},
    {{true}, true, false, false},  // writing the held state again is no edge
    {{false}, false, false, true},
    {{}, false, false, false},
    {{true, false}, false, true, true},  // a tap between two frames is pressed and released
    {{}, false, false, false},
    {{true}, true, true, false},
    {{false, true}, true, true, true},  // let go and pressed again between two frames
    {{false}, false, false, true},
};

// Pairs a way of writing with a way of reading, so one sequence of steps can run against every
// kind of button. The two need not match in kind: a mouse button is also read back as a key.
struct Source {
  const char* name;
  std::function<void(Input&, bool)> write;
  std::function<ButtonState(const Input&)> read;
};

TEST(InputTest, HeldPressedReleasedOverFrames) {
  const Source sources[] = {
      {"key", [](Input& in, bool d) { in.SetKey(KeyCode::C, d); },
       [](const Input& in) { return ButtonState{in.GetKey(KeyCode::C), in.GetKeyDown(KeyCode::C), in.GetKeyUp(KeyCode::C)}; }},
      {"mouse button", [](Input& in, bool d) { in.SetMouseButton(1, d); },
       [](const Input& in) {
         return ButtonState{in.GetMouseButton(1), in.GetMouseButtonDown(1), in.GetMouseButtonUp(1)};
       }},
      {"mouse button as key", [](Input& in, bool d) { in.SetMouseButton(0, d); },
       [](const Input& in) {
         return ButtonState{in.GetKey(KeyCode::Mouse0), in.GetKeyDown(KeyCode::Mouse0), in.GetKeyUp(KeyCode::Mouse0)};
       }},
      {"joystick button", [](Input& in, bool d) { in.Joystick().SetButton("Fire3", d); },
       [](const Input& in) {
         const InputLayer& j = in.Joystick();
         return ButtonState{j.GetButton("Fire3"), j.GetButtonDown("Fire3"), j.GetButtonUp("Fire3")};
       }},
  };
  for (const Source& source : sources) {
    // A fresh input for each source keeps a button left down by one from leaking into the next.
    // The steps themselves share it, as each starts from the state the last one left.
    Input input;
    double time = 0;
    int frame = 0;
    for (const FrameStep& step : kSteps) {
      for (bool write : step.writes) source.write(input, write);
      // All writes of the step come first and this call turns them into the frame's state. The
      // reads afterwards see that state and leave it unchanged, so their order does not matter.
      input.BeginFrame(time += 0.02);
      const ButtonState state = source.read(input);
      EXPECT_EQ(state.held, step.held) << source.name << " frame " << frame;
      EXPECT_EQ(state.down, step.down) << source.name << " frame " << frame;
      EXPECT_EQ(state.up, step.up) << source.name << " frame " << frame;
      ++frame;
    }
  }
}

TEST(InputTest, WritesBecomeVisibleAtTheNextFrameOnly) {
  Input input;
  // Opens a frame before anything is written. The writes below therefore fall inside a running
  // frame and must stay hidden until the next one, so that all code in a frame sees the same
  // input.
  input.BeginFrame(0);
  input.SetKey(KeyCode::F, true);
  input.AddMouseDelta({5, 0});
  input.Joystick().SetAxis("Horizontal", 1);
  EXPECT_FALSE(input.GetKey(KeyCode::F));
  EXPECT_FALSE(input.GetKeyDown(KeyCode::F));
  EXPECT_EQ(input.MouseDelta(), Vec2(0, 0));
  EXPECT_EQ(input.Joystick().GetAxis("Horizontal"), 0);
  input.BeginFrame(0.02);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::F));
  EXPECT_EQ(input.MouseDelta(), Vec2(5, 0));
  EXPECT_EQ(input.Joystick().GetAxis("Horizontal"), 1);
}

// A named button made of several sources (keys and the override) goes down with the first and up
// with the last; a tap of one source while another holds the button makes no edge.
TEST(InputTest, NamedButtonFromSeveralSources) {
  // Three sources that all feed "Fire1": a mouse button, a key and the override.
  enum Write { Mouse0Down, Mouse0Up, CtrlDown, CtrlUp, OverrideDown, OverrideUp };
  struct Step {
    std::initializer_list<Write> writes;
    bool held, down, up;
  };
  // The ninth row differs from a single key. Mouse0 is the only source then, and is let go and
  // pressed again between two frames. The named button is held at the end of both frames and shows
  // no edge, while the same writes to one key give both. From a released state, as in the fifth
  // row, a tap does give both edges.
  const Step steps[] = {
      {{Mouse0Down}, true, true, false},
      {{CtrlDown}, true, false, false},
      {{Mouse0Up}, true, false, false},
      {{CtrlUp}, false, false, true},
      {{CtrlDown, CtrlUp}, false, true, true},
      {{OverrideDown}, true, true, false},
      {{CtrlDown, CtrlUp}, true, false, false},
      {{Mouse0Down, OverrideUp}, true, false, false},
      {{Mouse0Up, Mouse0Down}, true, false, false},
      {{Mouse0Up}, false, false, true},
      {{OverrideDown, OverrideUp}, false, true, true},
  };
  // One input runs through all rows, so each row depends on those before it. A row added or moved
  // changes what the later ones should expect.
  Input input;
  int frame = 0;
  for (const Step& step : steps) {
    for (Write write : step.writes) {
      switch (write) {
        case Mouse0Down: input.SetMouseButton(0, true); break;
        case Mouse0Up: input.SetMouseButton(0, false); break;
        case CtrlDown: input.SetKey(KeyCode::LeftControl, true); break;
        case CtrlUp: input.SetKey(KeyCode::LeftControl, false); break;
        case OverrideDown: input.SetButtonOverride("Fire1", true); break;
        case OverrideUp: input.SetButtonOverride("Fire1", false); break;
      }
    }
    input.BeginFrame(frame * 0.02);
    EXPECT_EQ(input.GetButton("Fire1"), step.held) << "frame " << frame;
    EXPECT_EQ(input.GetButtonDown("Fire1"), step.down) << "frame " << frame;
    EXPECT_EQ(input.GetButtonUp("Fire1"), step.up) << "frame " << frame;
    ++frame;
  }
}

TEST(InputTest, DefaultButtonBindings) {
  const struct {
    KeyCode key;
    const char* button;
  } cases[] = {
      {KeyCode::Space, "Jump"},     {KeyCode::Mouse0, "Fire1"}, {KeyCode::LeftControl, "Fire1"},
      {KeyCode::Mouse1, "Fire2"},   {KeyCode::LeftAlt, "Fire2"}, {KeyCode::Mouse2, "Fire3"},
      {KeyCode::Return, "Submit"},  {KeyCode::Escape, "Cancel"},
  };
  for (const auto& c : cases) {
    Input input;
    input.SetKey(c.key, true);
    input.BeginFrame(0);
    // Every binding is checked for every key, so a key that also pressed a foreign button would
    // fail here. Mouse buttons are written through their key codes and reach the named buttons
    // that way too.
    for (const ButtonBinding& binding : kButtonBindings)
      EXPECT_EQ(input.GetButton(binding.name), binding.name == c.button) << KeyCodeName(c.key) << " " << binding.name;
  }
  Input input;
  input.SetKey(KeyCode::LeftShift, true);  // the sprint key belongs to no named button
  input.BeginFrame(0);
  for (const ButtonBinding& binding : kButtonBindings) EXPECT_FALSE(input.GetButton(binding.name)) << binding.name;
}

TEST(InputTest, KeyAxesAreDigital) {
  // Opposite keys cancel to 0, while two keys for the same direction do not add up: A with
  // LeftArrow gives -1 and not -2. The two axes are independent, so D with S gives 1 and -1, a
  // diagonal that is not shortened to length 1.
  const struct {
    std::initializer_list<KeyCode> held;
    float horizontal, vertical;
  } cases[] = {
      {{}, 0, 0},
      {{KeyCode::A}, -1, 0},
      {{KeyCode::D}, 1, 0},
      {{KeyCode::LeftArrow}, -1, 0},
      {{KeyCode::RightArrow}, 1, 0},
      {{KeyCode::A, KeyCode::D}, 0, 0},
      {{KeyCode::A, KeyCode::RightArrow}, 0, 0},
      {{KeyCode::A, KeyCode::LeftArrow}, -1, 0},
      {{KeyCode::W}, 0, 1},
      {{KeyCode::S}, 0, -1},
      {{KeyCode::UpArrow, KeyCode::DownArrow}, 0, 0},
      {{KeyCode::D, KeyCode::S}, 1, -1},
  };
  for (const auto& c : cases) {
    Input input;
    for (KeyCode key : c.held) input.SetKey(key, true);
    input.BeginFrame(0);
    std::string keys;
    for (KeyCode key : c.held) keys += KeyCodeName(key) + " ";
    EXPECT_EQ(input.GetAxis("Horizontal"), c.horizontal) << keys;
    EXPECT_EQ(input.GetAxis("Vertical"), c.vertical) << keys;
    // The plain and the raw axis agree already in the first frame, which shows that keys are not
    // eased in over time.
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), c.horizontal) << keys;
  }
}

TEST(InputTest, MouseAxesFollowTheFramesMovement) {
  Input input;
  // Movements within one frame are added up: 10 and 5 give 15 across. The axes report a hundredth
  // of the movement, so 15 becomes 0.15 and -20 becomes -0.2.
  input.AddMouseDelta({10, -20});
  input.AddMouseDelta({5, 0});
  input.SetMousePosition({320, 240});
  input.BeginFrame(0);
  EXPECT_EQ(input.MouseDelta(), Vec2(15, -20));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.15f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -0.2f);
  input.BeginFrame(0.02);
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
  EXPECT_EQ(input.MouseDelta(), Vec2(0, 0));
  EXPECT_EQ(input.MousePosition(), Vec2(320, 240));  // the position stays; the movement does not
}

// The player's sensitivity multiplies the mouse axes (and nothing else), within its bounds.
TEST(InputTest, TheMouseSensitivityScalesOnlyTheMouseAxes) {
  // With a movement of 20 the axis is 0.2 at factor 1 and 0.5 at 2.5. Factors of 0 and 1000 lie
  // outside the bounds and are brought to the nearer one, so the mouse can never be switched off
  // this way. NaN compares false with every bound, so it needs its own handling; it leaves the
  // factor at 1.
  const struct {
    float factor, expectedX;
  } cases[] = {
      {1, 0.2f}, {2.5f, 0.5f}, {0.0f, 0.2f * Input::kMinMouseSensitivity},
      {1000, 0.2f * Input::kMaxMouseSensitivity}, {std::nanf(""), 0.2f},
  };
  for (const auto& c : cases) {
    Input input;
    input.SetMouseSensitivity(c.factor);
    input.AddMouseDelta({20, 0});
    input.SetKey(KeyCode::D, true);
    input.BeginFrame(0);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), c.expectedX) << c.factor;
    // The key axis is read in the same frame to show that no factor reaches it.
    EXPECT_EQ(input.GetAxis("Horizontal"), 1) << c.factor;
  }
}

// The override combines with the keys' value by the larger magnitude (the keys' on a tie).
TEST(InputTest, AxisOverridesCombineWithKeys) {
  // Key D gives 1 and beats -0.5. A gives -1 against an override of 1, a tie that the key wins. On
  // a mouse axis a movement of 10 is only 0.1 and loses to 5, while -1000 is -10 and wins by
  // magnitude despite its sign.
  const struct {
    const char* axis;
    KeyCode held;
    Vec2 mouseDelta;
    float override, expected;
  } cases[] = {
      {"Horizontal", KeyCode::None, {0, 0}, -0.5f, -0.5f},
      {"Horizontal", KeyCode::D, {0, 0}, -0.5f, 1},
      {"Horizontal", KeyCode::A, {0, 0}, 1, -1},
      {"Horizontal", KeyCode::None, {0, 0}, 3, 1},  // clamped to the axis range
      {"Vertical", KeyCode::None, {0, 0}, -7, -1},
      {"Mouse X", KeyCode::None, {10, 0}, 5, 5},  // look axes are not clamped
      {"Mouse X", KeyCode::None, {-1000, 0}, 5, -10},
      {"Mouse Y", KeyCode::None, {0, 0}, -0.25f, -0.25f},
  };
  for (const auto& c : cases) {
    Input input;
    if (c.held != KeyCode::None) input.SetKey(c.held, true);
    input.AddMouseDelta(c.mouseDelta);
    input.SetAxisOverride(c.axis, c.override);
    input.BeginFrame(0);
    EXPECT_FLOAT_EQ(input.GetAxis(c.axis), c.expected) << c.axis << " " << c.override;
  }
}

TEST(InputTest, OverridesStayUntilSetAgain) {
  Input input;
  input.SetAxisOverride("Vertical", 0.75f);
  input.SetButtonOverride("Jump", true);
  input.BeginFrame(0);
  // No write comes between these two frames. The values stay, but the press was an edge of the
  // first frame and is gone in the second.
  input.BeginFrame(0.02);
  EXPECT_EQ(input.GetAxis("Vertical"), 0.75f);
  EXPECT_TRUE(input.GetButton("Jump"));
  EXPECT_FALSE(input.GetButtonDown("Jump"));
  // An override has no time limit. Whoever sets it must also set it back, and that release then
  // shows as an ordinary edge.
  input.SetAxisOverride("Vertical", 0);
  input.SetButtonOverride("Jump", false);
  input.BeginFrame(0.04);
  EXPECT_EQ(input.GetAxis("Vertical"), 0);
  EXPECT_TRUE(input.GetButtonUp("Jump"));
}

TEST(InputTest, UnknownNamesAndBadValuesAreIgnored) {
  // This log is not the test's own: capture and echo are switched here and put back below, so that
  // later tests find them as expected. Clearing first keeps older lines out of the count.
  Log& log = CurrentLog();
  log.SetCapture(true);
  log.SetEcho(false);
  log.ClearCapture();
  Input input;
  // A good value first. It gives the NaN something to overwrite, and the check for 0.5 further
  // down shows that a refused write keeps the old value and does not reset it to 0.
  input.SetAxisOverride("Horizontal", 0.5f);
  input.SetAxisOverride("Horizontal", std::nanf(""));
  input.SetAxisOverride("Sideways", 1);
  input.SetButtonOverride("Touch Fire1", true);  // a joystick name, not a touch-controls one
  input.SetKey(static_cast<KeyCode>(kKeyCodeLimit), true);
  input.SetKey(static_cast<KeyCode>(-1), true);
  input.SetMouseButton(kMouseButtonCount, true);
  input.Joystick().SetAxis("Mouse X", 1);
  input.Joystick().SetAxis("Touch X", INFINITY);
  input.BeginFrame(0);
  // One message for each refused write: the NaN, two unknown names in the touch-controls layer,
  // two key codes out of range, the mouse button, the look axis the joystick lacks and the
  // infinite value. The valid 0.5 adds none.
  EXPECT_EQ(log.Count("input: ignored"), 8u);
  log.SetCapture(false);
  log.SetEcho(true);
  log.ClearCapture();

  EXPECT_EQ(input.GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(input.GetAxis("Sideways"), 0);
  EXPECT_FALSE(input.GetButton("Touch Fire1"));
  // Reading out of range must be as harmless as writing: the answer is false at both ends of the
  // range, and never a read outside the table.
  EXPECT_FALSE(input.GetKey(static_cast<KeyCode>(kKeyCodeLimit)));
  EXPECT_FALSE(input.GetKeyDown(static_cast<KeyCode>(-1)));
  EXPECT_FALSE(input.GetMouseButton(kMouseButtonCount));
  EXPECT_FALSE(input.GetMouseButton(-1));
  EXPECT_EQ(input.Joystick().GetAxis("Mouse X"), 0);
  EXPECT_EQ(input.Joystick().GetAxis("Touch X"), 0);
}

// The on-screen joystick layer and the touch-controls layer share names but no state.
TEST(InputTest, JoystickLayerIsSeparate) {
  // Both layers are written under the same names and read back side by side, so a value that
  // crossed from one to the other would show at once.
  Input input;
  input.Joystick().SetAxis("Horizontal", -1);
  input.Joystick().SetAxis("Touch X", 2.5f);
  input.Joystick().SetButton("Jump", true);
  input.Joystick().SetButton("Submit", true);
  input.BeginFrame(0);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  EXPECT_EQ(input.GetAxis("Touch X"), 0);
  EXPECT_FALSE(input.GetButton("Jump"));
  EXPECT_FALSE(input.GetButtonDown("Submit"));
  EXPECT_EQ(input.Joystick().GetAxis("Horizontal"), -1);
  // This joystick axis passes on 2.5 as it was written, without a limit of 1.
  EXPECT_EQ(input.Joystick().GetAxis("Touch X"), 2.5f);
  EXPECT_TRUE(input.Joystick().GetButtonDown("Jump"));
  EXPECT_TRUE(input.Joystick().GetButtonDown("Submit"));

  input.SetKey(KeyCode::D, true);
  input.SetKey(KeyCode::Space, true);
  input.SetKey(KeyCode::Mouse1, true);
  input.BeginFrame(0.02);
  EXPECT_EQ(input.GetAxis("Horizontal"), 1);
  // Key D moved the axis of the same name in the other layer. The joystick still reports -1, which
  // nobody has written since the first frame, so its values last until they are set again.
  EXPECT_EQ(input.Joystick().GetAxis("Horizontal"), -1);
  EXPECT_TRUE(input.GetButtonDown("Fire2"));
  // Mouse1 is bound to "Fire2" in the touch-controls layer alone. Key bindings do not feed the
  // joystick.
  EXPECT_FALSE(input.Joystick().GetButton("Fire2"));
  EXPECT_TRUE(input.Joystick().GetButton("Jump"));
  EXPECT_FALSE(input.Joystick().GetButtonDown("Jump"));
  EXPECT_FALSE(input.Joystick().HasAxis("Mouse X"));
  EXPECT_TRUE(input.Joystick().HasButton("Touch Fire1"));
}

TEST(InputTest, TouchSeenOnlyByARealTouch) {
  Input input;
  // Everything a mouse or an on-screen button can do comes first: moving, clicking and even a
  // joystick button with Touch in its name. None of it may count as a touch.
  input.SetMousePosition({10, 10});
  input.AddMouseDelta({3, 4});
  input.SetMouseButton(0, true);
  input.SetMouseButton(0, false);
  input.Joystick().SetButton("Touch Fire1", true);
  input.BeginFrame(0);
  input.BeginFrame(0.02);
  EXPECT_FALSE(input.TouchSeen());
  input.NoteTouch();
  EXPECT_FALSE(input.TouchSeen());  // like every write, from the next frame
  input.BeginFrame(0.04);
  EXPECT_TRUE(input.TouchSeen());
  // Once seen, a touch stays seen, although no new one was noted for this frame.
  input.BeginFrame(0.06);
  EXPECT_TRUE(input.TouchSeen());
}

TEST(InputTest, TextAndScrollAreOfOneFrame) {
  Input input;
  // Text pieces are joined in the order they came, and letters of more than one byte pass through
  // unchanged. Scrolling is summed with its sign, so 1 and -3 give -2.
  input.AddText("hé");
  input.AddText("llo");
  input.AddScroll(1);
  input.AddScroll(-3);
  input.BeginFrame(0);
  EXPECT_EQ(input.InputString(), "héllo");
  EXPECT_EQ(input.MouseScroll(), -2);
  // Neither is a lasting state like a held key. An empty frame must clear them, or the same text
  // would be entered again in every frame.
  input.BeginFrame(0.02);
  EXPECT_EQ(input.InputString(), "");
  EXPECT_EQ(input.MouseScroll(), 0);
}

TEST(InputTest, CursorStateIsKept) {
  Input input;
  EXPECT_FALSE(input.CursorLocked());
  EXPECT_TRUE(input.CursorVisible());
  // Unlike text and movement, the cursor settings must survive the start of a frame.
  input.SetCursorLocked(true);
  input.SetCursorVisible(false);
  input.BeginFrame(0);
  EXPECT_TRUE(input.CursorLocked());
  EXPECT_FALSE(input.CursorVisible());
}

TEST(InputTest, BackendIsPolledAtTheStartOfTheFrame) {
  // A backend that notes when it is polled. Input takes ownership of it, so the times are kept in
  // a vector outside, which is declared before the input and therefore outlives it.
  struct Recorder : InputBackend {
    std::vector<double>* times;
    explicit Recorder(std::vector<double>* t) : times(t) {}
    void Poll(Input& input, double time) override {
      times->push_back(time);
      // Writes R as released in the first poll and as pressed in the second, which gives an edge
      // in a known frame.
      input.SetKey(KeyCode::R, times->size() == 2);
    }
  };
  std::vector<double> times;
  Input input;
  input.SetBackend(std::make_unique<Recorder>(&times));
  input.BeginFrame(0.5);
  EXPECT_FALSE(input.GetKey(KeyCode::R));
  input.BeginFrame(0.52);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::R));  // what the poll records counts in the same frame
  EXPECT_EQ(times, (std::vector<double>{0.5, 0.52}));
  // Null takes the backend away. Frames go on without a poll, so the number of recorded times
  // stays at two.
  input.SetBackend(nullptr);
  input.BeginFrame(0.54);
  EXPECT_EQ(times.size(), 2u);
}

TEST(KeyCodeTest, NamesAndCodes) {
  // Letters and names ignore case. A single digit means the digit key, so "9" is Alpha9, while a
  // longer number is read as a code: "102" is F. Codes below ten need the leading zero for that
  // reason, as in "05". The highest code is 329; "330" and names past the ends, such as F13 or
  // Mouse7, give no key.
  const struct {
    const char* name;
    std::optional<KeyCode> key;
  } parse[] = {
      {"F", KeyCode::F},
      {"f", KeyCode::F},
      {"102", KeyCode::F},
      {"0", KeyCode::Alpha0},
      {"9", KeyCode::Alpha9},
      {"Alpha5", KeyCode::Alpha5},
      {"Space", KeyCode::Space},
      {"return", KeyCode::Return},
      {"LeftShift", KeyCode::LeftShift},
      {"304", KeyCode::LeftShift},
      {"F1", KeyCode::F1},
      {"F12", KeyCode::F12},
      {"Mouse6", KeyCode::Mouse6},
      {"05", static_cast<KeyCode>(5)},
      {"329", KeyCode::Mouse6},
      {"330", std::nullopt},
      {"F13", std::nullopt},
      {"F0", std::nullopt},
      {"Mouse7", std::nullopt},
      {"Mouse", std::nullopt},
      {"-1", std::nullopt},
      {"?", std::nullopt},
      {"", std::nullopt},
      {"Shift", std::nullopt},
  };
  for (const auto& c : parse) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << '"' << c.name << '"';

  // The codes the game's data uses.
  EXPECT_EQ(static_cast<int>(KeyCode::C), 99);
  // These numbers are fixed by data outside the code. Reordering or renumbering the enum would
  // change which keys that data means.
  EXPECT_EQ(static_cast<int>(KeyCode::F), 102);
  EXPECT_EQ(static_cast<int>(KeyCode::V), 118);
  EXPECT_EQ(static_cast<int>(KeyCode::Z), 122);
  EXPECT_EQ(static_cast<int>(KeyCode::F12), 293);
  EXPECT_EQ(static_cast<int>(KeyCode::Mouse6), 329);

  EXPECT_EQ(KeyCodeName(KeyCode::F), "F");
  EXPECT_EQ(KeyCodeName(KeyCode::Alpha3), "3");
  EXPECT_EQ(KeyCodeName(KeyCode::F10), "F10");
  EXPECT_EQ(KeyCodeName(KeyCode::Mouse2), "Mouse2");
  // A code without a name is written as its number.
  EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(45)), "45");
  // The zero is needed for the way back: "5" would be read as the digit key Alpha5 and not as code
  // 5.
  EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(5)), "05");
  // Every code has a name that reads back as itself.
  for (int code = 0; code < kKeyCodeLimit; ++code) {
    // Codes without an enumerator are included on purpose, since any number in the range can be
    // stored as a name and read again.
    const KeyCode key = static_cast<KeyCode>(code);
    EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key) << code << " " << KeyCodeName(key);
  }
}

}  // namespace
}  // namespace morkel

namespace morkel {
namespace {

// The keyboard's physical keys reach the codes bound to them: a rebound code leaves its own key, a
// key may make two codes, and a bot's SetKey still writes the code itself.
TEST(InputTest, PhysicalKeysReachTheCodesBoundToThem) {
  Input input;
  // The first argument is the code that the game asks for, the second the physical key that makes
  // it. The up arrow now makes W and, as its own code was not rebound, UpArrow too. The physical W
  // key makes nothing any more.
  input.SetKeyBinding(KeyCode::W, KeyCode::UpArrow);
  input.SetKeyBinding(KeyCode::Space, KeyCode::Mouse4);
  // Bound to None, the code can no longer be made from the keyboard, not even by its own key.
  input.SetKeyBinding(KeyCode::E, KeyCode::None);
  struct Case {
    KeyCode physical;
    std::vector<KeyCode> held;
  };
  for (const Case& c : {Case{KeyCode::UpArrow, {KeyCode::W, KeyCode::UpArrow}}, Case{KeyCode::W, {}},
                        Case{KeyCode::E, {}}, Case{KeyCode::Mouse4, {KeyCode::Space, KeyCode::Mouse4}},
                        Case{KeyCode::S, {KeyCode::S}}}) {
    input.SetPhysicalKey(c.physical, true);
    input.BeginFrame(0);
    // All six codes are checked for each key, so a key that makes one code too many fails as
    // surely as one that makes too few. S is the untouched case and still makes itself.
    for (KeyCode code : {KeyCode::W, KeyCode::UpArrow, KeyCode::Space, KeyCode::Mouse4, KeyCode::E, KeyCode::S})
      EXPECT_EQ(input.GetKey(code), std::find(c.held.begin(), c.held.end(), code) != c.held.end())
          << KeyCodeName(c.physical) << " -> " << KeyCodeName(code);
    // The key is let go before the next case, and the frame after it makes that count. Otherwise
    // its codes would still be held when the next key is tested.
    input.SetPhysicalKey(c.physical, false);
    input.BeginFrame(0);
  }
  // Writes the code directly and passes by the bindings. The physical W key would have no effect
  // at this point, yet the code is held.
  input.SetKey(KeyCode::W, true);
  input.BeginFrame(0);
  EXPECT_TRUE(input.GetKey(KeyCode::W));
  EXPECT_EQ(input.KeyBinding(KeyCode::W), KeyCode::UpArrow);
  // After the reset, each code is made by its own key again, as the check for W shows.
  input.ResetKeyBindings();
  EXPECT_EQ(input.KeyBinding(KeyCode::W), KeyCode::W);
}

TEST(InputTest, InvertedLookTurnsTheVerticalMouseAxis) {
  Input input;
  // Both passes use the same input, so the movement has to be added again each time: it was used
  // up by the frame before. A movement of 10 gives 0.1, and inverting changes only its sign. The
  // horizontal axis stays at 0.03 in both passes.
  for (bool inverted : {false, true}) {
    input.SetInvertLook(inverted);
    input.AddMouseDelta({3, 10});
    input.BeginFrame(0);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), inverted ? -0.1f : 0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.03f);
  }
}

}  // namespace
}  // namespace morkel
