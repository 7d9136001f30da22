// drag_item.h: dragging in the inventory interface: DragItem on inventory cells, DragShortcut on the
// shortcut bar's slots, and DragIconHanddle on the one shared drag icon (the HUD's ImageDrag), which
// follows the pointer with the dragged thing's picture and never takes the pointer's hits, so a drop
// lands on whatever lies under it.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/ui_events.h"

#include <cstdint>

namespace morkel {

class GUIItemCollector;

class DragIconHanddle : public Component {
  MORKEL_COMPONENT(DragIconHanddle, Component)
 public:
  static constexpr int32_t kItem = 0;
  static constexpr int32_t kShortcut = 1;

  // Becomes its canvas system's drag icon.
  void Awake() override;
  void OnEnable() override;
  // Hidden while the mouse is locked or its owner is missing or inactive.
  void LateUpdate() override;

  Ref<GameObject> Owner;  // the widget being dragged
  int32_t Type = kItem;   // kItem or kShortcut
};

// Shared by both drag sources: the icon shown, sized and moved with the pointer.
class DragSource : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  MORKEL_ABSTRACT_COMPONENT(DragSource, Component)
 public:
  // Fields "dragOnSurfaces".
  void VisitFields(FieldVisitor& v) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

  bool dragOnSurfaces = true;  // the icon lies on the rectangle under the pointer, else on the canvas
  Ref<GameObject> m_DraggingIcon;
  Ref<RectTransform> m_DraggingPlane;

 protected:
  // The icon's kind and its picture (colour and sprite name) for this source.
  virtual int32_t Kind() const = 0;
  virtual Image* Picture() = 0;
  virtual void Moving() {}

 private:
  void SetDraggedPosition(PointerEventData& eventData);
};

class DragItem : public DragSource {
  MORKEL_COMPONENT(DragItem, DragSource)
 public:
  // Adds "GUIItem".
  void VisitFields(FieldVisitor& v) override;
  // GUIItem := the cell's GUIItemCollector when not set.
  void Start() override;

  Ref<GUIItemCollector> GUIItem;

 protected:
  int32_t Kind() const override { return DragIconHanddle::kItem; }
  Image* Picture() override;
  // "Draging" to the cell's object (no receiver required).
  void Moving() override;
};

class DragShortcut : public DragSource {
  MORKEL_COMPONENT(DragShortcut, DragSource)
 public:
  // Let go where no interface is under the pointer (over the world): the key lets go of its item.
  void OnEndDrag(PointerEventData& eventData) override;

 protected:
  int32_t Kind() const override { return DragIconHanddle::kShortcut; }
  // The slot's child named "Icon".
  Image* Picture() override;
};

}  // namespace morkel
