// gui.cpp: the immediate-mode controls: labels, boxes, buttons, text fields, textures, groups and
// scroll views, each handling its pass's event and drawing in the Repaint pass.
#include "runtime/ui/gui.h"

#include "runtime/render/texture.h"
#include "runtime/ui/gui_state.h"
#include "runtime/ui/rich_text.h"
#include "runtime/ui/fonts.h"

#include <algorithm>
#include <cmath>

namespace morkel {
namespace {

// Runs each control call against the event of the current pass. A control fetches the shared
// GuiState, converts its rectangle to screen pixels and, if interactive, takes a key that
// identifies it across passes. Layout registers the visible rectangles under those keys, mouse
// passes compare the frontmost key with the control's own, and Repaint records and draws.
// hotControl, the focus, the caret and the scroll drag live in the state and carry an interaction
// from one pass to the next. Groups and scroll views shift and clip the calls between their Begin
// and End, which must be paired in every pass.
constexpr float kScrollStep = 20;         // pixels per wheel notch
// Compared with the summed |x| + |y| of the movements, not the distance from the start: 4 pixels
// right and 4 back count as 8 and cancel the click.
constexpr float kScrollDragCancel = 6;    // pixels of drag after which a press in a scroll view scrolls
constexpr float kScrollbarWidth = 6;

// Null without a current runtime or when that runtime has no Gui service. It does not ask whether
// a pass is running, so callers test inPass themselves.
GuiState* State() {
  Runtime* runtime = Runtime::CurrentOrNull();
  if (!runtime) return nullptr;
  Gui* gui = runtime->FindService<Gui>();
  return gui ? &gui->State() : nullptr;
}

// Gate for calls that belong inside a pass; the name tells Check which call is asking. On null the
// callers do nothing or hand back a neutral result.
GuiState* PassState(const char* call) {
  GuiState* state = State();
  return state && state->Check(call) ? state : nullptr;
}

// Reads the live mouse button, since a Repaint event says nothing about buttons.
bool MouseHeld(GuiState& state) { return state.runtime.GetInput().GetMouseButton(0); }

void DrawLabelLike(GuiState& state, GuiDrawKind kind, const Rect& rect, const GUIContent& content, const GUIStyle& style) {
  if (state.event.type != EventType::Repaint) return;
  Rect screen = state.ToScreen(rect);
  GuiDrawRecord& record = state.AddRecord(kind, screen, content.text);
  // Overwritten only for rich text; otherwise the record keeps what AddRecord put there.
  if (style.richText) record.plainText = StripRichText(content.text);
  record.color = Tinted(style.normal.textColor, state.Tint());
  record.texture = content.image;
  state.DrawStyled(screen, content, style, style.normal, style.richText);
}

}  // namespace

// False once the event has been used, because Use() overwrites the type.
bool Event::IsMouse() const {
  return type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseDrag ||
         type == EventType::ScrollWheel;
}

Event& Event::Current() {
  // The reference is to the live event, so a Use() through it is seen by every control that
  // follows in the pass.
  if (GuiState* state = State(); state && state->inPass) return state->event;
  static thread_local Event outside;
  // Reset at each call, so nothing written to it outside a pass survives until the next one.
  outside = Event{};
  return outside;
}

// ---- state ----

GUISkin& GUI::Skin() {
  GuiState* state = State();
  if (!state) {
    // Gives callers a valid reference to read or modify when there is no GUI; one per thread, and
    // separate from any runtime's skin.
    static thread_local GUISkin fallback;
    return fallback;
  }
  return state->inPass && state->skin ? *state->skin : state->defaultSkin;
}

void GUI::SetSkin(GUISkin* skin) {
  // Only the pointer is stored, so the skin must stay alive for as long as it is current.
  if (GuiState* state = PassState("SetSkin")) state->skin = skin ? skin : &state->defaultSkin;
}

Color GUI::GetColor() {
  GuiState* state = State();
  return state && state->inPass ? state->color : Color::White();
}

void GUI::SetColor(Color color) {
  if (GuiState* state = PassState("SetColor")) state->color = color;
}

int GUI::Depth() {
  GuiState* state = State();
  return state && state->inPass ? state->depth : 0;
}

void GUI::SetDepth(int depth) {
  if (GuiState* state = PassState("SetDepth")) state->depth = depth;
}

bool GUI::Enabled() {
  GuiState* state = State();
  // Without a GUI or outside a pass the answer is true, the opposite default to Changed().
  return !state || !state->inPass || state->enabled;
}

void GUI::SetEnabled(bool enabled) {
  if (GuiState* state = PassState("SetEnabled")) state->enabled = enabled;
}

bool GUI::Changed() {
  GuiState* state = State();
  return state && state->inPass && state->changed;
}

int GUI::ScreenWidth() {
  Runtime* runtime = Runtime::CurrentOrNull();
  return runtime ? runtime->Service<Gui>().ScreenWidth() : 0;
}

int GUI::ScreenHeight() {
  Runtime* runtime = Runtime::CurrentOrNull();
  return runtime ? runtime->Service<Gui>().ScreenHeight() : 0;
}

// ---- drawing-only controls ----

void GUI::Label(const Rect& rect, const GUIContent& content) { Label(rect, content, Skin().label); }

void GUI::Label(const Rect& rect, const GUIContent& content, const GUIStyle& style) {
  if (GuiState* state = PassState("Label")) DrawLabelLike(*state, GuiDrawKind::Label, rect, content, style);
}

void GUI::Box(const Rect& rect, const GUIContent& content) { Box(rect, content, Skin().box); }

void GUI::Box(const Rect& rect, const GUIContent& content, const GUIStyle& style) {
  if (GuiState* state = PassState("Box")) DrawLabelLike(*state, GuiDrawKind::Box, rect, content, style);
}

// The record is made before the drawing check, so the recorder also sees textures in a frame that
// is not actually drawn.
void GUI::DrawTexture(const Rect& rect, const Texture* texture, ScaleMode mode) {
  GuiState* state = PassState("DrawTexture");
  if (!state || !texture || state->event.type != EventType::Repaint) return;
  Rect screen = state->ToScreen(rect);
  GuiDrawRecord& record = state->AddRecord(GuiDrawKind::Texture, screen, "");
  record.texture = texture;
  // Also stops a texture without a size before its aspect is divided.
  if (!state->drawing || texture->Width() <= 0 || texture->Height() <= 0) return;
  float textureAspect = static_cast<float>(texture->Width()) / static_cast<float>(texture->Height());
  // A rectangle without height takes the texture's own aspect, which avoids dividing by zero.
  float rectAspect = screen.height != 0 ? screen.width / screen.height : textureAspect;
  Rect target = screen;
  Vec2 uv0{0, 0}, uv1{1, 1};
  if (mode == ScaleMode::ScaleToFit) {
    // Fitting shrinks the target and centres it: a 200x100 texture in a 100x100 rectangle is drawn
    // 50 high, 25 pixels down.
    if (textureAspect > rectAspect) {
      target.height = screen.width / textureAspect;
      target.y += (screen.height - target.height) * 0.5f;
    } else {
      target.width = screen.height * textureAspect;
      target.x += (screen.width - target.width) * 0.5f;
    }
  } else if (mode == ScaleMode::ScaleAndCrop) {
    // Cropping keeps the target and narrows the UVs: aspect 2 in a square shows half the width, u
    // from 0.25 to 0.75. StretchToFill enters neither branch and keeps the full range.
    if (textureAspect > rectAspect) {
      float visible = rectAspect / textureAspect;
      uv0.x = (1 - visible) * 0.5f;
      uv1.x = uv0.x + visible;
    } else {
      float visible = textureAspect / rectAspect;
      uv0.y = (1 - visible) * 0.5f;
      uv1.y = uv0.y + visible;
    }
  }
  state->Draw().Image(target, texture, state->Tint(), uv0, uv1);
}

// ---- buttons ----

bool GUI::Button(const Rect& rect, const GUIContent& content) { return Button(rect, content, Skin().button); }

bool GUI::Button(const Rect& rect, const GUIContent& content, const GUIStyle& style) {
  GuiState* state = PassState("Button");
  if (!state) return false;
  Rect screen = state->ToScreen(rect);
  std::string name;
  // Taken before the switch, in every pass, since the key is what ties the press, the release and
  // the look to the same button.
  uint64_t key = state->TakeKey(GuiDrawKind::Button, screen, name);
  Event& event = state->event;
  switch (event.type) {
    case EventType::Layout:
      // Registered with the clipped rectangle, so a part scrolled or cut out of view cannot be
      // hit.
      state->RegisterControl(key, GuiDrawKind::Button, screen.Intersect(state->Clip()));
      return false;
    case EventType::MouseDown:
      // Being under the pointer is not enough: a button covered by another control does not take
      // the press.
      if (event.button == 0 && state->enabled && state->FrontmostAt(state->pointer) == key) {
        state->hotControl = key;
        event.Use();
      }
      return false;
    case EventType::MouseDrag:
      // Follows the key and not the pointer, so the pressed button consumes the drag even after
      // the pointer has left it.
      if (state->hotControl == key) event.Use();
      return false;
    case EventType::MouseUp: {
      if (event.button != 0 || state->hotControl != key) return false;
      // Consumed even when released outside, where the press ends without a click.
      event.Use();
      // Tests the visible part only, so letting go over a clipped-away area does not count as a
      // click.
      bool inside = screen.Intersect(state->Clip()).Contains(state->pointer);
      return inside && state->enabled;
    }
    case EventType::Repaint: {
      bool hover = state->enabled && state->FrontmostAt(state->pointer) == key;
      bool active = state->hotControl == key && MouseHeld(*state);
      // Pressed wins over hover. A held button that the pointer has left still looks active,
      // although releasing there gives no click.
      const GUIStyleState& look = active ? style.active : hover ? style.hover : style.normal;
      GuiDrawRecord& record = state->AddRecord(GuiDrawKind::Button, screen, content.text);
      if (style.richText) record.plainText = StripRichText(content.text);
      record.color = Tinted(look.textColor, state->Tint());
      record.controlName = name;
      record.hover = hover;
      record.texture = content.image;
      state->DrawStyled(screen, content, style, look, style.richText);
      return false;
    }
    default:
      return false;
  }
}

// ---- text fields ----

std::string GUI::TextField(const Rect& rect, const std::string& text, int maxLength) {
  return TextField(rect, text, maxLength, Skin().textField);
}

std::string GUI::TextField(const Rect& rect, const std::string& text, int maxLength, const GUIStyle& style) {
  GuiState* state = PassState("TextField");
  if (!state) return text;
  Rect screen = state->ToScreen(rect);
  std::string name;
  uint64_t key = state->TakeKey(GuiDrawKind::TextField, screen, name);
  bool focused = state->IsFocused(key, name);
  // Focus has just arrived, perhaps through FocusControl and without a click, so the caret starts
  // at the end of the text.
  if (focused && state->caretKey != key) {
    state->caretKey = key;
    state->caret = text.size();
  }
  std::string result = text;
  // One caret, a byte offset, serves all fields; it describes this field only while the field is
  // focused.
  size_t& caret = state->caret;
  // The caller may pass a shorter text than last time, and an offset past the end would break the
  // edits below.
  if (focused) caret = std::min(caret, result.size());
  Event& event = state->event;
  switch (event.type) {
    case EventType::Layout:
      state->RegisterControl(key, GuiDrawKind::TextField, screen.Intersect(state->Clip()));
      break;
    case EventType::MouseDown:
      if (event.button == 0 && state->enabled && state->FrontmostAt(state->pointer) == key) {
        state->Focus(key, name);
        state->caretKey = key;
        // A click puts the caret at the end, wherever in the text it landed.
        state->caret = result.size();
        state->focusClaimed = true;
        event.Use();
      }
      break;
    case EventType::KeyDown: {
      if (!focused || !state->enabled) break;
      bool edited = false;
      // Control characters and DEL are not inserted; a key that matches none of these branches
      // stays unused for the code after the field.
      if (event.character >= 0x20 && event.character != 0x7F) {
        // The limit counts code points, not bytes: an é takes one place although it adds two bytes
        // and moves the caret by two.
        if (maxLength < 0 || CodePointCount(result) < static_cast<size_t>(maxLength)) {
          std::string encoded = EncodeUtf8(event.character);
          result.insert(caret, encoded);
          caret += encoded.size();
          edited = true;
        }
        // Used even when the field is full, so that the rejected character does not reach later
        // code.
        event.Use();
      } else if (event.keyCode == KeyCode::Backspace) {
        if (caret > 0) {
          // Removes a whole character: in "aé" with the caret at byte 3, the boundary before it is
          // 1 and two bytes go.
          size_t from = PreviousBoundary(result, caret);
          result.erase(from, caret - from);
          caret = from;
          edited = true;
        }
        event.Use();
      } else if (event.keyCode == KeyCode::Delete) {
        if (caret < result.size()) {
          // Deletes forward, so the caret offset stays valid as it is.
          result.erase(caret, NextBoundary(result, caret) - caret);
          edited = true;
        }
        event.Use();
      } else if (event.keyCode == KeyCode::LeftArrow) {
        caret = PreviousBoundary(result, caret);
        event.Use();
      } else if (event.keyCode == KeyCode::RightArrow) {
        caret = NextBoundary(result, caret);
        event.Use();
      } else if (event.keyCode == KeyCode::Home) {
        caret = 0;
        event.Use();
      } else if (event.keyCode == KeyCode::End) {
        caret = result.size();
        event.Use();
      }
      // Set for edits only; moving the caret or typing into a full field leaves it alone.
      if (edited) state->changed = true;
      break;
    }
    case EventType::Repaint: {
      bool hover = state->enabled && state->FrontmostAt(state->pointer) == key;
      const GUIStyleState& look = focused ? style.focused : hover ? style.hover : style.normal;
      GuiDrawRecord& record = state->AddRecord(GuiDrawKind::TextField, screen, result);
      record.color = Tinted(look.textColor, state->Tint());
      record.controlName = name;
      record.focused = focused;
      record.hover = hover;
      if (focused) {
        // Noted before the drawing check, so focus is tracked in undrawn frames too.
        state->fieldFocusedSeen = true;
        state->fieldFocusedHasText = !result.empty();
      }
      if (!state->drawing) break;
      // The visible text scrolls so that the caret stays inside the field.
      GUIStyle shown = style;
      // Typed markup has to appear as typed, and the caret offset counts its bytes as well.
      shown.richText = false;
      Rect inner = style.padding.Remove(screen);
      float fontSize = style.EffectiveFontSize();
      const FontLibrary& fonts = FontLibrary::Shared();
      // Measures the text before the caret with the same style and size as the layout below, so
      // both agree on where the caret is.
      float caretX = fonts.LineWidth(style.fontStyle, fontSize, std::string_view(result).substr(0, caret));
      // With an inner width of 100 and the caret at 130 the shift is 32, which puts the caret at
      // 98 and leaves 2 pixels for its bar.
      float shift = std::max(0.0f, caretX - inner.width + 2);
      // Empty content draws just the field's look; the text follows separately, because it needs
      // its own clip and shift.
      state->DrawStyled(screen, GUIContent(""), shown, look, false);
      DrawList& list = state->Draw();
      list.PushClip(inner.Intersect(state->Clip()));
      // Shifted text must be aligned left, or centring it in the box would move it a second time
      // and away from the caret.
      TextSpec spec{.fontSize = fontSize, .fontStyle = style.fontStyle, .color = Tinted(look.textColor, state->Tint()),
                    .alignment = shift > 0 ? TextAnchor::MiddleLeft : style.alignment, .richText = false};
      // Starts further left by the shift and grows by as much, so the right edge stays where it
      // was.
      Rect textBox{inner.x - shift, inner.y, inner.width + shift, inner.height};
      TextLayout layout = LayoutText(result, spec, textBox);
      list.Text(layout);
      double time = state->runtime.GetClock().time;
      if (focused && std::fmod(time, 1.06) < 0.53) {
        // An empty field has no run to measure from, so the layout's own caret position is used.
        float x = layout.runs.empty() ? layout.caret.x : layout.runs.front().position.x + caretX;
        float height = fontSize * 1.1f;
        list.Fill({std::floor(x), inner.y + (inner.height - height) * 0.5f, 1.5f, height},
                  Tinted(state->skin->accent, state->Tint()));
      }
      list.PopClip();
      break;
    }
    default:
      break;
  }
  // The field keeps no text of its own: the caller must store the result and pass it in again, or
  // the edit is lost.
  return result;
}

// ---- groups and scroll views ----

void GUI::BeginGroup(const Rect& rect) {
  GuiState* state = PassState("BeginGroup");
  if (!state) return;
  Rect screen = state->ToScreen(rect);
  // Intersecting with the current clip means that a nested group can narrow the visible area but
  // never widen it.
  state->PushGroup(GuiGroup{.origin = screen.Position(), .clip = screen.Intersect(state->Clip())});
}

void GUI::EndGroup() {
  GuiState* state = PassState("EndGroup");
  if (!state) return;
  // A scroll view on top of the stack is refused too; popping it here would leave its
  // EndScrollView without a partner.
  if (state->groups.empty() || state->groups.back().scrollView) {
    state->runtime.GetLog().Warning("GUI: EndGroup without a matching BeginGroup; ignored");
    return;
  }
  state->PopGroup();
}

Vec2 GUI::BeginScrollView(const Rect& position, Vec2 scroll, const Rect& viewRect) {
  GuiState* state = PassState("BeginScrollView");
  if (!state) return scroll;
  Rect screen = state->ToScreen(position);
  Rect visible = screen.Intersect(state->Clip());
  std::string name;
  uint64_t key = state->TakeKey(GuiDrawKind::ScrollView, screen, name);
  // Content 500 high in a view 200 high can scroll by 300; content smaller than the view gives 0
  // and cannot scroll.
  Vec2 maxScroll{std::max(0.0f, viewRect.width - position.width), std::max(0.0f, viewRect.height - position.height)};
  auto clampScroll = [&] { scroll = glm::clamp(scroll, Vec2{0, 0}, maxScroll); };
  // Clamps the caller's value first, as the content may have shrunk since it was returned.
  clampScroll();
  Event& event = state->event;
  switch (event.type) {
    case EventType::Layout:
      state->RegisterControl(key, GuiDrawKind::ScrollView, visible);
      break;
    case EventType::ScrollWheel:
      if (visible.Contains(state->pointer) && state->enabled) {
        scroll.y += event.delta.y * kScrollStep;
        clampScroll();
        event.Use();
      }
      break;
    case EventType::MouseDown:
      if (event.button == 0 && state->enabled && visible.Contains(state->pointer)) {
        uint64_t front = state->FrontmostAt(state->pointer);
        const GuiControl* control = state->ControlByKey(front);
        // The press counts when the frontmost control is the view itself or one registered inside
        // it, but not when something else covers the view.
        if (front == key || (control && control->scrollView == key)) {
          // The event is deliberately left unused, so a button under the pointer still gets its
          // press; dragging decides later which of the two wins.
          state->scrollDrag = key;
          state->scrollDragDistance = 0;
        }
      }
      break;
    case EventType::MouseDrag:
      if (state->scrollDrag == key) {
        // The content follows the pointer: moving up by 10 gives a y delta of -10 and raises the
        // scroll by 10.
        scroll -= event.delta;
        clampScroll();
        state->scrollDragDistance += std::abs(event.delta.x) + std::abs(event.delta.y);
        // Once the press has turned into scrolling, the control under it no longer gets the click.
        if (state->scrollDragDistance > kScrollDragCancel) state->hotControl = 0;
        // This runs before the view's own controls are called, so they do not see the drag.
        event.Use();
      }
      break;
    // Drawn here, ahead of the content, so that the background lies beneath it.
    case EventType::Repaint: {
      GuiDrawRecord& record = state->AddRecord(GuiDrawKind::ScrollView, screen, "");
      record.controlName = name;
      const GUIStyle& style = state->skin->scrollView;
      state->DrawStyled(screen, GUIContent(""), style, style.normal, false);
      break;
    }
    default:
      break;
  }
  // Pushed for every event type, since hit tests need the same shift as drawing. For a view at
  // (100, 50), an area starting at (0, 0) and scroll (0, 30), the content point (0, 30) lands on
  // (100, 50).
  state->PushGroup(GuiGroup{.origin = screen.Position() - viewRect.Position() - scroll,
                            .clip = visible,
                            .scrollView = true,
                            .key = key,
                            .position = screen,
                            .view = viewRect,
                            .scroll = scroll});
  // The view does not remember its scroll; the caller passes the returned value in at the next
  // call.
  return scroll;
}

void GUI::EndScrollView() {
  GuiState* state = PassState("EndScrollView");
  if (!state) return;
  if (state->groups.empty() || !state->groups.back().scrollView) {
    state->runtime.GetLog().Warning("GUI: EndScrollView without a matching BeginScrollView; ignored");
    return;
  }
  // Copied, because the pop removes the entry that the scrollbar still needs.
  GuiGroup group = state->groups.back();
  state->PopGroup();
  // The bar comes after the pop, so it is drawn over the content and under the outer clip, and
  // only when the content is taller than the view.
  if (state->event.type != EventType::Repaint || group.view.height <= group.position.height) return;
  // A second ScrollView record for the same view, told apart by its control name.
  GuiDrawRecord& record = state->AddRecord(GuiDrawKind::ScrollView, group.position, "");
  record.controlName = "scrollbar";
  if (!state->drawing) return;
  float track = group.position.height;
  // The thumb shows the visible share: a track of 200 over content of 1000 gives 40, while content
  // of 4000 would give 10 and is raised to 20.
  float thumb = std::max(20.0f, track * track / group.view.height);
  float range = group.view.height - group.position.height;
  // The thumb travels the track less its own length: with track 200, thumb 40 and scroll 400 of
  // 800, it sits 80 pixels down.
  float top = group.position.y + (track - thumb) * (range > 0 ? group.scroll.y / range : 0);
  state->Draw().Fill({group.position.XMax() - kScrollbarWidth - 2, top, kScrollbarWidth, thumb},
                     Tinted(state->skin->scrollbarThumb, state->Tint()), kScrollbarWidth * 0.5f);
}

// ---- names and focus ----

void GUI::SetNextControlName(std::string_view name) {
  if (GuiState* state = PassState("SetNextControlName")) state->nextName = std::string(name);
}

void GUI::FocusControl(std::string_view name) {
  // Uses State() and not PassState(), so focus can also be set from code that runs outside a GUI
  // pass.
  GuiState* state = State();
  if (!state) return;
  state->focusName = std::string(name);
  // The old key is dropped, otherwise the previously focused control could still match by it.
  state->focusKey = 0;
  if (state->inPass) state->focusClaimed = true;  // a press handled in this pass keeps the new focus
}

std::string GUI::GetNameOfFocusedControl() {
  GuiState* state = State();
  return state ? state->focusName : std::string();
}

bool GUI::TextFieldTakesReturn() {
  GuiState* state = State();
  // Reads focusedFieldHadText, not the fieldFocusedHasText that TextField writes during Repaint,
  // and checks the key itself, so it needs no running pass.
  return state && state->focusedFieldHadText && state->runtime.GetInput().GetKeyDown(KeyCode::Return);
}

}  // namespace morkel
