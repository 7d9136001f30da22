// scripted_input_test.cpp: the input script format (golden text, error lines) and replay by frame.
#include "runtime/input/scripted_input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morkel {
namespace {

// Checks scripted input from both ends: as text that is parsed, listed and written back, and as
// events replayed through Input frame by frame. The text tests go from Parse to Pending and
// ToText, then feed the written text to a second script and expect equal events. The replay tests
// share a fixture whose ScriptedInput is the backend of an Input; each Frame polls it at the
// current time, after which the key, axis and button queries show what was applied. Events are
// kept in time order, and those of one time stay in the order they were added.
constexpr const char* kScript =
    "# every kind of event\n"
    "\n"
    "0.5 key F down\n"
    "0.6 key 102 up   # by number\n"
    "  0.7 key leftshift down\n"
    "0.75 key Mouse1 down\r\n"
    "1.0 axis Vertical 1\n"
    "1 axis Mouse X -2.5\n"
    "2.0 button Fire1 down\n"
    "2.0 mouse 320 240\n"
    "2.1 mousedelta 10 0\n"
    "2.2 mousebutton 2 up\n"
    "2.3 scroll -1\n"
    "3 text hello # world\\n\\\\done\n"
    "3 text  leading blank\n"
    "3 joystick axis Horizontal -1\n"
    "3 joystick axis Touch Y 0.125\n"
    "3 joystick button Jump down\n"
    "3 joystick button Touch Fire1 up\n"
    "4 touch\n"
    "0.1 key 05 down\n";

// The canonical form of kScript: comments, blank lines, indentation and the carriage return are
// gone, numbers take their shortest form (1.0 becomes 1) and keys their own spelling (102 becomes
// F, leftshift becomes LeftShift). The 0.1 line, last in the script, moves to the front, while the
// lines at time 3 keep their order.
constexpr const char* kGolden =
    "0.1 key 05 down\n"
    "0.5 key F down\n"
    "0.6 key F up\n"
    "0.7 key LeftShift down\n"
    "0.75 key Mouse1 down\n"
    "1 axis Vertical 1\n"
    "1 axis Mouse X -2.5\n"
    "2 button Fire1 down\n"
    "2 mouse 320 240\n"
    "2.1 mousedelta 10 0\n"
    "2.2 mousebutton 2 up\n"
    "2.3 scroll -1\n"
    "3 text hello # world\\n\\\\done\n"
    "3 text  leading blank\n"
    "3 joystick axis Horizontal -1\n"
    "3 joystick axis Touch Y 0.125\n"
    "3 joystick button Jump down\n"
    "3 joystick button Touch Fire1 up\n"
    "4 touch\n";

TEST(ScriptedInputTest, ParsesTheScriptForm) {
  ScriptedInput script;
  std::string error;
  ASSERT_TRUE(script.Parse(kScript, &error)) << error;
  EXPECT_EQ(script.ToText(), kGolden);

  const std::vector<ScriptedEvent> events = script.Pending();
  // Indices below count in time order, not script order: index 0 is the 0.1 event from the
  // script's last line, so the release of F, the script's second event, sits at index 2.
  ASSERT_EQ(events.size(), 19u);
  EXPECT_EQ(events[2].key, KeyCode::F);
  EXPECT_FALSE(events[2].down);
  EXPECT_EQ(events[6].name, "Mouse X");
  EXPECT_EQ(events[6].value, -2.5f);
  // In a text event # starts no comment, and the two escapes decode to a newline and a single
  // backslash.
  EXPECT_EQ(events[12].text, "hello # world\n\\done");
  // Just one blank separates the word text from its characters; the second blank belongs to the
  // text.
  EXPECT_EQ(events[13].text, " leading blank");
  EXPECT_EQ(events[17].kind, ScriptedEvent::Kind::JoystickButton);
  EXPECT_EQ(events[17].name, "Touch Fire1");

  ScriptedInput again;
  ASSERT_TRUE(again.Parse(script.ToText(), &error)) << error;
  EXPECT_EQ(again.Pending(), events);
}

TEST(ScriptedInputTest, BuilderMatchesTheScriptForm) {
  ScriptedInput built;
  // At sets the time for the calls chained after it until the next At, so Button and MouseMove
  // below both land at time 2.
  built.At(0.5).Key(KeyCode::F, true).At(0.6).Key(KeyCode::F, false);
  built.At(2).Button("Fire1", true).MouseMove({320, 240}).At(2.1).MouseDelta({10, 0}).MouseButton(2, false);
  // A real tab is given here, and ToText has to write it as an escape to keep the event on one
  // line.
  built.At(3).Text("a\tb").JoystickAxis("Touch X", 0.5f).JoystickButton("Fire3", true).Axis("Horizontal", -1);
  built.At(3.5).Scroll(2).Touch();
  EXPECT_EQ(built.ToText(),
            "0.5 key F down\n"
            "0.6 key F up\n"
            "2 button Fire1 down\n"
            "2 mouse 320 240\n"
            "2.1 mousedelta 10 0\n"
            "2.1 mousebutton 2 up\n"
            "3 text a\\tb\n"
            "3 joystick axis Touch X 0.5\n"
            "3 joystick button Fire3 down\n"
            "3 axis Horizontal -1\n"
            "3.5 scroll 2\n"
            "3.5 touch\n");
  ScriptedInput parsed;
  std::string error;
  ASSERT_TRUE(parsed.Parse(built.ToText(), &error)) << error;
  EXPECT_EQ(parsed.Pending(), built.Pending());
}

TEST(ScriptedInputTest, BadLinesLoadNothing) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0.5 key Foo down", "line 1: unknown key \"Foo\""},
      {"# fine\n0.5 key F down\n\n0.6 key F sideways", "line 4: expected key and down or up"},
      {"0.5 key F", "line 1: expected key and down or up"},
      {"0.5 key None down", "line 1: unknown key \"None\""},
      {"0.5 key 330 down", "line 1: unknown key \"330\""},
      {"-1 touch", "line 1: bad time \"-1\""},
      {"soon touch", "line 1: bad time \"soon\""},
      {"inf touch", "line 1: bad time \"inf\""},
      {"1", "line 1: missing event"},
      {"1 jump", "line 1: unknown event \"jump\""},
      {"1 touch now", "line 1: touch takes no values"},
      {"1 axis Sideways 1", "line 1: unknown axis \"Sideways\""},
      {"1 axis Touch X 1", "line 1: unknown axis \"Touch X\""},
      {"1 axis Horizontal", "line 1: expected axis name and value"},
      {"1 axis Horizontal abc", "line 1: bad value \"abc\""},
      {"1 axis Horizontal nan", "line 1: bad value \"nan\""},
      {"1 button Touch Fire1 down", "line 1: unknown button \"Touch Fire1\""},
      {"1 button Jump", "line 1: expected button name and down or up"},
      {"1 joystick axis Mouse X 1", "line 1: unknown joystick axis \"Mouse X\""},
      {"1 joystick button Cancel down", "line 1: unknown joystick button \"Cancel\""},
      {"1 joystick wiggle", "line 1: expected joystick axis or joystick button"},
      {"1 joystick", "line 1: expected joystick axis or joystick button"},
      {"1 mousebutton 7 down", "line 1: expected mouse button 0..6 and down or up"},
      {"1 mousebutton -1 down", "line 1: expected mouse button 0..6 and down or up"},
      {"1 mouse 10", "line 1: expected two numbers"},
      {"1 mousedelta 10 0 0", "line 1: expected two numbers"},
      {"1 scroll", "line 1: expected one number"},
      {"1 text", "line 1: text needs characters"},
      {"1 text ", "line 1: text needs characters"},
      {"1 text a\\qb", "line 1: bad escape in text"},
      {"1 text trailing\\", "line 1: bad escape in text"},
  };
  for (const auto& c : cases) {
    ScriptedInput script;
    script.At(0).Touch();
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(script.ToText(), "0 touch\n") << c.text;
    // The error pointer is optional; a caller that only wants the result may pass null.
    EXPECT_FALSE(script.Parse(c.text, nullptr));
  }
}

TEST(ScriptedInputTest, ParsesAFile) {
  ScriptedInput script;
  std::string error;
  ASSERT_TRUE(script.ParseFile(MORKEL_TEST_FIXTURES "/walk_and_shoot.txt", &error)) << error;
  EXPECT_EQ(script.Pending().size(), 6u);
  EXPECT_FALSE(script.ParseFile(MORKEL_TEST_FIXTURES "/missing.txt", &error));
  // A file that can't be opened is reported by name, so the message is useful without knowing the
  // caller.
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

// Frames at a fixed step of 0.02 s, the time summed frame by frame as the runtime does; frame n
// starts at n × 0.02 s.
class ScriptedReplayTest : public ::testing::Test {
 protected:
  // Takes the raw pointer before the move, since input_ owns the backend afterwards. script_ stays
  // usable only while input_ keeps that backend.
  void SetUp() override {
    auto backend = std::make_unique<ScriptedInput>();
    script_ = backend.get();
    input_.SetBackend(std::move(backend));
  }
  // Polls at the current time before advancing it, so once this returns, frame_ is the number of
  // the frame just begun and time_ is already the start of the next one.
  void Frame() {
    input_.BeginFrame(time_);
    time_ += 0.02;
    ++frame_;
  }
  Input input_;
  ScriptedInput* script_ = nullptr;
  double time_ = 0;
  // Starts at -1 so that the first Frame() call yields frame 0.
  int frame_ = -1;
};

TEST_F(ScriptedReplayTest, EventsApplyAtTheFramesTheyName) {
  std::string error;
  ASSERT_TRUE(script_->Parse("0 key W down\n"
                             "0.1 key F down\n"
                             "0.1 key F up\n"
                             "0.14 mousedelta 100 -50\n"
                             "0.2 touch\n"
                             "0.3 joystick button Jump down\n"
                             "0.3 joystick axis Vertical 0.5\n"
                             "0.41 button Fire2 down\n"
                             "0.5 key W up\n",
                             &error))
      << error;
  // Holds the first frame at which each effect was seen; -1 means not yet, which can't clash with
  // a real frame number.
  struct Seen {
    int fDown = -1, fUp = -1, look = -1, touch = -1, jump = -1, fire2 = -1, walkEnd = -1;
  } seen;
  int fHeldFrames = 0, lookFrames = 0, walkFrames = 0, jumpDownFrames = 0;
  auto first = [this](int& slot, bool now) {
    if (now && slot < 0) slot = frame_;
  };
  // Frame() advances the counter inside the loop, so frames 0 to 40 run, well past the last event
  // at 0.5 s (frame 25).
  while (frame_ < 40) {
    Frame();
    first(seen.fDown, input_.GetKeyDown(KeyCode::F));
    first(seen.fUp, input_.GetKeyUp(KeyCode::F));
    first(seen.look, input_.GetAxis("Mouse X") != 0);
    first(seen.touch, input_.TouchSeen());
    first(seen.jump, input_.Joystick().GetButton("Jump"));
    first(seen.fire2, input_.GetButtonDown("Fire2"));
    first(seen.walkEnd, input_.GetKeyUp(KeyCode::W));
    fHeldFrames += input_.GetKey(KeyCode::F);
    lookFrames += input_.GetAxis("Mouse X") != 0;
    walkFrames += input_.GetAxis("Vertical") == 1;
    jumpDownFrames += input_.Joystick().GetButtonDown("Jump");
    if (frame_ == 7) {
      // A mouse delta of 100 reads as an axis value of 1, a factor of 0.01, so -50 gives -0.5.
      EXPECT_FLOAT_EQ(input_.GetAxis("Mouse X"), 1);
      EXPECT_FLOAT_EQ(input_.GetAxis("Mouse Y"), -0.5f);
    }
    if (frame_ == 15) {
      EXPECT_EQ(input_.Joystick().GetAxis("Vertical"), 0.5f);
      EXPECT_EQ(input_.GetAxis("Vertical"), 1);  // the touch-controls layer still walks on W
    }
  }
  EXPECT_EQ(seen.fDown, 5);
  EXPECT_EQ(seen.fUp, 5);  // pressed and released within one frame
  // Both edges are reported for frame 5, yet the held state is read after the release and so is
  // not seen.
  EXPECT_EQ(fHeldFrames, 0);
  EXPECT_EQ(seen.look, 7);
  // Mouse movement counts for a single frame and must not linger into the next.
  EXPECT_EQ(lookFrames, 1);
  EXPECT_EQ(seen.touch, 10);
  EXPECT_EQ(seen.jump, 15);
  EXPECT_EQ(jumpDownFrames, 1);
  EXPECT_EQ(seen.fire2, 21);  // 0.41 falls between frames 20 and 21
  EXPECT_EQ(seen.walkEnd, 25);
  // The axis is exactly 1 from the frame of the press and leaves 1 in the frame of the release,
  // with no ramp at either end.
  EXPECT_EQ(walkFrames, 25);  // frames 0..24
  EXPECT_TRUE(script_->Done());
}

TEST_F(ScriptedReplayTest, EventsOfOneTimeApplyInTheOrderAdded) {
  script_->At(0.04).Key(KeyCode::R, false).Key(KeyCode::R, true);  // up first: no change, then held
  script_->At(0.04).Text("a").Text("b");
  // Three frames poll at 0, 0.02 and 0.04 s, so the events fall in the last one. In the reverse
  // order R would end up released and GetKeyUp would be true.
  Frame();
  Frame();
  Frame();
  EXPECT_TRUE(input_.GetKeyDown(KeyCode::R));
  EXPECT_FALSE(input_.GetKeyUp(KeyCode::R));
  EXPECT_EQ(input_.InputString(), "ab");
}

TEST_F(ScriptedReplayTest, LateEventAppliesAtTheNextPoll) {
  script_->At(0.5).Key(KeyCode::B, true);
  for (int i = 0; i < 11; ++i) Frame();  // frames 0..10: up to 0.2 s
  script_->At(0.1).Key(KeyCode::V, true);  // its time has passed
  // An event added late is sorted in by its own time, ahead of B at 0.5, rather than appended.
  EXPECT_EQ(script_->Pending().front().key, KeyCode::V);
  // Polls at about 0.22 s: V, due at 0.1, is applied now instead of being dropped, while B keeps
  // waiting and so the script is not done.
  Frame();
  EXPECT_TRUE(input_.GetKeyDown(KeyCode::V));
  EXPECT_FALSE(input_.GetKey(KeyCode::B));
  EXPECT_FALSE(script_->Done());
}

}  // namespace
}  // namespace morkel
