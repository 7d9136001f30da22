// gui.h: the immediate-mode GUI: controls drawn and handled by components in OnGUI, skins and styles,
// the current event, and the `Gui` facility that runs the passes, draws them and records them.
//
// Coordinates are screen pixels with the origin at the top-left corner, y downwards; inside a group or
// scroll view they are relative to it. Every call returns at once.
//
// Passes. Each frame, in the Gui phase (after rendering and after the canvas UI has been drawn), the
// facility runs OnGUI on every runnable component once per pass:
//   1. a Layout pass (Event type Layout): controls say where they are; nothing is drawn;
//   2. one pass per input event of the frame, in this order: typed characters (one KeyDown each, with
//      `character` set and no key code), keys that went down (KeyDown with the key code, ascending
//      code order), mouse buttons that went down (MouseDown), pointer movement while a button is held
//      (MouseDrag), the wheel (ScrollWheel), mouse buttons that went up (MouseUp), keys that went up
//      (KeyUp). Events queued by a test or bot through the recorder come first. While the cursor is
//      locked the mouse makes no events;
//   3. a Repaint pass, which draws.
// The frame step (Update) of a frame runs before its passes, so a key pressed this frame is seen by
// Input::GetKeyDown in Update and then as a KeyDown event in a pass of the same frame.
// Skin, colour, depth, enabled flag and groups start afresh at every pass; changes made to a skin's
// styles stay (the skins are shared data).
//
// Depth: every draw carries the GUI depth in force when it is made. A lower depth is in front: draws of
// depth 1 are behind draws of depth 0, which are behind depth -1. Draws of equal depth keep call order
// (later on top). The mouse goes to the frontmost control under it by the same rule.
//
// Return and text fields: a single-line text field never consumes Return; the KeyDown event stays
// visible to the code after the field. A Return pressed while a text field holding text has the keyboard
// focus belongs to that field: GUI::TextFieldTakesReturn() says so during the frame step, so that the
// frame's own Return handling (opening and closing a chat field) can leave it to the GUI pass that
// submits the text. A Return on an empty focused field, or with no field focused, is the frame step's.
#pragma once

#include "runtime/core/fields.h"
#include "runtime/core/component.h"
#include "runtime/core/runtime.h"
#include "runtime/input/input.h"
#include "runtime/ui/ui_types.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class DrawList;
class GuiState;
class Texture;

// ---- events ----

enum class EventType { MouseDown, MouseUp, MouseDrag, KeyDown, KeyUp, ScrollWheel, Repaint, Layout, Used, Ignore };

struct Event {
  EventType type = EventType::Ignore;
  KeyCode keyCode = KeyCode::None;
  char32_t character = 0;     // KeyDown of a typed character
  Vec2 mousePosition{0, 0};   // pointer, in the coordinates of the current group
  Vec2 delta{0, 0};           // MouseDrag: movement in pixels (y down); ScrollWheel: (0, notches towards the user)
  int button = 0;             // mouse button of MouseDown, MouseUp, MouseDrag

  bool IsKey() const { return type == EventType::KeyDown || type == EventType::KeyUp; }
  bool IsMouse() const;
  // Marks the event as handled: later code in the pass sees type Used.
  void Use() { type = EventType::Used; }
  // The event of the pass being run; outside a pass, an event of type Ignore.
  static Event& Current();
};

// ---- styles and skins ----
// In content a skin's fields are named as the members below ("label": {"fontSize": 17, "alignment":
// "lowerLeft", "normal": {"textColor": "#FFFFFF"}}); alignments are "upperLeft", "upperCenter",
// "upperRight", "middleLeft", "middleCenter", "middleRight", "lowerLeft", "lowerCenter", "lowerRight";
// font styles "normal", "bold", "italic", "boldAndItalic".

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  Rect Remove(const Rect& rect) const {
    return {rect.x + static_cast<float>(left), rect.y + static_cast<float>(top),
            rect.width - static_cast<float>(left + right), rect.height - static_cast<float>(top + bottom)};
  }
  void VisitFields(FieldVisitor& v);
};

// What a control looks like in one of its states.
struct GUIStyleState {
  Color background = Color::Clear();  // fill under the content; clear draws none
  Color border = Color::Clear();      // outline colour; clear draws none
  Color textColor = Color::White();
  std::string backgroundImage{};      // a texture file stretched over the control
  std::shared_ptr<Texture> texture{}; // the loaded background image (or one set in code)
  void VisitFields(FieldVisitor& v);
};

struct GUIContent;

struct GUIStyle {
  GUIStyleState normal, hover, active, focused;
  RectOffset padding;                            // content inset
  RectOffset margin;                             // space around it in automatic layout
  int fontSize = 0;                              // 0 takes the skin's
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  bool richText = true;
  bool clipping = true;                          // content clipped to the rectangle
  float rounding = 0;                            // corner radius of the background
  float borderWidth = 0;
  float fixedWidth = 0, fixedHeight = 0;         // sizes in automatic layout; 0 measures

  void VisitFields(FieldVisitor& v);
  // The font size used: this style's, else the current skin's.
  float EffectiveFontSize() const;
  // Size of the content with padding, unwrapped (automatic layout).
  Vec2 CalcSize(const GUIContent& content) const;
  // Height of the content with padding when it is `width` wide (word wrap honoured).
  float CalcHeight(const GUIContent& content, float width) const;
};

// A set of styles. A default-constructed skin is the game's look: dark translucent panels, white
// text, orange accent.
struct GUISkin {
  int fontSize = 16;
  GUIStyle box, label, button, textField, scrollView;
  Color scrollbarThumb;
  Color accent;  // focus caret and highlights

  GUISkin();
  void VisitFields(FieldVisitor& v);
};

// A skin as content: a template with this component is a skin asset (`Ref<GUISkinAsset>` fields point
// at it); its fields are the skin's fields. `Skin()` is the shared skin, so changing its styles in
// place changes them for every later draw.
class GUISkinAsset : public Component {
  MORKEL_COMPONENT(GUISkinAsset, Component)
 public:
  GUISkin& Skin() { return skin_; }
  void VisitFields(FieldVisitor& v) override;

 private:
  GUISkin skin_;
};

struct GUIContent {
  std::string text;
  const Texture* image = nullptr;
  GUIContent() = default;
  // Texts convert implicitly, so that GUI::Label(rect, "text") reads naturally.
  GUIContent(std::string_view t) : text(t) {}
  GUIContent(const std::string& t) : text(t) {}
  GUIContent(const char* t) : text(t) {}
  GUIContent(std::string_view t, const Texture* picture) : text(t), image(picture) {}
  explicit GUIContent(const Texture* picture) : image(picture) {}
};

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

// ---- the controls, for the current runtime's GUI pass ----

class GUI {
 public:
  // The current skin: the facility's default skin unless SetSkin gave another (null: back to default).
  static GUISkin& Skin();
  static void SetSkin(GUISkin* skin);
  static void SetSkin(GUISkinAsset* skin) { SetSkin(skin ? &skin->Skin() : nullptr); }
  // Tint of everything drawn after (text and textures), white by default.
  static Color GetColor();
  static void SetColor(Color color);
  static int Depth();
  static void SetDepth(int depth);
  // Disabled controls are drawn dimmed and take no input.
  static bool Enabled();
  static void SetEnabled(bool enabled);
  // True once a control changed its value during this pass (text typed into a field).
  static bool Changed();
  static int ScreenWidth();
  static int ScreenHeight();

  static void Label(const Rect& rect, const GUIContent& content);
  static void Label(const Rect& rect, const GUIContent& content, const GUIStyle& style);
  static void Box(const Rect& rect, const GUIContent& content);
  static void Box(const Rect& rect, const GUIContent& content, const GUIStyle& style);
  // True in the pass that handles the click: the mouse went down on the button and up over it.
  static bool Button(const Rect& rect, const GUIContent& content);
  static bool Button(const Rect& rect, const GUIContent& content, const GUIStyle& style);
  static bool Button(const Rect& rect, const std::shared_ptr<Texture>& image) { return Button(rect, GUIContent(image.get())); }
  // The text after this pass's editing: typed characters go to the field with the keyboard focus (a
  // click focuses a field; a click elsewhere takes the focus away). `maxLength` < 0: no limit.
  static std::string TextField(const Rect& rect, const std::string& text, int maxLength = -1);
  static std::string TextField(const Rect& rect, const std::string& text, int maxLength, const GUIStyle& style);
  // Draws a texture tinted by GUI colour; a null texture draws nothing.
  static void DrawTexture(const Rect& rect, const Texture* texture, ScaleMode mode = ScaleMode::StretchToFill);
  static void DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture,
                          ScaleMode mode = ScaleMode::StretchToFill) {
    DrawTexture(rect, texture.get(), mode);
  }

  // Later rectangles are relative to the group's corner, and drawing is clipped to it.
  static void BeginGroup(const Rect& rect);
  static void EndGroup();
  // A clipped view of the `viewRect` area scrolled by `scrollPosition`; returns the new scroll position
  // (wheel, and dragging with the pointer held inside the view), clamped to the content.
  static Vec2 BeginScrollView(const Rect& position, Vec2 scrollPosition, const Rect& viewRect);
  static void EndScrollView();

  // Names the next control; FocusControl gives the keyboard focus to the control of that name (it
  // takes effect when that control is next drawn); "" when the focused control has no name or none has.
  static void SetNextControlName(std::string_view name);
  static void FocusControl(std::string_view name);
  static std::string GetNameOfFocusedControl();
  // See "Return and text fields" at the top of this file. Valid at any time during a frame.
  static bool TextFieldTakesReturn();
};

struct GUILayoutOption {
  enum class Kind { Width, Height, ExpandWidth };
  Kind kind;
  float value;
};

// Automatic layout: controls placed one after another in the current area (the screen unless
// BeginArea), vertically unless inside BeginHorizontal. Each takes its style's size for its content;
// in a vertical run a control stretches to the area's width unless a Width option is given. The screen
// area starts afresh at the top-left corner at every pass and is shared by every component of the pass,
// in the order they run.
class GUILayout {
 public:
  using Options = std::initializer_list<GUILayoutOption>;
  static GUILayoutOption Width(float width) { return {GUILayoutOption::Kind::Width, width}; }
  static GUILayoutOption Height(float height) { return {GUILayoutOption::Kind::Height, height}; }
  static GUILayoutOption ExpandWidth(bool expand) { return {GUILayoutOption::Kind::ExpandWidth, expand ? 1.0f : 0.0f}; }

  static void Label(const GUIContent& content, Options options = {});
  static void Label(const GUIContent& content, const GUIStyle& style, Options options = {});
  static void Box(const GUIContent& content, Options options = {});
  static bool Button(const GUIContent& content, Options options = {});
  static std::string TextField(const std::string& text, Options options = {});
  static void Space(float pixels);
  static void BeginArea(const Rect& rect);
  static void EndArea();
  static void BeginHorizontal();
  static void EndHorizontal();
  static void BeginVertical();
  static void EndVertical();
  // The rectangle automatic layout gives to content of that size (for custom controls).
  static Rect GetRect(Vec2 size, const GUIStyle& style, Options options = {});
};

// ---- the facility: passes, drawing and the recorder ----

enum class GuiDrawKind { Label, Box, Button, TextField, Texture, ScrollView };

// One control as drawn by this frame's Repaint pass, in screen coordinates.
struct GuiDrawRecord {
  GuiDrawKind kind = GuiDrawKind::Label;
  Rect rect;              // where it was drawn (groups applied)
  Rect clip;              // the visible part allowed by its groups
  std::string text;       // as given, markup included
  std::string plainText;  // as shown (markup removed when the style uses rich text)
  Color color;            // text colour after tint; texture tint for textures
  std::string controlName;
  int depth = 0;
  int order = 0;          // call order within the pass
  bool focused = false;   // text field with the keyboard focus
  bool hover = false;     // frontmost control under the pointer
  const Texture* texture = nullptr;
};

class Gui : public Facility {
 public:
  explicit Gui(Runtime& runtime);
  ~Gui() override;

  // The screen: the window's size, or the display's headless size (1280 x 720 unless set there).
  int ScreenWidth() const;
  int ScreenHeight() const;

  // Passes run by the latest frame (Layout + events + Repaint).
  int PassCount() const;
  // A runtime nobody looks at (a dedicated host) turns the GUI frame off: no passes, no canvas.
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }

  // ---- the recorder: what the latest Repaint pass drew, and input for the next frame ----
  const std::vector<GuiDrawRecord>& Drawn() const;
  // The same records back to front (depth descending, then call order).
  std::vector<GuiDrawRecord> DrawnBackToFront() const;
  // The first record of that kind whose shown text equals `text`; null when none.
  const GuiDrawRecord* Find(GuiDrawKind kind, std::string_view text) const;
  // The first record of the control named `name`; null when none.
  const GuiDrawRecord* FindNamed(std::string_view name) const;
  // Queues a click (MouseDown then MouseUp) at the centre of the visible part of the button drawn with
  // that text (or at a point), for the next frame's passes. False when no such button was drawn.
  bool PressButton(std::string_view text);
  void ClickAt(Vec2 point);
  // Gives the keyboard focus to the control named `controlName` and queues one KeyDown per character
  // of `text` for the next frame. False when no control of that name was drawn.
  bool TypeText(std::string_view controlName, std::string_view text);
  void QueueKey(KeyCode key);
  void QueueEvent(const Event& event);

  GuiState& State() { return *state_; }

 private:
  void RunFrame();
  void RenderWithGl(const DrawList& canvas);

  Runtime& runtime_;
  std::unique_ptr<GuiState> state_;
  Runtime::HookId hook_ = 0;
  bool enabled_ = true;
  struct ImGuiBinding;
  std::unique_ptr<ImGuiBinding> imgui_;
};

}  // namespace morkel
