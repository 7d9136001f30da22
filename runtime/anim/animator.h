// animator.h: the animation state machine of a model made of parts (see animator_controller.h for
// its content). Each frame, after the components' own steps (LateUpdate), it takes the transitions
// whose conditions hold, advances the states by the frame time times its playback speed, blends each
// layer's clips (the old state into the new over the transition's time, a blend state's two clips by
// its parameter), lays the layers over each other, runs the pass in which components set joints'
// local rotations (OnAnimatorIK on the components of its object), and writes the parts' local poses.
// Clip events crossed in the frame send their message to the animator's object, once per crossing.
//
// Clips pose only the parts under the controller's root; the animator's own object never moves.
// Disabling or destroying the animator puts the parts back at rest. The controller is plain data: a
// copy of it given to a new animator starts again from each layer's initial state.
#pragma once

#include "runtime/anim/animator_controller.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class GameObject;

class Animator : public Component {
  MORKEL_COMPONENT(Animator, Component)
 public:
  // ---- parameters (an unknown name is logged once and skipped) ----
  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // also a trigger still waiting to be used
  bool HasParameter(std::string_view name) const;

  // ---- playback ----
  float Speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  const AnimatorController& Controller() const { return controller_; }
  // Restarts from the initial states with this controller.
  void SetController(const AnimatorController& controller);
  // The layer's current state (empty for a layer that does not exist) and how many of its lengths it
  // has played.
  std::string CurrentStateName(size_t layer = 0) const;
  float CurrentStateTime(size_t layer = 0) const;
  bool InTransition(size_t layer = 0) const;

  // During OnAnimatorIK: the joint's local rotation in this frame's pose, instead of the clips'.
  void SetBoneLocalRotation(std::string_view joint, Quat rotation);

  // Runs one step of `deltaTime` seconds now (what LateUpdate does with the frame time).
  void Evaluate(float deltaTime);

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  struct Parameter {
    enum class Kind { Float, Int, Bool, Trigger } kind = Kind::Float;
    float number = 0;  // floats and ints
    bool flag = false;  // bools and triggers
  };
  struct Joint {
    int parent = -1;
    Ref<GameObject> part;
    Vec3 pivot{0, 0, 0};
    Vec3 restPosition{0, 0, 0};
    Quat restRotation = Quat(1, 0, 0, 0);
  };
  struct Clip {
    const AnimationClip* data = nullptr;
    std::vector<int> channelJoint;  // the channel of each joint, -1 when the clip does not move it
    std::vector<std::vector<Quat>> turns;  // each channel's keys as rotations
  };
  struct Condition {
    int parameter = -1;
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual } mode = Mode::If;
    float threshold = 0;
  };
  struct Transition {
    int from = -1;  // -1: any state
    int to = -1;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
  };
  struct State {
    int clip = -1;
    int blendParameter = -1;
    std::vector<std::pair<int, float>> blend;  // clip, threshold
    float speed = 1;
  };
  struct Playing {
    int state = -1;
    double time = 0;  // lengths played
  };
  struct Layer {
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<bool> mask;  // per joint
    float weight = 1;
    int initial = 0;
    Playing current;
    Playing previous;
    float fade = 0;          // seconds into the blend from `previous`
    float fadeDuration = 0;  // 0: no blend under way
  };
  struct Bound {
    bool built = false;
    GameObject* owner = nullptr;
    std::vector<Parameter> parameters;
    std::vector<std::string> parameterNames;
    std::vector<Joint> joints;
    std::vector<Clip> clips;
    std::vector<Layer> layers;
    std::vector<std::string> warned;  // names already logged as unknown
    // The frame's work space: the pose of each joint and whether a layer set it.
    std::vector<JointPose> pose;
    std::vector<JointPose> layerPose;
    std::vector<float> layerWeight;
    std::vector<std::optional<Quat>> ik;
    bool inIK = false;
  };

  void Build();
  void RestorePose();
  Parameter* Find(std::string_view name, bool warn);
  const Parameter* Find(std::string_view name) const;
  bool Holds(const Condition& condition) const;
  void TakeTransitions(Layer& layer);
  float StateLength(const State& state) const;
  // The state's pose into the layer's work space, scaled by `weight` (blended over what is there).
  void SampleState(const Layer& layer, const Playing& playing, float weight);
  void Advance(Layer& layer, Playing& playing, float deltaTime, bool fireEvents);
  void FireEvents(const Clip& clip, double from, double to);
  void WritePose();

  AnimatorController controller_;
  float speed_ = 1;
  Transient<Bound> bound_;
};

}  // namespace morkel
