// virtual_controls.cpp: the on-screen stick, look pad and button of the joystick layer.
#include "runtime/ui/virtual_controls.h"

#include "runtime/core/registry.h"
#include "runtime/ui/ui_fields.h"
#include "runtime/input/input.h"

#include <algorithm>

namespace morkel {
namespace {

// Turns pointer events on a canvas object into axis and button values on the input's joystick
// layer. In stick mode a press or drag goes through StickTo, which measures the offset from the
// rectangle's centre; a pad passes on scaled drag movement, and Update clears it once no drag
// follows. Both joystick paths end in Write, which keeps the value and sets the named axes, and
// releasing writes zero. The button mirrors its held state in the same way.
constexpr std::array<const char*, 2> kJoystickModeNames{"stick", "pad"};

InputLayer* JoystickLayer(Component& component) {
  Runtime* runtime = component.GetGameObject().GetRuntime();
  return runtime ? &runtime->GetInput().Joystick() : nullptr;
}

}  // namespace

// ---------------- VirtualJoystick ----------------

float VirtualJoystick::EffectiveRange() {
  if (range_ > 0) return range_;
  RectTransform* rect = GetComponent<RectTransform>();
  float half = rect ? 0.5f * std::min(rect->Width(), rect->Height()) : 0;
  // At least 1, because StickTo divides by this and a missing or empty rectangle would give 0.
  return std::max(1.0f, half);
}

void VirtualJoystick::Write(Vec2 value) {
  value_ = value;
  InputLayer* layer = JoystickLayer(*this);
  if (!layer) return;
  // An empty axis name leaves that direction unwritten, so a control can drive one axis only.
  if (!horizontalAxis_.empty()) layer->SetAxis(horizontalAxis_, value.x);
  if (!verticalAxis_.empty()) layer->SetAxis(verticalAxis_, value.y);
}

void VirtualJoystick::StickTo(Vec2 screenPoint) {
  RectTransform* rect = GetComponent<RectTransform>();
  Vec2 local;
  if (!rect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint, nullptr, local)) return;
  float range = EffectiveRange();
  // With a range of 60, a point 30 units right of the centre gives 0.5 and puts the handle at 30.
  // A point 90 units away gives 1.5, cut to length 1, so the handle stops at 60.
  Vec2 value = (local - rect->LocalRect().Center()) / range;
  float length = Magnitude(value);
  if (length > 1) value /= length;
  if (length < deadZone_) value = {0, 0};
  Write(value);
  if (RectTransform* handle = handle_.Get()) handle->SetAnchoredPosition(value * range);
}

void VirtualJoystick::OnPointerDown(PointerEventData& eventData) {
  *held_ = true;
  if (mode_ == JoystickMode::Stick) StickTo(eventData.position);
}

void VirtualJoystick::OnInitializePotentialDrag(PointerEventData& eventData) {
  eventData.useDragThreshold = false;  // the stick follows the finger from the first pixel
}

void VirtualJoystick::OnDrag(PointerEventData& eventData) {
  if (mode_ == JoystickMode::Stick) {
    StickTo(eventData.position);
    return;
  }
  Write(eventData.delta * sensitivity_);
  *movedThisFrame_ = true;
}

void VirtualJoystick::OnPointerUp(PointerEventData&) {
  *held_ = false;
  Write({0, 0});
  if (RectTransform* handle = handle_.Get()) handle->SetAnchoredPosition({0, 0});
}

void VirtualJoystick::Awake() {
  if (!GetComponent<RectTransform>()) GetGameObject().AddComponent<RectTransform>();
}

// The first Update after a drag keeps the value and clears the flag; the next one with no drag in
// between writes 0.
void VirtualJoystick::Update() {
  // A pad reports movement for the frame it happened in only.
  if (mode_ == JoystickMode::Pad && !*movedThisFrame_ && (value_.x != 0 || value_.y != 0)) Write({0, 0});
  *movedThisFrame_ = false;
}

void VirtualJoystick::OnDisable() {
  // Read before the flag is cleared. An idle control writes nothing here, so it does not zero axes
  // that something else may be driving.
  bool wasActive = *held_ || value_.x != 0 || value_.y != 0;
  *held_ = false;
  if (wasActive) Write({0, 0});
  if (RectTransform* handle = handle_.Get()) handle->SetAnchoredPosition({0, 0});
}

void VirtualJoystick::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  EnumField(v, "mode", mode_, kJoystickModeNames);
  v.Field("horizontalAxis", horizontalAxis_);
  v.Field("verticalAxis", verticalAxis_);
  v.Field("handle", handle_);
  v.Field("range", range_);
  v.Field("deadZone", deadZone_);
  v.Field("sensitivity", sensitivity_);
}

MORKEL_REGISTER_COMPONENT(VirtualJoystick);

// ---------------- VirtualButton ----------------

void VirtualButton::Write(bool down) {
  *held_ = down;
  if (InputLayer* layer = JoystickLayer(*this)) layer->SetButton(buttonName_, down);
}

void VirtualButton::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button == 0) Write(true);
}

void VirtualButton::OnPointerUp(PointerEventData&) {
  // A release without an accepted press leaves the layer's button alone.
  if (*held_) Write(false);
}

void VirtualButton::OnDisable() {
  if (*held_) Write(false);
}

void VirtualButton::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("buttonName", buttonName_);
}

MORKEL_REGISTER_COMPONENT(VirtualButton);

}  // namespace morkel
