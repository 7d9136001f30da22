// scroll_rect.cpp: the scrolling area's offset, wheel and drag.
#include "runtime/ui/scroll_rect.h"

#include "runtime/core/registry.h"
#include "runtime/input/input.h"

#include <algorithm>

namespace morkel {

// Keeps the scroll offset in one place, the content's anchored y. Drag and wheel input become
// deltas in canvas units that go through ScrollBy to SetOffset, which clamps them against
// MaxOffset. LateUpdate repeats the clamp after the wheel, so a change in content or viewport
// height is picked up without any input. Without content the offset reads 0 and setting it does
// nothing.
RectTransform& ScrollRect::GetRectTransform() {
  if (RectTransform* rect = GetComponent<RectTransform>()) return *rect;
  return GetGameObject().AddComponent<RectTransform>();
}

void ScrollRect::Awake() { GetRectTransform(); }

float ScrollRect::MaxOffset() {
  RectTransform* content = content_.Get();
  if (!content) return 0;
  // The floor of 0 also keeps SetOffset's clamp range valid: content 300 high in a viewport of 500
  // gives 0, content 800 high gives 300.
  return std::max(0.0f, content->Height() - GetRectTransform().Height());
}

float ScrollRect::Offset() {
  RectTransform* content = content_.Get();
  return content ? content->AnchoredPosition().y : 0;
}

void ScrollRect::SetOffset(float offset) {
  RectTransform* content = content_.Get();
  if (!content) return;
  float clamped = std::clamp(offset, 0.0f, MaxOffset());
  Vec2 position = content->AnchoredPosition();
  // Written only on a real change, since LateUpdate comes through here even when nothing scrolled.
  if (position.y != clamped) content->SetAnchoredPosition({position.x, clamped});
}

void ScrollRect::ScrollBy(float delta) { SetOffset(Offset() + delta); }

void ScrollRect::OnBeginDrag(PointerEventData&) {}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  // Pointer pixels to canvas units: the content follows the pointer (dragging up shows what is below).
  Canvas* canvas = GetRectTransform().GetCanvas();
  Canvas* root = canvas ? canvas->RootCanvas() : nullptr;
  float scale = root ? root->EffectiveScale() : 1;
  // Upward movement is positive and raises the offset: 30 pixels at scale 1.5 scroll 20 units.
  ScrollBy(eventData.delta.y / (scale > 0 ? scale : 1));
}

void ScrollRect::LateUpdate() {
  Runtime* runtime = GetGameObject().GetRuntime();
  if (runtime) {
    const Input& input = runtime->GetInput();
    float notches = input.MouseScroll();
    if (notches != 0 && !input.CursorLocked() &&
        RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), input.MousePosition()))
      ScrollBy(-notches * scrollSensitivity_);
  }
  SetOffset(Offset());
}

void ScrollRect::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("content", content_);
  v.Field("scrollSensitivity", scrollSensitivity_);
}

MORKEL_REGISTER_COMPONENT(ScrollRect);

}  // namespace morkel
