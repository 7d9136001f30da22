// canvas.h: the retained canvas UI: canvases, rect transforms, canvas groups and the graphics drawn
// on them (images, raw images, texts), and the CanvasSystem facility that lays them out, hit-tests them
// and draws them.
//
// Space. A canvas is a screen-space overlay: its world space is the screen in pixels, origin at the
// bottom-left corner, y up (the same as Input::MousePosition), so a UI object's Transform position is
// where it is on the screen. The root canvas covers the screen: its rect transform is sized to the
// screen divided by the canvas scale (SizeDelta reads that size), centred on the screen.
//
// Rect transforms. Every UI object carries a RectTransform beside its Transform (UI components add one
// when missing). Its rectangle is laid out in its parent's rectangle: the anchors (fractions of the
// parent's size) give an anchor rectangle; the size is the anchor rectangle's size plus SizeDelta; the
// pivot (a fraction of its own size) sits at AnchoredPosition from the point of the anchor rectangle at
// the pivot's fractions. The rect transform writes the x and y of the Transform's local position from
// that; z, rotation and scale stay the Transform's (the local scale is the rectangle's scale). A local
// position written by someone else (SetParent keeping the world pose, Transform::SetPosition) is taken
// back into AnchoredPosition at the next layout, so both ways of moving a widget work. The first layout
// of a new object always comes from its rect transform. A parent without a rect transform counts as a
// rectangle of no size at its origin.
//
// Drawing order and hit testing. Root canvases draw in SortOrder order (equal orders in the order they
// were enabled); inside a canvas, objects draw depth first in child order, so a later sibling is on top
// ("moved to the top of its siblings" = SetAsLastSibling). Hit testing picks the topmost graphic under
// the pointer by the same order. A graphic stays out of hit testing when its RaycastTarget is false, or
// when a CanvasGroup on it or above it has BlocksRaycasts false, while its canvas, object or component is
// hidden, and when it is the canvas system's drag icon or under it: the picture that follows the pointer
// during a drag never hides what lies beneath it, so a drop lands on the widget under the icon. A
// ScrollRect clips what lies under it to its rectangle, for drawing and for hits alike.
//
// All of it works headless: layout and events run with or without a window; drawing happens only when
// a GL context presents, in the Gui phase before the immediate-mode GUI (which is on top).
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/runtime.h"
#include "runtime/ui/ui_types.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morkel {

class Camera;
class Canvas;
class DrawList;
class Texture;
struct CanvasDrawContext;

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Component {
  MORKEL_COMPONENT(RectTransform, Component)
 public:
  // Fields "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta".
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 AnchoredPosition();
  Vec2 SizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 anchor);
  void SetAnchorMax(Vec2 anchor);
  void SetPivot(Vec2 pivot);
  void SetAnchoredPosition(Vec2 position);
  void SetSizeDelta(Vec2 sizeDelta);

  // The rectangle in its own units, relative to the pivot: x, y is the bottom-left corner.
  Rect LocalRect() const;
  Vec2 Size() const;
  float Width() const { return Size().x; }
  float Height() const { return Size().y; }
  // Sets the size along one axis, keeping the anchors (SizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  void SetWidth(float width) { SetSizeWithCurrentAnchors(RectAxis::Horizontal, width); }
  void SetHeight(float height) { SetSizeWithCurrentAnchors(RectAxis::Vertical, height); }
  void SetSize(Vec2 size);

  // The corners in world (screen) space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> WorldCorners();
  // The screen rectangle covered (bounds of the corners), bottom-left origin.
  Rect ScreenRect();
  RectTransform* ParentRect() const;
  // The nearest canvas on this object or above it; null when none.
  Canvas* GetCanvas() const;

  // Writes the Transform's local x and y from the layout (taking back a position moved by someone else
  // first). The canvas system calls it every frame, top-down; setters call it at once.
  void Apply();
  void Awake() override;
  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Vec2 AnchorReference() const;  // the anchor rectangle's point at the pivot's fractions, parent units
  void Absorb();

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0, 0};
  Vec2 sizeDelta_{100, 100};
  Transient<bool> applied_;  // copies start unapplied: their first layout comes from these fields
  Vec2 written_{0, 0};       // the local x, y last written
};

// A canvas: the root of a UI tree (or a nested canvas inside one, which only groups and can hide it).
// Disabling the component hides its tree and takes it out of hit testing.
class Canvas : public Component {
  MORKEL_COMPONENT(Canvas, Component)
 public:
  // Fields "sortOrder", "scaleWithScreenSize", "referenceResolution", "matchWidthOrHeight", "scaleFactor".
  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  // With ScaleWithScreenSize, canvas units scale so that the reference resolution fills the screen,
  // matching width (0) or height (1) or between (log blend); otherwise by ScaleFactor.
  float EffectiveScale() const;
  void SetScaleFactor(float scale) { scaleFactor_ = scale; }
  void SetScaleWithScreenSize(bool scale, Vec2 referenceResolution, float match);
  // The canvas size in canvas units (the screen divided by the scale) for a root canvas.
  Vec2 Size() const;
  bool IsRootCanvas() const;
  Canvas* RootCanvas();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  int sortOrder_ = 0;
  bool scaleWithScreenSize_ = false;
  Vec2 referenceResolution_{1280, 720};
  float matchWidthOrHeight_ = 0.5f;
  float scaleFactor_ = 1;
};

// Fades, disables or hides from hit testing a whole subtree. Fields "alpha", "interactable",
// "blocksRaycasts", "ignoreParentGroups".
class CanvasGroup : public Component {
  MORKEL_COMPONENT(CanvasGroup, Component)
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = Clamp01(alpha); }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool ignore) { ignoreParentGroups_ = ignore; }
  void VisitFields(FieldVisitor& v) override;

  // True unless an enabled group on `object` or above it (up to one that ignores its parents) turns
  // interaction off.
  static bool AllowsInteraction(const GameObject& object);

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// A drawn rectangle. Fields "color", "raycastTarget".
class Graphic : public Component {
  MORKEL_ABSTRACT_COMPONENT(Graphic, Component)
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }
  // A colour multiplied in when drawing (buttons tint their target graphic by their state).
  void SetTint(Color tint) { tint_ = tint; }
  Color Tint() const { return tint_; }
  RectTransform& GetRectTransform();
  // True when `screenPoint` (bottom-left origin) falls inside the rectangle.
  bool Contains(Vec2 screenPoint);

  virtual void Draw(CanvasDrawContext& context) = 0;
  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

 protected:
  Color color_ = Color::White();
  bool raycastTarget_ = true;
  Color tint_ = Color::White();
};

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1 };

// A sprite (or a plain colour without one). Fields "sprite" (a texture file, or "icon:<pictogram>:#RRGGBB"
// for a generated pictogram tile), "imageType" ("simple" or "filled"), "fillMethod" ("horizontal" or
// "vertical"), "fillOrigin" (0 = left/bottom, 1 = right/top), "fillAmount" (0..1), "preserveAspect".
class Image : public Graphic {
  MORKEL_COMPONENT(Image, Graphic)
 public:
  const std::shared_ptr<Texture>& Sprite();
  void SetSprite(std::shared_ptr<Texture> sprite);
  // The sprite by name, as the "sprite" field takes it (a texture file or an "icon:" tile), loaded on
  // first use; setting the name it already has keeps the loaded sprite.
  void SetSpriteName(const std::string& name);
  const std::string& SpriteName() const { return spritePath_; }
  ImageType Type() const { return type_; }
  void SetType(ImageType type) { type_ = type; }
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method) { fillMethod_ = method; }
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount) { fillAmount_ = Clamp01(amount); }
  int FillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin) { fillOrigin_ = origin; }

  void Draw(CanvasDrawContext& context) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  std::string spritePath_;
  std::shared_ptr<Texture> sprite_;
  bool loaded_ = false;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
};

// A texture with a UV rectangle. Fields "texture" (as Image's "sprite"), "uvRect" [x, y, width, height].
class RawImage : public Graphic {
  MORKEL_COMPONENT(RawImage, Graphic)
 public:
  const std::shared_ptr<Texture>& GetTexture();
  void SetTexture(std::shared_ptr<Texture> texture);
  Vec4 UVRect() const { return uvRect_; }
  void SetUVRect(Vec4 uv) { uvRect_ = uv; }

  void Draw(CanvasDrawContext& context) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  std::string texturePath_;
  std::shared_ptr<Texture> texture_;
  bool loaded_ = false;
  Vec4 uvRect_{0, 0, 1, 1};
};

// Text in the rectangle, with rich-text markup. Fields "text", "fontSize", "fontStyle", "alignment",
// "richText", "wordWrap", "lineSpacing" (alignment and font style names as in gui.h). The font size is
// in canvas units (scaled with the canvas).
class Text : public Graphic {
  MORKEL_COMPONENT(Text, Graphic)
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  FontStyle GetFontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style) { fontStyle_ = style; }
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
  bool RichText() const { return richText_; }
  void SetRichText(bool rich) { richText_ = rich; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap) { wordWrap_ = wrap; }
  // Draws a blinking caret after the last character (set by an input field while it has the focus).
  void SetCaretVisible(bool visible) { *caret_ = visible; }

  void Draw(CanvasDrawContext& context) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  std::string text_;
  int fontSize_ = 16;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = true;
  bool wordWrap_ = true;
  float lineSpacing_ = 1;
  Transient<bool> caret_;
};

struct RaycastResult;
struct PointerEventData;

// Layout, hit testing, pointer events and drawing of every canvas of one runtime. Made by the first
// canvas (it brings the Gui facility with it, whose Gui phase hook draws the canvases).
//
// Pointer events run once per frame in the AfterInput phase, before Start and Update, so what a handler
// does is seen by the same frame's Update and LateUpdate. The pointer is the mouse (button 0) until a
// real touch has been seen; from then on every finger on the window is a pointer of its own (so a stick
// and a fire button can be held at once) and the mouse, which the system also drives from the first
// finger, is ignored. While the cursor is locked the pointers make no new presses or hovers (presses in
// progress are released).
class CanvasSystem : public Facility {
 public:
  explicit CanvasSystem(Runtime& runtime);
  ~CanvasSystem() override;

  // Movement in pixels past which a press on a drag handler turns into a drag.
  static constexpr float kDragThreshold = 5;

  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  // The root canvases in drawing order.
  std::vector<Canvas*> RootCanvases() const;

  // Lays every canvas out now (the frame hooks do it; tests and tools may call it).
  void LayoutAll();
  // Every graphic under `screenPoint` that takes hits, topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screenPoint);
  // True when a pointer was over a graphic that takes hits at the latest pointer update.
  bool IsPointerOverGameObject() const;
  // The selected object (an input field being edited); SetSelected sends deselect and select events.
  GameObject* CurrentSelected() const { return selected_.Get(); }
  void SetSelected(GameObject* object);
  // Whether the keys belong to a text field: an input field is being edited, or was when the frame
  // began (so the Return or Escape that ends an edit is the field's, not the game's). The game holds
  // back its hot keys and movement while this holds.
  bool TextFieldHasFocus() const;
  // The object that follows the pointer during drags (null: none). It and its children take no hits.
  void SetDragIcon(GameObject* icon) { dragIcon_ = icon; }
  GameObject* DragIcon() const { return dragIcon_.Get(); }
  // The latest event data of a pointer (-1: the mouse, else a finger id); empty data when unknown.
  const PointerEventData& Pointer(int64_t pointerId = -1) const;

  // Frame hooks: pointer events (AfterInput) and layout plus drawing (called by the Gui facility).
  void ProcessPointer();
  void PrepareFrame(bool drawing, DrawList& out);

 private:
  struct PointerState;
  struct Sample;

  void PlaceRoot(Canvas& canvas);
  void Update(PointerState& state, const Sample& sample);
  void Press(PointerState& state, const RaycastResult& hit);
  void Release(PointerState& state, const RaycastResult& hit);
  void Drag(PointerState& state);
  void UpdateHover(PointerState& state, GameObject* target);
  void CancelPress(PointerState& state);
  PointerState& StateOf(int64_t pointerId);
  bool FieldBeingEdited() const;

  Runtime& runtime_;
  Runtime::HookId hook_ = 0;
  std::vector<Ref<Canvas>> canvases_;
  std::map<int64_t, std::unique_ptr<PointerState>> pointers_;
  Ref<GameObject> selected_;
  Ref<GameObject> dragIcon_;
  bool overUi_ = false;
  bool editingAtFrameStart_ = false;
};

// CanvasSystem::TextFieldHasFocus of `runtime`'s canvas system; false when it has none.
bool TextFieldHasFocus(Runtime& runtime);

// Conversions between the screen and rectangles. `camera` is the camera that received the press; it is
// null for overlay canvases, where the screen point is projected straight along the view axis.
struct RectTransformUtility {
  // The point where the screen point's ray meets the rectangle's plane; false when it runs parallel to it.
  static bool ScreenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                 Vec3& worldPoint);
  // The same point in the rectangle's local space (relative to its pivot).
  static bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                 Vec2& localPoint);
  static bool RectangleContainsScreenPoint(RectTransform& rect, Vec2 screenPoint, const Camera* camera = nullptr);
  // The screen point of a world point: itself on overlay canvases.
  static Vec2 WorldToScreenPoint(const Camera* camera, Vec3 worldPoint);
};

}  // namespace morkel
