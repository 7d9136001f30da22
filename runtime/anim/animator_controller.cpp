// animator_controller.cpp: the state machine's content fields and the sampling of a clip's channel.
#include "runtime/anim/animator_controller.h"

namespace morkel {

// Names every content field of the state machine's structs for a FieldVisitor, and turns a
// channel's keys into a joint pose. The nested vectors, such as a controller's layers and a
// layer's states, are handed to the visitor as whole fields. SampleChannel works apart from that:
// it gets length and loop from its caller, because a channel doesn't know its clip, and it relies
// on the keys being in time order.
void AnimatorParameter::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("type", type);
  v.Field("value", value);
}

void AnimatorJoint::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("parent", parent);
  v.Field("pivot", pivot);
}

void ClipKey::VisitFields(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("rotation", rotation);
  v.Field("position", position);
}

void ClipChannel::VisitFields(FieldVisitor& v) {
  v.Field("part", part);
  v.Field("keys", keys);
}

void ClipEvent::VisitFields(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("function", function);
}

void AnimationClip::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("length", length);
  v.Field("loop", loop);
  v.Field("channels", channels);
  v.Field("events", events);
}

void BlendPoint::VisitFields(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("threshold", threshold);
}

void AnimatorState::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("clip", clip);
  v.Field("blendParameter", blendParameter);
  v.Field("blend", blend);
  v.Field("speed", speed);
}

void TransitionCondition::VisitFields(FieldVisitor& v) {
  v.Field("parameter", parameter);
  v.Field("mode", mode);
  v.Field("threshold", threshold);
}

void AnimatorTransition::VisitFields(FieldVisitor& v) {
  v.Field("from", from);
  v.Field("to", to);
  v.Field("conditions", conditions);
  v.Field("hasExitTime", hasExitTime);
  v.Field("exitTime", exitTime);
  v.Field("duration", duration);
}

void AnimatorLayer::VisitFields(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("initial", initial);
  v.Field("parts", parts);
  v.Field("weight", weight);
  v.Field("states", states);
  v.Field("transitions", transitions);
}

void AnimatorController::VisitFields(FieldVisitor& v) {
  v.Field("root", root);
  v.Field("parameters", parameters);
  v.Field("joints", joints);
  v.Field("clips", clips);
  v.Field("layers", layers);
}

JointPose SampleChannel(const ClipChannel& channel, float time, float length, bool loop) {
  const std::vector<ClipKey>& keys = channel.keys;
  if (keys.empty()) return {};
  // A looping clip of length 0 takes the clamp instead, so nothing is wrapped by zero and t
  // becomes 0.
  float t = loop && length > 0 ? Repeat(time, length) : Clamp(time, 0.0f, length);
  if (t <= keys.front().time) return {Euler(keys.front().rotation), keys.front().position};
  // Finds the first segment whose end is not before t. With keys at 0, 0.5, 0.5 and 1, t = 0.5
  // gives the first of the twin keys, and t = 0.6 blends from the second with u = 0.2, so twin
  // keys make a jump.
  for (size_t k = 0; k + 1 < keys.size(); ++k) {
    const ClipKey& a = keys[k];
    const ClipKey& b = keys[k + 1];
    if (t > b.time) continue;
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    return {Slerp(Euler(a.rotation), Euler(b.rotation), u), Lerp(a.position, b.position, u)};
  }
  // Reached past the last key, or past a lone one. A looping clip holds this pose until it wraps;
  // it does not blend back to the first key.
  return {Euler(keys.back().rotation), keys.back().position};
}

}  // namespace morkel
