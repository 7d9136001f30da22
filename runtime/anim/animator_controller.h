// animator_controller.h: the data of an animation state machine, as content authors it: parameters,
// the joints of a model made of parts, clips of keyframed joint rotations, and layers of states joined
// by transitions.
//
// Content, inside an Animator's "controller":
//   "root": "Body"                         the object (path under the animator's) whose children are parts
//   "parameters": [{"name": "Velocity", "type": "float"}, {"name": "Shoot", "type": "trigger"}, ...]
//                 types: "float", "int", "bool", "trigger"; "value" is the initial value
//   "joints": [{"name": "Torso", "pivot": [0, 0.85, 0]},
//              {"name": "ArmL", "parent": "Torso", "pivot": [-0.32, 1.42, 0]}, ...]
//                 a joint turns the part of its name (when there is one) about its pivot, given in the
//                 root's frame at rest; a child joint follows its parent. Parents come first.
//   "clips": [{"name": "walk", "length": 1, "loop": true,
//              "channels": [{"part": "LegL", "keys": [{"time": 0, "rotation": [25, 0, 0]}, ...]}],
//              "events": [{"time": 0.4, "function": "DoAttack"}]}]
//                 a key holds Euler degrees and an optional position offset of the joint; keys are in
//                 time order; a joint without a channel rests while the clip plays.
//   "layers": [{"name": "Base", "initial": "Idle",
//               "parts": [],                  joints this layer sets (empty: all); a later layer
//                                             overrides the earlier ones on its joints
//               "weight": 1,
//               "states": [{"name": "Idle", "clip": "idle", "speed": 1},
//                          {"name": "Move", "blendParameter": "Velocity",
//                           "blend": [{"clip": "idle", "threshold": 0}, {"clip": "walk", "threshold": 1}]},
//                          {"name": "Empty"}],   a state without a clip leaves the joints to lower layers
//               "transitions": [{"from": "Idle", "to": "Move", "duration": 0.15, "hasExitTime": false,
//                                "exitTime": 1,
//                                "conditions": [{"parameter": "Velocity", "mode": "greater", "threshold": 0.4}]}]}]
//                 "from": "Any" leaves any state but the target; modes: "if", "ifNot" (bools and
//                 triggers), "greater", "less", "equals", "notEqual" (floats and ints). A transition
//                 that waits for the clip's end ("hasExitTime") takes place once the state has played
//                 `exitTime` of its length; a trigger is used up by the transition that took it.
#pragma once

#include "runtime/core/fields.h"
#include "runtime/math/math.h"

#include <string>
#include <vector>

namespace morkel {

struct AnimatorParameter {
  std::string name;
  std::string type = "float";
  float value = 0;
  void VisitFields(FieldVisitor& v);
};

struct AnimatorJoint {
  std::string name;
  std::string parent;
  Vec3 pivot{0, 0, 0};
  void VisitFields(FieldVisitor& v);
};

struct ClipKey {
  float time = 0;
  Vec3 rotation{0, 0, 0};  // Euler degrees
  Vec3 position{0, 0, 0};  // offset of the joint in its parent's frame
  void VisitFields(FieldVisitor& v);
};

struct ClipChannel {
  std::string part;
  std::vector<ClipKey> keys;
  void VisitFields(FieldVisitor& v);
};

struct ClipEvent {
  float time = 0;
  std::string function;  // the message sent to the animator's object
  void VisitFields(FieldVisitor& v);
};

struct AnimationClip {
  std::string name;
  float length = 1;
  bool loop = true;
  std::vector<ClipChannel> channels;
  std::vector<ClipEvent> events;
  void VisitFields(FieldVisitor& v);
};

struct BlendPoint {
  std::string clip;
  float threshold = 0;
  void VisitFields(FieldVisitor& v);
};

struct AnimatorState {
  std::string name;
  std::string clip;
  std::string blendParameter;
  std::vector<BlendPoint> blend;  // in rising threshold order
  float speed = 1;
  void VisitFields(FieldVisitor& v);
};

struct TransitionCondition {
  std::string parameter;
  std::string mode = "if";
  float threshold = 0;
  void VisitFields(FieldVisitor& v);
};

struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0.1f;  // seconds of blending from the old state into the new
  void VisitFields(FieldVisitor& v);
};

struct AnimatorLayer {
  std::string name;
  std::string initial;  // empty: the first state
  std::vector<std::string> parts;
  float weight = 1;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  void VisitFields(FieldVisitor& v);
};

struct AnimatorController {
  std::string root = "Body";
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorJoint> joints;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorLayer> layers;
  void VisitFields(FieldVisitor& v);
};

// The pose of one joint a clip gives at a time: its turn and its offset.
struct JointPose {
  Quat rotation = Quat(1, 0, 0, 0);
  Vec3 offset{0, 0, 0};
};

// The clip's pose of the channel at `time` seconds (wrapped when the clip loops, held at the ends
// otherwise). A channel without keys rests.
JointPose SampleChannel(const ClipChannel& channel, float time, float length, bool loop);

}  // namespace morkel
