// scroll_rect.h: a scrolling area of the canvas UI: a viewport rectangle that clips what lies under it
// and moves its content up and down by the wheel or by dragging.
#pragma once

#include "runtime/ui/canvas.h"
#include "runtime/ui/ui_events.h"

namespace morkel {

// On the viewport object; "content" is a child rectangle anchored to the viewport's top, taller than
// the viewport when there is something to scroll. The content's anchored y is the scroll offset, kept
// between 0 (the top shows) and the content's height less the viewport's. Everything under the viewport
// is drawn and hit only inside the viewport's rectangle (see canvas.h). The wheel scrolls while the
// pointer is over the viewport; a drag that starts on the area (not on a draggable widget inside it)
// scrolls with the pointer. Fields "content", "scrollSensitivity" (canvas units per wheel notch).
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  MORKEL_COMPONENT(ScrollRect, Component)
 public:
  RectTransform* Content() const { return content_.Get(); }
  void SetContent(RectTransform* content) { content_ = content; }
  RectTransform& GetRectTransform();
  // How far the content can move: its height less the viewport's, at least 0.
  float MaxOffset();
  float Offset();
  // Moves the content by `delta` canvas units (positive shows what lies further down), clamped.
  void ScrollBy(float delta);
  void SetOffset(float offset);

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData&) override {}
  void Awake() override;
  // The wheel, then the offset clamped again (the content may have shrunk).
  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  Ref<RectTransform> content_;
  float scrollSensitivity_ = 40;
};

}  // namespace morkel
