// virtual_controls.h: the on-screen joystick layer's widgets: a stick (or look pad) writing two axes
// and a button writing one button of Input::Joystick(). They write that layer only; like every input
// they become visible at the next frame's input step.
#pragma once

#include "runtime/ui/canvas.h"
#include "runtime/ui/ui_events.h"

#include <string>

namespace morkel {

enum class JoystickMode {
  Stick = 0,  // the axes are the press point's offset from the centre over the range, length at most 1
  Pad = 1,    // the axes are the frame's drag movement in pixels times Sensitivity, 0 without movement
};

// Fields "mode" ("stick" or "pad"), "horizontalAxis" (default "Horizontal"), "verticalAxis" (default "Vertical"), "handle"
// (a rect transform moved with the stick, anchored at the centre), "range" (canvas units; 0: half the
// smaller side), "deadZone" (0..1, stick lengths below it read 0), "sensitivity" (pad: axis units per
// pixel). Releasing, disabling or hiding puts the axes back to 0.
class VirtualJoystick : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IInitializePotentialDragHandler,
                        public IDragHandler {
  MORKEL_COMPONENT(VirtualJoystick, Component)
 public:
  Vec2 Value() const { return value_; }
  bool Held() const { return *held_; }
  void SetHandle(RectTransform* handle) { handle_ = handle; }
  void SetMode(JoystickMode mode) { mode_ = mode; }
  void SetAxes(std::string horizontal, std::string vertical) {
    horizontalAxis_ = std::move(horizontal);
    verticalAxis_ = std::move(vertical);
  }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void StickTo(Vec2 screenPoint);
  void Write(Vec2 value);
  float EffectiveRange();

  JoystickMode mode_ = JoystickMode::Stick;
  std::string horizontalAxis_ = "Horizontal";
  std::string verticalAxis_ = "Vertical";
  Ref<RectTransform> handle_;
  float range_ = 0;
  float deadZone_ = 0.1f;
  float sensitivity_ = 0.1f;
  Vec2 value_{0, 0};
  Transient<bool> held_;
  Transient<bool> movedThisFrame_;
};

// Holds a joystick-layer button while pressed. Field "buttonName" (default "Jump").
class VirtualButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
  MORKEL_COMPONENT(VirtualButton, Component)
 public:
  bool Held() const { return *held_; }
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void Write(bool down);
  std::string buttonName_ = "Jump";
  Transient<bool> held_;
};

}  // namespace morkel
