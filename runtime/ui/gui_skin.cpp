// gui_skin.cpp: styles and skins: their fields, their measurements, and the game's default look
// (dark translucent panels, white DejaVu Sans text, one orange accent).
#include "runtime/core/registry.h"
#include "runtime/ui/ui_fields.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/gui_state.h"
#include "runtime/ui/text_layout.h"
#include "runtime/render/texture.h"

#include <algorithm>

namespace morkel {
namespace {

// Holds the default look of the GUI and the measurements that layout relies on. The VisitFields
// methods hand named fields to a FieldVisitor, and the GUISkin constructor sets the values they
// start from. CalcSize and CalcHeight build a TextSpec through SpecOf, measure the text and add
// image and padding. A style without a font size of its own depends on the running Gui, because
// EffectiveFontSize then asks a skin.
constexpr Color kAccent{1.0f, 0.6f, 0.0f, 1.0f};  // #FF9900
constexpr Color kPanel{0.07f, 0.08f, 0.10f, 0.80f};
constexpr Color kEdge{1, 1, 1, 0.10f};

// The order is left, right, top, bottom, so Offset(10, 6) gives 10 at both sides and 6 above and
// below.
RectOffset Offset(int horizontal, int vertical) { return {horizontal, horizontal, vertical, vertical}; }

// Colour and alignment are left out as they do not change the size. The other settings must agree
// with the spec DrawStyled builds, or text is measured differently from how it is drawn.
TextSpec SpecOf(const GUIStyle& style) {
  return {.fontSize = style.EffectiveFontSize(), .fontStyle = style.fontStyle, .wordWrap = style.wordWrap,
          .richText = style.richText};
}

}  // namespace

void RectOffset::VisitFields(FieldVisitor& v) {
  v.Field("left", left);
  v.Field("right", right);
  v.Field("top", top);
  v.Field("bottom", bottom);
}

// The texture pointer that BackgroundOf prefers is not among the visited fields; the image is
// visited as its backgroundImage string.
void GUIStyleState::VisitFields(FieldVisitor& v) {
  v.Field("background", background);
  v.Field("border", border);
  v.Field("textColor", textColor);
  v.Field("backgroundImage", backgroundImage);
}

void GUIStyle::VisitFields(FieldVisitor& v) {
  v.Field("normal", normal);
  v.Field("hover", hover);
  v.Field("active", active);
  v.Field("focused", focused);
  v.Field("padding", padding);
  v.Field("margin", margin);
  v.Field("fontSize", fontSize);
  EnumField(v, "fontStyle", fontStyle, kFontStyleNames);
  EnumField(v, "alignment", alignment, kTextAnchorNames);
  v.Field("wordWrap", wordWrap);
  v.Field("richText", richText);
  v.Field("clipping", clipping);
  v.Field("rounding", rounding);
  v.Field("borderWidth", borderWidth);
  v.Field("fixedWidth", fixedWidth);
  v.Field("fixedHeight", fixedHeight);
}

// The style's own size wins, then the skin's, and 16 serves when no Gui is running. A size of 0 or
// less therefore means "take it from the skin".
float GUIStyle::EffectiveFontSize() const {
  if (fontSize > 0) return static_cast<float>(fontSize);
  Runtime* runtime = Runtime::CurrentOrNull();
  Gui* gui = runtime ? runtime->FindService<Gui>() : nullptr;
  if (!gui) return 16;
  GuiState& state = gui->State();
  // The skin pointer is set anew by BeginPass, so outside a pass it is ignored in favour of the
  // default skin.
  const GUISkin* skin = state.inPass && state.skin ? state.skin : &state.defaultSkin;
  return static_cast<float>(std::max(1, skin->fontSize));
}

// Image and text are stacked, so widths take the larger and heights add up. Text of 80 by 20 with
// a 64 by 64 image and padding of 8 all round gives 96 by 100.
Vec2 GUIStyle::CalcSize(const GUIContent& content) const {
  Vec2 size{0, 0};
  if (!content.text.empty()) size = MeasureText(content.text, SpecOf(*this), 0);
  if (content.image) {
    size.x = std::max(size.x, static_cast<float>(content.image->Width()));
    size.y += static_cast<float>(content.image->Height());
  }
  size += Vec2{static_cast<float>(padding.left + padding.right), static_cast<float>(padding.top + padding.bottom)};
  // Fixed sizes replace the whole result, padding included.
  if (fixedWidth > 0) size.x = fixedWidth;
  if (fixedHeight > 0) size.y = fixedHeight;
  return size;
}

// The width is the outer one: 200 with padding of 8 on both sides wraps text at 184. The lower
// bound of 1 keeps a narrow control from passing 0, which is what unwrapped text passes.
float GUIStyle::CalcHeight(const GUIContent& content, float width) const {
  if (fixedHeight > 0) return fixedHeight;
  float inner = width - static_cast<float>(padding.left + padding.right);
  float height = content.text.empty() ? 0 : MeasureText(content.text, SpecOf(*this), wordWrap ? std::max(1.0f, inner) : 0).y;
  if (content.image) height += static_cast<float>(content.image->Height());
  return height + static_cast<float>(padding.top + padding.bottom);
}

GUISkin::GUISkin() : scrollbarThumb{1, 1, 1, 0.35f}, accent(kAccent) {
  box.normal = {.background = kPanel, .border = kEdge};
  box.padding = Offset(8, 8);
  box.margin = Offset(4, 4);
  box.alignment = TextAnchor::UpperCenter;
  box.rounding = 6;
  box.borderWidth = 1;

  label.wordWrap = true;
  label.clipping = false;  // a large title in a low rectangle still shows whole
  label.margin = Offset(4, 2);
  label.padding = Offset(2, 2);

  button.normal = {.background = {0.12f, 0.13f, 0.16f, 0.90f}, .border = kEdge};
  button.hover = {.background = {0.19f, 0.20f, 0.24f, 0.94f}, .border = kAccent};
  button.active = {.background = {0.85f, 0.51f, 0.0f, 0.95f}, .border = kAccent, .textColor = {0.05f, 0.05f, 0.05f, 1}};
  // This copies the values set above, so a later change to normal does not carry over to focused.
  button.focused = button.normal;
  button.padding = Offset(10, 6);
  button.margin = Offset(4, 4);
  button.fontSize = 18;
  button.alignment = TextAnchor::MiddleCenter;
  button.rounding = 6;
  button.borderWidth = 1;

  textField.normal = {.background = {0.03f, 0.03f, 0.04f, 0.85f}, .border = {1, 1, 1, 0.18f}};
  textField.hover = {.background = {0.05f, 0.05f, 0.06f, 0.90f}, .border = {1, 1, 1, 0.30f}};
  textField.focused = {.background = {0.05f, 0.05f, 0.06f, 0.92f}, .border = kAccent};
  textField.active = textField.focused;
  textField.padding = {6, 6, 2, 2};
  textField.margin = Offset(4, 4);
  textField.alignment = TextAnchor::MiddleLeft;
  // Markup typed into a field is measured as plain characters.
  textField.richText = false;
  textField.rounding = 3;
  textField.borderWidth = 1;

  scrollView.normal = {.background = {0, 0, 0, 0.25f}};
  scrollView.rounding = 4;
}

void GUISkin::VisitFields(FieldVisitor& v) {
  v.Field("fontSize", fontSize);
  v.Field("box", box);
  v.Field("label", label);
  v.Field("button", button);
  v.Field("textField", textField);
  v.Field("scrollView", scrollView);
  v.Field("scrollbarThumb", scrollbarThumb);
  v.Field("accent", accent);
}

void GUISkinAsset::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  // The skin's fields are visited directly, so they sit beside the component's own fields and not
  // under a nested name.
  skin_.VisitFields(v);
}

MORKEL_REGISTER_COMPONENT(GUISkinAsset);

}  // namespace morkel
