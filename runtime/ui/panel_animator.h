// panel_animator.h: the open/close animation of a canvas panel, driven by one bool parameter "Open".
//
// States: Closed (the initial state unless the controller starts open), Opening, Open, Closing. Setting
// "Open" true from Closed or Closing starts Opening; false from Open or Opening starts Closing. The pose
// blends the panel's CanvasGroup alpha (one is added when missing) and the local scale (uniform in x
// and y) between the closed pose and the open pose (alpha 1, scale 1) over Duration seconds of game
// time, eased. When a closing animation ends, the message "Closed" is sent to the panel's object (no
// receiver required) - the end-of-clip event a panel waits for before it deactivates itself.
// The controller is plain data: a panel keeps it, destroys its animator when it is disabled and adds a
// new one with the kept controller when it is enabled again, which restarts from the initial state.
// Destroying the animator puts the panel back in its open pose, so a panel left without one is visible.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morkel {


struct PanelAnimationController {
  // Content: "controller": {"duration": 0.2, "closedAlpha": 0, "closedScale": 0.92, "startOpen": false}.
  float duration = 0.2f;  // seconds of one opening or closing
  float closedAlpha = 0;
  float closedScale = 0.92f;
  bool startOpen = false;  // the initial state is Open instead of Closed
  void VisitFields(FieldVisitor& v);
};

class PanelAnimator : public Component {
  MORKEL_COMPONENT(PanelAnimator, Component)
 public:
  enum class State { Closed, Opening, Open, Closing };

  // Only "Open" drives the animation; other names are kept and read back but do nothing.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  const PanelAnimationController& Controller() const { return controller_; }
  void SetController(const PanelAnimationController& controller);
  State CurrentState() const { return state_; }
  // 0 closed .. 1 open.
  float Progress() const { return progress_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  // With `addGroup`, a CanvasGroup is added when the panel has none.
  void ApplyPose(bool addGroup = true);

  PanelAnimationController controller_;
  bool open_ = false;
  std::vector<std::pair<std::string, bool>> otherBools_;
  State state_ = State::Closed;
  float progress_ = 0;
};

}  // namespace morkel
