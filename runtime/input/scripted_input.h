// scripted_input.h: an input back-end that replays a timed list of inputs, for tests and bots.
//
// Script text, one event per line; blank lines and lines starting with '#' are ignored, and a '#'
// after a blank starts a comment (except in `text`, whose text runs to the end of the line):
//
//   <time> key <key> down|up              key: a letter, a digit, a name (Space, Return, LeftShift,
//                                         F5, Mouse0 ...) or a code number of two or more digits
//   <time> mousebutton <0..6> down|up
//   <time> mouse <x> <y>                  pointer position in pixels, bottom-left origin (no delta)
//   <time> mousedelta <dx> <dy>           pointer movement in pixels, y upwards
//   <time> scroll <notches>
//   <time> text <characters>              the rest of the line; escapes \n \r \t, and \\ for a backslash
//   <time> axis <name> <value>            touch-controls axis override
//   <time> button <name> down|up          touch-controls button override
//   <time> joystick axis <name> <value>   on-screen joystick layer
//   <time> joystick button <name> down|up
//   <time> touch                          a real touch arrived
//
// Axis and button names are those of the layer (kAxisBindings, kButtonBindings, kJoystickAxes,
// kJoystickButtons) and may contain blanks: "0.5 axis Mouse X 2", "1 joystick button Touch Fire1 up".
// Times are seconds of runtime time. An event applies at the first poll whose time is no earlier
// than its own, less a microsecond, so that frame times summed from a fixed step land on the frame
// they name. Events apply in time order, events of equal time in the order they were added.
#pragma once

#include "runtime/input/input.h"

#include <string>
#include <string_view>
#include <vector>

namespace morkel {

struct ScriptedEvent {
  enum class Kind { Key, MouseButton, MouseMove, MouseDelta, Scroll, Text, Axis, Button, JoystickAxis, JoystickButton, Touch };

  double time = 0;
  Kind kind = Kind::Touch;
  KeyCode key = KeyCode::None;  // Key
  int mouseButton = 0;          // MouseButton
  bool down = false;            // Key, MouseButton, Button, JoystickButton
  Vec2 vector{0, 0};            // MouseMove, MouseDelta
  float value = 0;              // Scroll, Axis, JoystickAxis
  std::string name;             // Axis, Button, JoystickAxis, JoystickButton
  std::string text;             // Text

  bool operator==(const ScriptedEvent&) const = default;
};

class ScriptedInput : public InputBackend {
 public:
  // Adds the events of a script (see above) to those already held. A bad line loads nothing:
  // false, with "line <n>: <reason>" in *error (when error is not null).
  bool Parse(std::string_view text, std::string* error);
  bool ParseFile(const std::string& path, std::string* error);
  // Every event held (applied or not) in the script form, one line each in the order they apply;
  // parsing the text gives the same events back.
  std::string ToText() const;

  // Builder: At(t) sets the time of the events added after it.
  //   script.At(0.5).Key(KeyCode::F, true).At(0.6).Key(KeyCode::F, false);
  // Names must be layer names and values finite (asserted).
  ScriptedInput& At(double time);
  ScriptedInput& Key(KeyCode key, bool down);
  ScriptedInput& MouseButton(int button, bool down);
  ScriptedInput& MouseMove(Vec2 position);
  ScriptedInput& MouseDelta(Vec2 delta);
  ScriptedInput& Scroll(float notches);
  ScriptedInput& Text(std::string_view utf8);
  ScriptedInput& Axis(std::string_view name, float value);
  ScriptedInput& Button(std::string_view name, bool down);
  ScriptedInput& JoystickAxis(std::string_view name, float value);
  ScriptedInput& JoystickButton(std::string_view name, bool down);
  ScriptedInput& Touch();
  // Inserts after every event of the same or an earlier time. An event added after its time has
  // passed applies at the next poll.
  void Add(ScriptedEvent event);

  void Poll(Input& input, double time) override;

  // The events not applied yet, in the order they will apply.
  std::vector<ScriptedEvent> Pending() const { return {events_.begin() + next_, events_.end()}; }
  bool Done() const { return next_ == events_.size(); }

 private:
  ScriptedEvent NewEvent(ScriptedEvent::Kind kind) const;  // at the builder's time

  std::vector<ScriptedEvent> events_;  // sorted by time; [0, next_) applied
  size_t next_ = 0;
  double builderTime_ = 0;
};

}  // namespace morkel
