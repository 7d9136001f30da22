// panel_animator.cpp: the panel open/close state machine and its alpha/scale pose.
#include "runtime/ui/panel_animator.h"

#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"
#include "runtime/ui/canvas.h"

namespace morkel {

// Moves a progress value between 0 (closed) and 1 (open) and turns it into a panel's alpha and
// scale. SetBool only picks the direction; Update then advances the progress by the frame time and
// hands it to ApplyPose, which SetController and OnDestroy also use to jump straight to an end
// pose. Progress is kept when the direction changes, so a reversed animation goes on from the
// current pose.
void PanelAnimationController::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("closedAlpha", closedAlpha);
  v.Field("closedScale", closedScale);
  v.Field("startOpen", startOpen);
}

void PanelAnimator::SetBool(std::string_view name, bool value) {
  if (name != "Open") {
    for (auto& entry : otherBools_)
      if (entry.first == name) {
        entry.second = value;
        return;
      }
    otherBools_.emplace_back(std::string(name), value);
    return;
  }
  open_ = value;
  // Repeating the current value matches neither line, so it does not restart a running animation.
  if (value && (state_ == State::Closed || state_ == State::Closing)) state_ = State::Opening;
  if (!value && (state_ == State::Open || state_ == State::Opening)) state_ = State::Closing;
}

bool PanelAnimator::GetBool(std::string_view name) const {
  if (name == "Open") return open_;
  for (const auto& entry : otherBools_)
    if (entry.first == name) return entry.second;
  return false;
}

void PanelAnimator::SetController(const PanelAnimationController& controller) {
  controller_ = controller;
  open_ = controller_.startOpen;
  state_ = open_ ? State::Open : State::Closed;
  progress_ = open_ ? 1.0f : 0.0f;
  ApplyPose();
}

void PanelAnimator::Awake() { SetController(controller_); }

void PanelAnimator::Update() {
  // A duration of 0 or less finishes in one update. With duration 0.2 and a frame of 0.05 s the
  // step is 0.25.
  float step = controller_.duration > 0 ? static_cast<float>(Time::DeltaTime()) / controller_.duration : 1.0f;
  bool closed = false;
  if (state_ == State::Opening) {
    progress_ += step;
    if (progress_ >= 1) {
      progress_ = 1;
      state_ = State::Open;
    }
  } else if (state_ == State::Closing) {
    progress_ -= step;
    if (progress_ <= 0) {
      progress_ = 0;
      state_ = State::Closed;
      closed = true;
    }
  }
  ApplyPose();
  // Sent last, so the receiver finds the state Closed and the closed pose already applied.
  if (closed) GetGameObject().SendMessage("Closed");
}

void PanelAnimator::OnDestroy() {
  progress_ = 1;
  // Restores an existing group but adds none to an object that is being destroyed.
  ApplyPose(false);
}

void PanelAnimator::ApplyPose(bool addGroup) {
  float eased = SmoothStep(0, 1, progress_);
  CanvasGroup* group = GetComponent<CanvasGroup>();
  if (!group && addGroup && GetGameObject().IsLive()) group = &GetGameObject().AddComponent<CanvasGroup>();
  if (group) group->SetAlpha(Lerp(controller_.closedAlpha, 1.0f, eased));
  // Halfway, with closedScale 0.92, the scale is 0.96.
  float scale = Lerp(controller_.closedScale, 1.0f, eased);
  Transform& transform = GetTransform();
  Vec3 current = transform.LocalScale();
  if (current.x != scale || current.y != scale) transform.SetLocalScale({scale, scale, current.z});
}

void PanelAnimator::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("controller", controller_);
}

MORKEL_REGISTER_COMPONENT(PanelAnimator);

}  // namespace morkel
