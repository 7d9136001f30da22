// rect_transform.cpp: rect transform layout, canvases, canvas groups and the screen/rectangle
// conversions.
#include "runtime/core/registry.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/canvas_internal.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/ui_platform.h"

#include <cmath>

namespace morkel {
namespace {

// Computes widget rectangles from anchors, pivot and size relative to the parent, and converts
// between these rectangles and screen points. A RectTransform writes its resulting position to the
// Transform and remembers it in written_, so that a position set directly on the Transform can be
// noticed and absorbed. Its setters therefore call Absorb before they change a layout value and
// Apply after it. Sizes are resolved up the parent chain, ending at a root canvas, whose size is
// the screen divided by its scale, or at an object without a parent rectangle.
constexpr float kMoveTolerance = 1e-4f;

RectTransform& EnsureRect(Component& component) {
  if (RectTransform* rect = component.GetComponent<RectTransform>()) return *rect;
  return component.GetGameObject().AddComponent<RectTransform>();
}

}  // namespace

// ---------------- RectTransform ----------------

RectTransform* RectTransform::ParentRect() const {
  GameObject* parent = GetGameObject().Parent();
  // Only the direct parent counts: a plain object in between hides a rectangle further up.
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const { return GetGameObject().GetComponentInParent<Canvas>(); }

Vec2 RectTransform::Size() const {
  if (Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) return canvas->Size();
  RectTransform* parent = ParentRect();
  Vec2 parentSize = parent ? parent->Size() : Vec2{0, 0};
  // The anchors give a share of the parent and sizeDelta_ is added to it: anchors 0.25 and 0.75 in
  // a parent 200 wide with a delta of 10 give 110. Without a parent rectangle the size is
  // sizeDelta_ alone.
  return (anchorMax_ - anchorMin_) * parentSize + sizeDelta_;
}

Rect RectTransform::LocalRect() const {
  Vec2 size = Size();
  // The pivot is the local origin: size 100 x 40 with pivot (0.5, 0) gives x -50, y 0.
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The point in the parent's local space that anchoredPosition_ is measured from. In a parent of
// 200 x 100 with a centred pivot, both anchors at (1, 1) give (100, 50) whatever this pivot is;
// anchors (0, 0) and (1, 1) with pivot (0.5, 0.5) give (0, 0).
Vec2 RectTransform::AnchorReference() const {
  RectTransform* parent = ParentRect();
  Rect area = parent ? parent->LocalRect() : Rect{};
  Vec2 low = area.Position() + anchorMin_ * area.Size();
  Vec2 high = area.Position() + anchorMax_ * area.Size();
  return low + (high - low) * pivot_;
}

// Takes over a move made directly on the Transform by turning it back into an anchored position.
// It must run while the old anchors and pivot are still set, since AnchorReference depends on
// them.
void RectTransform::Absorb() {
  // Before the first Apply there is no written position to compare with.
  if (!*applied_) return;
  Vec3 local = GetTransform().LocalPosition();
  // Differences within the tolerance count as rounding, not as a move, and leave the anchored
  // position alone.
  if (std::abs(local.x - written_.x) <= kMoveTolerance && std::abs(local.y - written_.y) <= kMoveTolerance) return;
  anchoredPosition_ = Vec2{local.x, local.y} - AnchorReference();
  written_ = {local.x, local.y};
}

void RectTransform::Apply() {
  if (Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) return;  // placed by the canvas system
  // After a setter's own Absorb this finds nothing new, because written_ already equals the local
  // position.
  Absorb();
  Vec2 position = AnchorReference() + anchoredPosition_;
  Transform& transform = GetTransform();
  Vec3 local = transform.LocalPosition();
  // Writes only on a real difference and keeps the z set on the Transform.
  if (local.x != position.x || local.y != position.y) transform.SetLocalPosition({position.x, position.y, local.z});
  written_ = position;
  *applied_ = true;
}

Vec2 RectTransform::AnchoredPosition() {
  Absorb();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 anchor) {
  Absorb();
  anchorMin_ = anchor;
  Apply();
}

void RectTransform::SetAnchorMax(Vec2 anchor) {
  Absorb();
  anchorMax_ = anchor;
  Apply();
}

void RectTransform::SetPivot(Vec2 pivot) {
  Absorb();
  pivot_ = pivot;
  Apply();
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  Absorb();
  anchoredPosition_ = position;
  Apply();
}

void RectTransform::SetSizeDelta(Vec2 sizeDelta) {
  Absorb();
  sizeDelta_ = sizeDelta;
  Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  Absorb();
  RectTransform* parent = ParentRect();
  Vec2 parentSize = parent ? parent->Size() : Vec2{0, 0};
  int i = axis == RectAxis::Horizontal ? 0 : 1;
  // Solves Size() for the delta on one axis: a size of 150 in a parent 200 wide with anchors 0 and
  // 1 needs -50.
  sizeDelta_[i] = size - (anchorMax_[i] - anchorMin_[i]) * parentSize[i];
  Apply();
}

void RectTransform::SetSize(Vec2 size) {
  SetSizeWithCurrentAnchors(RectAxis::Horizontal, size.x);
  SetSizeWithCurrentAnchors(RectAxis::Vertical, size.y);
}

// Order: bottom left, top left, top right, bottom right, with y up.
std::array<Vec3, 4> RectTransform::WorldCorners() {
  Rect local = LocalRect();
  const Transform& transform = GetTransform();
  return {transform.TransformPoint({local.XMin(), local.YMin(), 0}), transform.TransformPoint({local.XMin(), local.YMax(), 0}),
          transform.TransformPoint({local.XMax(), local.YMax(), 0}), transform.TransformPoint({local.XMax(), local.YMin(), 0})};
}

// The axis-aligned box around the corners, so a rotated rectangle gets a box larger than itself.
Rect RectTransform::ScreenRect() {
  std::array<Vec3, 4> corners = WorldCorners();
  float xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
  for (const Vec3& corner : corners) {
    xMin = std::min(xMin, corner.x);
    xMax = std::max(xMax, corner.x);
    yMin = std::min(yMin, corner.y);
    yMax = std::max(yMax, corner.y);
  }
  return Rect::MinMax(xMin, yMin, xMax, yMax);
}

void RectTransform::Awake() { Apply(); }

// A widget shown again is placed at once, not at the next layout.
void RectTransform::OnEnable() { Apply(); }

void RectTransform::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("anchorMin", anchorMin_);
  v.Field("anchorMax", anchorMax_);
  v.Field("pivot", pivot_);
  v.Field("anchoredPosition", anchoredPosition_);
  v.Field("sizeDelta", sizeDelta_);
}

MORKEL_REGISTER_COMPONENT(RectTransform);

// Corners of `local` with y down, starting at the top left and going clockwise on screen. World x
// and y are taken as pixels: on a screen 600 high, world y 580 becomes 20.
std::array<Vec2, 4> ScreenQuad(RectTransform& rect, const Rect& local, float screenHeight) {
  const Transform& transform = rect.GetTransform();
  auto toScreen = [&](float x, float y) {
    Vec3 world = transform.TransformPoint({x, y, 0});
    return Vec2{world.x, screenHeight - world.y};
  };
  return {toScreen(local.XMin(), local.YMax()), toScreen(local.XMax(), local.YMax()), toScreen(local.XMax(), local.YMin()),
          toScreen(local.XMin(), local.YMin())};
}

// ---------------- Canvas ----------------

float Canvas::EffectiveScale() const {
  if (!scaleWithScreenSize_) return scaleFactor_ > 0 ? scaleFactor_ : 1;
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!runtime) runtime = Runtime::CurrentOrNull();
  UiScreen screen = runtime ? UiScreenSize(*runtime) : UiScreen{};
  if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1;
  float logWidth = std::log2(static_cast<float>(screen.width) / referenceResolution_.x);
  float logHeight = std::log2(static_cast<float>(screen.height) / referenceResolution_.y);
  // Blends the two ratios as logarithms, so doubling and halving cancel out: ratios 2 and 0.5 with
  // a match of 0.5 give 1, where a plain average would give 1.25. Match 0 follows the width, 1 the
  // height.
  return std::exp2(logWidth + (logHeight - logWidth) * Clamp01(matchWidthOrHeight_));
}

void Canvas::SetScaleWithScreenSize(bool scale, Vec2 referenceResolution, float match) {
  scaleWithScreenSize_ = scale;
  referenceResolution_ = referenceResolution;
  matchWidthOrHeight_ = match;
}

Vec2 Canvas::Size() const {
  Runtime* runtime = GetGameObject().GetRuntime();
  if (!runtime) runtime = Runtime::CurrentOrNull();
  UiScreen screen = runtime ? UiScreenSize(*runtime) : UiScreen{};
  // Size in canvas units: a 1920 x 1080 screen at scale 2 gives 960 x 540.
  return Vec2{static_cast<float>(screen.width), static_cast<float>(screen.height)} / EffectiveScale();
}

bool Canvas::IsRootCanvas() const {
  GameObject* parent = GetGameObject().Parent();
  return !parent || !parent->GetComponentInParent<Canvas>();
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  // Does not stop at the first canvas found, so the outermost one wins; without any above, the
  // canvas is its own root.
  for (GameObject* object = GetGameObject().Parent(); object; object = object->Parent())
    if (Canvas* canvas = object->GetComponent<Canvas>()) root = canvas;
  return root;
}

void Canvas::Awake() {
  EnsureRect(*this);
  if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Service<CanvasSystem>();
}

void Canvas::OnEnable() {
  if (Runtime* runtime = GetGameObject().GetRuntime()) runtime->Service<CanvasSystem>().Register(*this);
}

void Canvas::OnDisable() {
  // Looks the system up without requiring it; when there is none, there is nothing to unregister
  // from.
  if (Runtime* runtime = GetGameObject().GetRuntime())
    if (CanvasSystem* system = runtime->FindService<CanvasSystem>()) system->Unregister(*this);
}

void Canvas::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("sortOrder", sortOrder_);
  v.Field("scaleWithScreenSize", scaleWithScreenSize_);
  v.Field("referenceResolution", referenceResolution_);
  v.Field("matchWidthOrHeight", matchWidthOrHeight_);
  v.Field("scaleFactor", scaleFactor_);
}

MORKEL_REGISTER_COMPONENT(Canvas);

// ---------------- CanvasGroup ----------------

void CanvasGroup::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("alpha", alpha_);
  v.Field("interactable", interactable_);
  v.Field("blocksRaycasts", blocksRaycasts_);
  v.Field("ignoreParentGroups", ignoreParentGroups_);
}

// Walks from the object to the top of its hierarchy. The first enabled group that is not
// interactable refuses; an object with no groups around it is allowed.
bool CanvasGroup::AllowsInteraction(const GameObject& object) {
  for (const GameObject* current = &object; current; current = current->Parent()) {
    bool stop = false;
    for (CanvasGroup* group : current->GetComponents<CanvasGroup>()) {
      if (!group->Enabled()) continue;
      if (!group->interactable_) return false;
      // Takes effect only after the loop, so the other groups on the same object still have their
      // say.
      stop = stop || group->ignoreParentGroups_;
    }
    if (stop) return true;
  }
  return true;
}

MORKEL_REGISTER_COMPONENT(CanvasGroup);

// ---------------- conversions ----------------

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                              Vec3& worldPoint) {
  const Transform& transform = rect.GetTransform();
  Vec3 planePoint = transform.Position();
  Vec3 normal = transform.Forward();
  // Without a camera the ray starts at the pixel and runs along z, so on an unrotated rectangle
  // the hit keeps the screen point's x and y.
  Vec3 origin{screenPoint.x, screenPoint.y, 0};
  Vec3 direction{0, 0, 1};
  if (camera) {
    CameraRay ray = camera->ScreenPointToRay(screenPoint);
    origin = ray.origin;
    direction = ray.direction;
  }
  float facing = Dot(normal, direction);
  // A ray nearly parallel to the plane has no usable hit and would divide by almost zero;
  // worldPoint is left unchanged.
  if (std::abs(facing) < 1e-6f) return false;
  float distance = Dot(planePoint - origin, normal) / facing;
  worldPoint = origin + direction * distance;
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                              Vec2& localPoint) {
  Vec3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  Vec3 local = rect.GetTransform().InverseTransformPoint(world);
  // The hit lies in the rectangle's plane, so z carries nothing. The result is relative to the
  // pivot, as LocalRect is.
  localPoint = {local.x, local.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform& rect, Vec2 screenPoint, const Camera* camera) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.LocalRect().Contains(local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  Vec3 screen = camera->WorldToScreenPoint(worldPoint);
  return {screen.x, screen.y};
}

}  // namespace morkel
