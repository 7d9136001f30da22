// scripted_input.cpp: the scripted input back-end: script parsing and writing, the builder, replay.
#include "runtime/input/scripted_input.h"

#include "runtime/core/script_text.h"
#include "runtime/core/templates.h"

#include <algorithm>
#include <cassert>

namespace morkel {

namespace {

using Kind = ScriptedEvent::Kind;
using namespace script_text;

// An event applies this much before its time, so that summed fixed frame steps reach it.
constexpr double kTimeTolerance = 1e-6;

// Joins the tokens in [first, last) with single blanks, to make a name whole again after Split:
// for the tokens Mouse, X and 2, the range 0 to 2 gives "Mouse X". An empty range gives an empty
// string.
std::string Join(const std::vector<std::string_view>& tokens, size_t first, size_t last) {
  std::string joined;
  for (size_t i = first; i < last; ++i) {
    if (i > first) joined += ' ';
    joined += tokens[i];
  }
  return joined;
}

// Matches the two words exactly and leaves down as it was for anything else, so callers must test
// the result before they rely on it.
bool ParseDownUp(std::string_view token, bool& down) {
  if (token == "down") down = true;
  else if (token == "up") down = false;
  else return false;
  return true;
}

// Undoes Escape. On a bad escape, out may already hold the characters before it; the caller drops
// the whole event then.
bool Unescape(std::string_view text, std::string& out, std::string& reason) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has no character after it. The '\0' takes its place, reaches the
    // default case and fails like an unknown escape, without reading past the end.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (next) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: reason = "bad escape in text"; return false;
    }
    // Steps over the character after the backslash; the loop's own ++i steps over the backslash.
    // With a backslash at index 1, reading goes on at index 3.
    ++i;
  }
  return true;
}

// Keeps a text event on one script line, since Parse cuts its input at line ends. The backslash is
// escaped too: otherwise text holding a backslash and an n would be read back as a line break.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// Exact match against the layer's names. The signature fits the `known` parameter of
// ParseNamedValue, and the builder asserts the same check.
bool IsJoystickAxis(std::string_view name) {
  return std::find(kJoystickAxes.begin(), kJoystickAxes.end(), name) != kJoystickAxes.end();
}

bool IsJoystickButton(std::string_view name) {
  return std::find(kJoystickButtons.begin(), kJoystickButtons.end(), name) != kJoystickButtons.end();
}

// A named value: `<name...> <value>`, the name possibly of several tokens.
bool ParseNamedValue(const std::vector<std::string_view>& args, bool (*known)(std::string_view), const char* what,
                     ScriptedEvent& event, std::string& reason) {
  // One token for the name and one for the value is the least that works. The last token is the
  // value and all before it the name, so "Mouse X 2" gives the name "Mouse X" and the value 2.
  if (args.size() < 2) {
    reason = std::string("expected ") + what + " name and value";
    return false;
  }
  event.name = Join(args, 0, args.size() - 1);
  if (!known(event.name)) {
    reason = std::string("unknown ") + what + " \"" + event.name + "\"";
    return false;
  }
  if (!ParseNumber(args.back(), event.value)) {
    reason = "bad value \"" + std::string(args.back()) + "\"";
    return false;
  }
  return true;
}

// A named state: `<name...> down|up`.
bool ParseNamedState(const std::vector<std::string_view>& args, bool (*known)(std::string_view), const char* what,
                     ScriptedEvent& event, std::string& reason) {
  // The size test comes first, so args.back() is not evaluated on an empty list.
  if (args.size() < 2 || !ParseDownUp(args.back(), event.down)) {
    reason = std::string("expected ") + what + " name and down or up";
    return false;
  }
  event.name = Join(args, 0, args.size() - 1);
  if (!known(event.name)) {
    reason = std::string("unknown ") + what + " \"" + event.name + "\"";
    return false;
  }
  return true;
}

// x may already be written when y fails to parse; that does no harm, because Parse discards the
// event of a failed line.
bool ParseVector(const std::vector<std::string_view>& args, ScriptedEvent& event, std::string& reason) {
  if (args.size() != 2 || !ParseNumber(args[0], event.vector.x) || !ParseNumber(args[1], event.vector.y)) {
    reason = "expected two numbers";
    return false;
  }
  return true;
}

// One event line, comments already cut (except for text, which `rest` holds whole).
bool ParseEvent(std::string_view kind, std::string_view rest, ScriptedEvent& event, std::string& reason) {
  // Handled before StripComment and Split, because '#' and runs of blanks are part of the text.
  // Here rest still starts with the blank after the word, so two blanks before "hi" give the text
  // " hi".
  if (kind == "text") {
    event.kind = Kind::Text;
    // One blank separates the word from the text; any further blanks belong to the text.
    if (!rest.empty()) rest.remove_prefix(1);
    if (rest.empty()) {
      reason = "text needs characters";
      return false;
    }
    return Unescape(rest, event.text, reason);
  }
  const std::vector<std::string_view> args = Split(StripComment(rest));
  if (kind == "key") {
    event.kind = Kind::Key;
    if (args.size() != 2 || !ParseDownUp(args[1], event.down)) {
      reason = "expected key and down or up";
      return false;
    }
    std::optional<KeyCode> key = KeyCodeFromName(args[0]);
    // A name that maps to None is refused just like an unknown one, so a parsed key event names a
    // real key.
    if (!key || *key == KeyCode::None) {
      reason = "unknown key \"" + std::string(args[0]) + "\"";
      return false;
    }
    event.key = *key;
    return true;
  }
  if (kind == "mousebutton") {
    event.kind = Kind::MouseButton;
    // The number is parsed before its range is tested, and down or up is read last. The message
    // spells out 0..6, so it has to change together with kMouseButtonCount.
    if (args.size() != 2 || !ParseNumber(args[0], event.mouseButton) || event.mouseButton < 0 ||
        event.mouseButton >= kMouseButtonCount || !ParseDownUp(args[1], event.down)) {
      reason = "expected mouse button 0..6 and down or up";
      return false;
    }
    return true;
  }
  if (kind == "mouse") {
    event.kind = Kind::MouseMove;
    return ParseVector(args, event, reason);
  }
  if (kind == "mousedelta") {
    event.kind = Kind::MouseDelta;
    return ParseVector(args, event, reason);
  }
  if (kind == "scroll") {
    event.kind = Kind::Scroll;
    if (args.size() != 1 || !ParseNumber(args[0], event.value)) {
      reason = "expected one number";
      return false;
    }
    return true;
  }
  if (kind == "axis") {
    event.kind = Kind::Axis;
    return ParseNamedValue(args, IsAxisName, "axis", event, reason);
  }
  if (kind == "button") {
    event.kind = Kind::Button;
    return ParseNamedState(args, IsButtonName, "button", event, reason);
  }
  if (kind == "joystick") {
    if (args.empty() || (args[0] != "axis" && args[0] != "button")) {
      reason = "expected joystick axis or joystick button";
      return false;
    }
    // Drops the word axis or button, so that the rest has the same shape as a plain axis or button
    // line: "button Touch Fire1 up" leaves Touch, Fire1 and up. The check above ensures there is a
    // first token to drop.
    const std::vector<std::string_view> named(args.begin() + 1, args.end());
    if (args[0] == "axis") {
      event.kind = Kind::JoystickAxis;
      return ParseNamedValue(named, IsJoystickAxis, "joystick axis", event, reason);
    }
    event.kind = Kind::JoystickButton;
    return ParseNamedState(named, IsJoystickButton, "joystick button", event, reason);
  }
  if (kind == "touch") {
    event.kind = Kind::Touch;
    if (!args.empty()) {
      reason = "touch takes no values";
      return false;
    }
    return true;
  }
  reason = kind.empty() ? "missing event" : "unknown event \"" + std::string(kind) + "\"";
  return false;
}

}  // namespace

bool ScriptedInput::Parse(std::string_view text, std::string* error) {
  // Events gather here and reach events_ only after the last line has parsed, so a bad line leaves
  // the script as it was.
  std::vector<ScriptedEvent> parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    std::string_view rest = TrimLeft(NextLine(text));
    if (rest.empty() || rest.front() == '#') continue;
    ScriptedEvent event;
    std::string reason;
    const std::string_view timeToken = TakeToken(rest);
    if (!ParseNumber(timeToken, event.time) || event.time < 0) {
      reason = "bad time \"" + std::string(timeToken) + "\"";
    } else {
      const std::string_view kind = TakeToken(rest);
      // Trailing blanks belong to the text of a text event, so only the other kinds are trimmed.
      if (kind != "text") rest = TrimRight(rest);
      // Failure is read from reason, not from the result. Every failing path in ParseEvent
      // therefore has to set a reason, or a half-filled event would be added.
      ParseEvent(kind, rest, event, reason);
    }
    if (!reason.empty()) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
    parsed.push_back(std::move(event));
  }
  // Add places each event by its time, so script lines need not be in time order and can
  // interleave with events already held.
  for (ScriptedEvent& event : parsed) Add(std::move(event));
  return true;
}

bool ScriptedInput::ParseFile(const std::string& path, std::string* error) {
  std::string contents;
  if (!ReadTextFile(path, contents)) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  if (!Parse(contents, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Writes the forms that ParseEvent reads. A new Kind needs a case here, in ParseEvent and in Poll,
// or its events would be written as a bare time and do nothing on replay.
std::string ScriptedInput::ToText() const {
  std::string out;
  for (const ScriptedEvent& event : events_) {
    out += FormatNumber(event.time);
    const char* state = event.down ? " down" : " up";
    switch (event.kind) {
      case Kind::Key: out += " key " + KeyCodeName(event.key) + state; break;
      case Kind::MouseButton: out += " mousebutton " + std::to_string(event.mouseButton) + state; break;
      case Kind::MouseMove:
        out += " mouse " + FormatNumber(event.vector.x) + " " + FormatNumber(event.vector.y);
        break;
      case Kind::MouseDelta:
        out += " mousedelta " + FormatNumber(event.vector.x) + " " + FormatNumber(event.vector.y);
        break;
      case Kind::Scroll: out += " scroll " + FormatNumber(event.value); break;
      case Kind::Text: out += " text " + Escape(event.text); break;
      case Kind::Axis: out += " axis " + event.name + " " + FormatNumber(event.value); break;
      case Kind::Button: out += " button " + event.name + state; break;
      case Kind::JoystickAxis: out += " joystick axis " + event.name + " " + FormatNumber(event.value); break;
      case Kind::JoystickButton: out += " joystick button " + event.name + state; break;
      case Kind::Touch: out += " touch"; break;
    }
    out += '\n';
  }
  return out;
}

// Only builder calls take their time from here. Parsed events carry their own, so At does not
// shift a script loaded afterwards.
ScriptedEvent ScriptedInput::NewEvent(ScriptedEvent::Kind kind) const {
  ScriptedEvent event;
  event.time = builderTime_;
  event.kind = kind;
  return event;
}

// The time stays in force until the next At, so several events can follow one call. Before the
// first At it is 0.
ScriptedInput& ScriptedInput::At(double time) {
  assert(std::isfinite(time) && time >= 0);
  builderTime_ = time;
  return *this;
}

ScriptedInput& ScriptedInput::Key(KeyCode key, bool down) {
  // Valid codes run from 1 to kKeyCodeLimit - 1.
  assert(static_cast<int>(key) > 0 && static_cast<int>(key) < kKeyCodeLimit);
  ScriptedEvent event = NewEvent(Kind::Key);
  event.key = key;
  event.down = down;
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::MouseButton(int button, bool down) {
  assert(button >= 0 && button < kMouseButtonCount);
  ScriptedEvent event = NewEvent(Kind::MouseButton);
  event.mouseButton = button;
  event.down = down;
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::MouseMove(Vec2 position) {
  ScriptedEvent event = NewEvent(Kind::MouseMove);
  event.vector = position;
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::MouseDelta(Vec2 delta) {
  ScriptedEvent event = NewEvent(Kind::MouseDelta);
  event.vector = delta;
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::Scroll(float notches) {
  ScriptedEvent event = NewEvent(Kind::Scroll);
  event.value = notches;
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::Text(std::string_view utf8) {
  // The script form has no way to write an empty text, as ParseEvent refuses it, so the builder
  // does not take one either.
  assert(!utf8.empty());
  ScriptedEvent event = NewEvent(Kind::Text);
  event.text = std::string(utf8);
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::Axis(std::string_view name, float value) {
  // The parser reports an unknown name as an error in the script; here it is a mistake in the
  // calling code, hence the assert.
  assert(IsAxisName(name) && std::isfinite(value));
  ScriptedEvent event = NewEvent(Kind::Axis);
  event.value = value;
  event.name = std::string(name);
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::Button(std::string_view name, bool down) {
  assert(IsButtonName(name));
  ScriptedEvent event = NewEvent(Kind::Button);
  event.down = down;
  event.name = std::string(name);
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::JoystickAxis(std::string_view name, float value) {
  assert(IsJoystickAxis(name) && std::isfinite(value));
  ScriptedEvent event = NewEvent(Kind::JoystickAxis);
  event.value = value;
  event.name = std::string(name);
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::JoystickButton(std::string_view name, bool down) {
  assert(IsJoystickButton(name));
  ScriptedEvent event = NewEvent(Kind::JoystickButton);
  event.down = down;
  event.name = std::string(name);
  Add(std::move(event));
  return *this;
}

ScriptedInput& ScriptedInput::Touch() {
  ScriptedEvent event = NewEvent(Kind::Touch);
  Add(std::move(event));
  return *this;
}

void ScriptedInput::Add(ScriptedEvent event) {
  // upper_bound finds the first event with a later time, which keeps equal times in the order
  // added: with 0.5, 0.5 and 1.0 held and none applied, a new 0.5 goes to index 2.
  auto after = std::upper_bound(events_.begin(), events_.end(), event.time,
                                [](double time, const ScriptedEvent& other) { return time < other.time; });
  // Never before the events already applied: a late event waits for the next poll.
  after = std::max(after, events_.begin() + static_cast<std::ptrdiff_t>(next_));
  // Inserting before next_ would push an applied event onto index next_, to be applied twice,
  // while the new one was passed over. With three events applied, a late one therefore goes to
  // index 3.
  events_.insert(after, std::move(event));
}

void ScriptedInput::Poll(Input& input, double time) {
  // An event at 0.5 applies at a poll at 0.4999995 but not at 0.49999. One poll applies all that
  // is due, in order: after a long frame, a press at 0.5 and its release at 0.6 both go in at 0.7.
  for (; next_ < events_.size() && events_[next_].time <= time + kTimeTolerance; ++next_) {
    // This refers into events_, so nothing called below may add to the same script: an insertion
    // can move the storage.
    const ScriptedEvent& event = events_[next_];
    switch (event.kind) {
      case Kind::Key: input.SetKey(event.key, event.down); break;
      case Kind::MouseButton: input.SetMouseButton(event.mouseButton, event.down); break;
      case Kind::MouseMove: input.SetMousePosition(event.vector); break;
      case Kind::MouseDelta: input.AddMouseDelta(event.vector); break;
      case Kind::Scroll: input.AddScroll(event.value); break;
      case Kind::Text: input.AddText(event.text); break;
      case Kind::Axis: input.SetAxisOverride(event.name, event.value); break;
      case Kind::Button: input.SetButtonOverride(event.name, event.down); break;
      case Kind::JoystickAxis: input.Joystick().SetAxis(event.name, event.value); break;
      case Kind::JoystickButton: input.Joystick().SetButton(event.name, event.down); break;
      case Kind::Touch: input.NoteTouch(); break;
    }
  }
}

}  // namespace morkel
