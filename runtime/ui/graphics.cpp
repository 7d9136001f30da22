// graphics.cpp: the canvas graphics: images (plain, sprite, filled), raw images and texts.
#include "runtime/core/registry.h"
#include "runtime/ui/ui_fields.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/canvas_internal.h"
#include "runtime/ui/text_layout.h"

#include <cmath>

namespace morkel {
namespace {

// Turns a canvas object's images, raw images and texts into entries of the draw list held by the
// context. Each Draw takes the object's RectTransform, works out geometry and a tinted colour, and
// fades the result by the context's alpha. Textures load lazily: a path and a loaded_ flag decide
// whether the next draw has to fetch the file, and setters and field visits keep that flag in step
// with the path.
constexpr Color kCaretColor{1.0f, 0.6f, 0.0f, 1.0f};
constexpr std::array<const char*, 2> kImageTypeNames{"simple", "filled"};
constexpr std::array<const char*, 2> kFillMethodNames{"horizontal", "vertical"};

Color Faded(Color color, float alpha) { return WithAlpha(color, color.a * alpha); }

}  // namespace

// ---------------- Graphic ----------------

RectTransform& Graphic::GetRectTransform() {
  // The component is added on demand, so even a plain query such as Contains can change the
  // object's component list.
  if (RectTransform* rect = GetComponent<RectTransform>()) return *rect;
  return GetGameObject().AddComponent<RectTransform>();
}

// Tests the rectangle alone: fill amount, preserved aspect and transparent texels make no
// difference here.
bool Graphic::Contains(Vec2 screenPoint) {
  return RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint, nullptr);
}

// Called for its side effect: the RectTransform exists from Awake on and need not be created by
// the first draw.
void Graphic::Awake() {
  GetRectTransform();
}

void Graphic::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("color", color_);
  v.Field("raycastTarget", raycastTarget_);
}

MORKEL_DEFINE_MESSAGES(Graphic);

// ---------------- Image ----------------

const std::shared_ptr<Texture>& Image::Sprite() {
  if (!loaded_) {
    // Set before loading, so a path is tried once and a load that yields nothing is not repeated
    // at every draw.
    loaded_ = true;
    if (!spritePath_.empty()) sprite_ = LoadUiTexture(spritePath_);
  }
  return sprite_;
}

void Image::SetSprite(std::shared_ptr<Texture> sprite) {
  sprite_ = std::move(sprite);
  // Marks the given sprite as final, null included; otherwise Sprite() would load spritePath_ over
  // it.
  loaded_ = true;
}

void Image::SetSpriteName(const std::string& name) {
  // Setting the current name again keeps the loaded texture, so callers may do it every frame
  // without a reload.
  if (name == spritePath_) return;
  spritePath_ = name;
  sprite_ = nullptr;
  loaded_ = false;
}

void Image::Draw(CanvasDrawContext& context) {
  RectTransform& rect = GetRectTransform();
  Rect local = rect.LocalRect();
  const Texture* texture = Sprite().get();
  Vec2 uv0{0, 0}, uv1{1, 1};
  // The size checks keep both divisions below from dividing by zero; without a usable texture the
  // whole rectangle is used.
  if (preserveAspect_ && texture && texture->Width() > 0 && texture->Height() > 0 && local.height > 0) {
    float aspect = static_cast<float>(texture->Width()) / static_cast<float>(texture->Height());
    // The texture is shrunk to fit and centred: a 200x100 texture in a 100x100 rectangle has
    // aspect 2, so the height becomes 50 and y moves by 25.
    if (aspect > local.width / local.height) {
      float height = local.width / aspect;
      local = {local.x, local.y + (local.height - height) * 0.5f, local.width, height};
    } else {
      float width = local.height * aspect;
      local = {local.x + (local.width - width) * 0.5f, local.y, width, local.height};
    }
  }
  // Filling works on the rectangle already fitted above, and cuts position, size and UVs together
  // so that the picture is cropped, not squeezed.
  if (type_ == ImageType::Filled) {
    if (fillAmount_ <= 0) return;
    // Texture rows run top first, so v grows downwards while the rectangle's y grows upwards.
    if (fillMethod_ == FillMethod::Horizontal) {
      // With width 100 and fill 0.25, origin 0 keeps the left 25 pixels with u from 0 to 0.25; any
      // other origin starts 75 pixels in, with u from 0.75 to 1.
      if (fillOrigin_ == 0) {
        uv1.x = fillAmount_;
      } else {
        local.x += local.width * (1 - fillAmount_);
        uv0.x = 1 - fillAmount_;
      }
      // Scaled last, because the offset above needs the full width.
      local.width *= fillAmount_;
    } else {
      // Origin 0 fills from the bottom: y stays put and, at fill 0.25, v runs from 0.75 to 1, the
      // lowest quarter of the texture.
      if (fillOrigin_ == 0) {
        uv0.y = 1 - fillAmount_;
      } else {
        local.y += local.height * (1 - fillAmount_);
        uv1.y = fillAmount_;
      }
      local.height *= fillAmount_;
    }
  }
  Color color = Faded(Tinted(color_, tint_), context.alpha);
  // The quad is added even when texture is null, unlike in RawImage::Draw.
  context.list.Quad(ScreenQuad(rect, local, context.screenHeight), texture, color, uv0, uv1);
}

void Image::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  std::string before = spritePath_;
  v.Field("sprite", spritePath_);
  // The visitor may write the path, so a changed one makes the next Sprite() call load again.
  if (spritePath_ != before) loaded_ = false;
  EnumField(v, "imageType", type_, kImageTypeNames);
  EnumField(v, "fillMethod", fillMethod_, kFillMethodNames);
  v.Field("fillOrigin", fillOrigin_);
  v.Field("fillAmount", fillAmount_);
  v.Field("preserveAspect", preserveAspect_);
}

MORKEL_REGISTER_COMPONENT(Image);

// ---------------- RawImage ----------------

const std::shared_ptr<Texture>& RawImage::GetTexture() {
  if (!loaded_) {
    loaded_ = true;
    if (!texturePath_.empty()) texture_ = LoadUiTexture(texturePath_);
  }
  return texture_;
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  loaded_ = true;
}

void RawImage::Draw(CanvasDrawContext& context) {
  const Texture* texture = GetTexture().get();
  if (!texture) return;
  RectTransform& rect = GetRectTransform();
  // The UV rectangle counts v upwards from the bottom of the texture.
  Vec2 uv0{uvRect_.x, 1 - (uvRect_.y + uvRect_.w)};
  // For uvRect (0, 0, 1, 0.25), the bottom quarter, v runs from 0.75 at the top of the quad to 1
  // at its bottom.
  Vec2 uv1{uvRect_.x + uvRect_.z, 1 - uvRect_.y};
  Color color = Faded(Tinted(color_, tint_), context.alpha);
  context.list.Quad(ScreenQuad(rect, rect.LocalRect(), context.screenHeight), texture, color, uv0, uv1);
}

void RawImage::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  std::string before = texturePath_;
  v.Field("texture", texturePath_);
  if (texturePath_ != before) loaded_ = false;
  v.Field("uvRect", uvRect_);
}

MORKEL_REGISTER_COMPONENT(RawImage);

// ---------------- Text ----------------

void Text::Draw(CanvasDrawContext& context) {
  RectTransform& rect = GetRectTransform();
  Rect screen = rect.ScreenRect();
  // Flips from y upwards to y downwards: on a screen 720 high, a rectangle at y 100 with height 50
  // gets its top at 720 - 150 = 570.
  Rect box{screen.x, context.screenHeight - screen.YMax(), screen.width, screen.height};
  // The absolute value keeps the font size positive when the object is mirrored by a negative
  // scale.
  float scale = std::abs(rect.GetTransform().LossyScale().y);
  if (scale <= 0 || fontSize_ <= 0) return;
  Color color = Tinted(color_, tint_);
  // The font is laid out at its final pixel size, so size 20 at scale 1.5 is set as 30, in a box
  // that is already in screen pixels.
  TextSpec spec{.fontSize = static_cast<float>(fontSize_) * scale, .fontStyle = fontStyle_, .color = color,
                .alignment = alignment_, .wordWrap = wordWrap_, .richText = richText_, .lineSpacing = lineSpacing_};
  TextLayout layout = LayoutText(text_, spec, box);
  context.list.Text(layout, context.alpha);
  // Blinks with a period of 1.06, shown for the first half. The context's alpha is not in color,
  // so the caret multiplies in both alphas below.
  if (*caret_ && std::fmod(context.time, 1.06) < 0.53) {
    // Falls back to the font size when the layout reports no caret height, so the caret still has
    // a visible height.
    float height = layout.caretHeight > 0 ? layout.caretHeight : spec.fontSize;
    context.list.Fill({std::floor(layout.caret.x) + 1, layout.caret.y, std::max(1.5f, 2 * scale), height},
                      Faded(kCaretColor, context.alpha * color.a));
  }
}

void Text::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("text", text_);
  v.Field("fontSize", fontSize_);
  EnumField(v, "fontStyle", fontStyle_, kFontStyleNames);
  EnumField(v, "alignment", alignment_, kTextAnchorNames);
  v.Field("richText", richText_);
  v.Field("wordWrap", wordWrap_);
  v.Field("lineSpacing", lineSpacing_);
}

MORKEL_REGISTER_COMPONENT(Text);

}  // namespace morkel
