// animator.cpp: the animator's parameters, transitions, layer blending, the joint pass and the pose.
#include "runtime/anim/animator.h"

#include "runtime/anim/animation_poses.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/time.h"

#include <algorithm>
#include <cmath>

namespace morkel {

// Binds a controller's plain data to the parts of a model, then steps its state machine each frame
// and poses the parts. Build turns the names of states, clips, joints and parameters into indices,
// and the step works on those. Evaluate takes each layer through transitions, time with its
// events, and sampling, then runs the joint pass and writes the parts. All of it shares the Bound
// block, whose pose buffers hold one entry per joint. The rest poses read in Build are the base of
// what is written, so the parts must stand at rest when Build runs.
MORKEL_REGISTER_COMPONENT(Animator);

void Animator::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("controller", controller_);
  v.Field("speed", speed_);
}

void Animator::SetController(const AnimatorController& controller) {
  // Must come first: Build reads the parts' present transforms as their rest pose, and would
  // otherwise take a half-played pose for it.
  RestorePose();
  // The bound clips point into controller_.clips, so changing the controller means throwing the
  // binding away and building it again.
  controller_ = controller;
  *bound_ = Bound{};
  Build();
}

void Animator::Awake() { Build(); }

// Only the parts go back; the binding stays, so states, times and parameters carry on from here if
// the animator steps again.
void Animator::OnDisable() { RestorePose(); }

void Animator::LateUpdate() { Evaluate(static_cast<float>(Time::DeltaTime())); }

// ---------------- binding the controller to the model ----------------

namespace {

// The first of several equal names wins; -1 means not found.
template <class T>
int IndexOf(const std::vector<T>& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

void Animator::Build() {
  Bound& b = *bound_;
  if (b.built) return;
  // Set before the work is done, because Find, used below, calls Build on a live object while this
  // is false and would recurse without end.
  b.built = true;
  b.owner = &GetGameObject();
  const std::string& owner = GetGameObject().Name();
  for (const AnimatorParameter& p : controller_.parameters) {
    Parameter slot;
    if (p.type == "int") slot.kind = Parameter::Kind::Int;
    else if (p.type == "bool") slot.kind = Parameter::Kind::Bool;
    else if (p.type == "trigger") slot.kind = Parameter::Kind::Trigger;
    else if (p.type != "float") LogWarning("Animator on '" + owner + "': parameter '" + p.name + "' has unknown type '" + p.type + "'; taken as a float");
    // An int starts at a whole number, so 2.6 becomes 3. Only a bool takes its starting flag from
    // the value; a trigger starts lowered whatever the data says.
    slot.number = slot.kind == Parameter::Kind::Int ? std::round(p.value) : p.value;
    slot.flag = p.value != 0 && slot.kind == Parameter::Kind::Bool;
    b.parameters.push_back(slot);
    b.parameterNames.push_back(p.name);
  }
  // If the named root does not exist, the joints are still bound but have no part, and nothing is
  // moved.
  GameObject* root = controller_.root.empty() ? &GetGameObject() : GetGameObject().Child(controller_.root);
  for (size_t j = 0; j < controller_.joints.size(); ++j) {
    const AnimatorJoint& data = controller_.joints[j];
    Joint joint;
    joint.pivot = data.pivot;
    if (!data.parent.empty()) {
      int parent = IndexOf(controller_.joints, data.parent);
      // WritePose runs through the joints once in order and reads the parent's finished motion, so
      // a parent must come earlier in the list. A joint whose parent is refused hangs from the
      // root.
      if (parent < 0 || parent >= static_cast<int>(j))
        LogWarning("Animator on '" + owner + "': joint '" + data.name + "' names parent '" + data.parent + "', which is not before it");
      else
        joint.parent = parent;
    }
    if (GameObject* part = root ? root->Child(data.name) : nullptr) {
      joint.part = part;
      joint.restPosition = part->GetTransform().LocalPosition();
      joint.restRotation = part->GetTransform().LocalRotation();
    }
    b.joints.push_back(joint);
  }
  for (const AnimationClip& data : controller_.clips) {
    Clip clip;
    clip.data = &data;
    clip.channelJoint.assign(b.joints.size(), -1);
    for (const ClipChannel& channel : data.channels) {
      std::vector<Quat>& turns = clip.turns.emplace_back();
      // Converted once here rather than each frame; turns[c][k] belongs to key k of channel c.
      for (const ClipKey& key : channel.keys) turns.push_back(Euler(key.rotation));
    }
    for (size_t c = 0; c < data.channels.size(); ++c) {
      int joint = IndexOf(controller_.joints, data.channels[c].part);
      // When two channels of a clip name the same joint, the later one is used.
      if (joint < 0) LogWarning("Animator on '" + owner + "': clip '" + data.name + "' moves '" + data.channels[c].part + "', which is no joint");
      else clip.channelJoint[static_cast<size_t>(joint)] = static_cast<int>(c);
    }
    b.clips.push_back(std::move(clip));
  }
  auto clipIndex = [&](const std::string& name) {
    // An empty name is a valid "no clip" and gives -1 quietly; only a name that is not found is
    // logged.
    int index = name.empty() ? -1 : IndexOf(controller_.clips, name);
    if (!name.empty() && index < 0) LogWarning("Animator on '" + owner + "': no clip '" + name + "'");
    return index;
  };
  for (const AnimatorLayer& data : controller_.layers) {
    Layer layer;
    layer.weight = data.weight;
    for (const AnimatorState& s : data.states) {
      State state;
      state.clip = clipIndex(s.clip);
      state.speed = s.speed;
      // Kept as an index into the parameters. With an unknown name it stays -1, and the blend then
      // runs as if the value were 0.
      if (!s.blendParameter.empty())
        if (const Parameter* p = Find(s.blendParameter, true)) state.blendParameter = static_cast<int>(p - b.parameters.data());
      for (const BlendPoint& point : s.blend)
        if (int clip = clipIndex(point.clip); clip >= 0) state.blend.emplace_back(clip, point.threshold);
      layer.states.push_back(std::move(state));
    }
    for (const AnimatorTransition& t : data.transitions) {
      Transition transition;
      // "Any" and an unknown state both come out as -1, so the check below has to look at the name
      // again to tell them apart.
      transition.from = t.from == "Any" ? -1 : IndexOf(data.states, t.from);
      transition.to = IndexOf(data.states, t.to);
      if (transition.to < 0 || (t.from != "Any" && transition.from < 0)) {
        LogWarning("Animator on '" + owner + "': transition '" + t.from + "' to '" + t.to + "' names no state; skipped");
        continue;
      }
      transition.hasExitTime = t.hasExitTime;
      transition.exitTime = t.exitTime;
      transition.duration = std::max(0.0f, t.duration);
      bool usable = true;
      for (const TransitionCondition& c : t.conditions) {
        Condition condition;
        const Parameter* p = Find(c.parameter, true);
        // One bad condition drops the whole transition; leaving out just that condition would let
        // the transition fire too easily.
        if (!p) usable = false;
        else condition.parameter = static_cast<int>(p - b.parameters.data());
        using Mode = Condition::Mode;
        if (c.mode == "if") condition.mode = Mode::If;
        else if (c.mode == "ifNot") condition.mode = Mode::IfNot;
        else if (c.mode == "greater") condition.mode = Mode::Greater;
        else if (c.mode == "less") condition.mode = Mode::Less;
        else if (c.mode == "equals") condition.mode = Mode::Equals;
        else if (c.mode == "notEqual") condition.mode = Mode::NotEqual;
        else usable = false;
        condition.threshold = c.threshold;
        transition.conditions.push_back(condition);
      }
      if (usable) layer.transitions.push_back(std::move(transition));
      else LogWarning("Animator on '" + owner + "': transition '" + t.from + "' to '" + t.to + "' has a bad condition; skipped");
    }
    // A layer that lists no parts moves all joints; otherwise the mask starts false and only the
    // listed joints are switched on.
    layer.mask.assign(b.joints.size(), data.parts.empty());
    for (const std::string& part : data.parts)
      if (int joint = IndexOf(controller_.joints, part); joint >= 0) layer.mask[static_cast<size_t>(joint)] = true;
    // An unknown or empty initial name falls back to the first state.
    layer.initial = std::max(0, IndexOf(data.states, data.initial));
    layer.current.state = layer.states.empty() ? -1 : layer.initial;
    b.layers.push_back(std::move(layer));
  }
  b.pose.assign(b.joints.size(), {});
  b.layerPose.assign(b.joints.size(), {});
  b.layerWeight.assign(b.joints.size(), 0);
  b.ik.assign(b.joints.size(), std::nullopt);
}

// Does nothing before the first Build, as there are no joints yet.
void Animator::RestorePose() {
  Bound& b = *bound_;
  for (Joint& joint : b.joints)
    if (GameObject* part = joint.part.Get()) {
      part->GetTransform().SetLocalPosition(joint.restPosition);
      part->GetTransform().SetLocalRotation(joint.restRotation);
    }
}

// ---------------- parameters ----------------

const Animator::Parameter* Animator::Find(std::string_view name) const {
  const Bound& b = *bound_;
  for (size_t i = 0; i < b.parameterNames.size(); ++i)
    if (b.parameterNames[i] == name) return &b.parameters[i];
  return nullptr;
}

// Builds on demand, so a setter called on a live object before Awake is not lost. The warned list
// keeps a setter called every frame with a wrong name from filling the log.
Animator::Parameter* Animator::Find(std::string_view name, bool warn) {
  if (!bound_->built && GetGameObject().IsLive()) Build();
  Bound& b = *bound_;
  if (const Parameter* found = static_cast<const Animator*>(this)->Find(name)) return const_cast<Parameter*>(found);
  if (warn && std::find(b.warned.begin(), b.warned.end(), name) == b.warned.end()) {
    b.warned.emplace_back(name);
    LogWarning("Animator on '" + GetGameObject().Name() + "': no parameter '" + std::string(name) + "'");
  }
  return nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = Find(name, true)) p->number = value;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Parameter* p = Find(name, true)) p->number = static_cast<float>(value);
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = Find(name, true)) p->flag = value;
}

void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, true)) p->flag = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, true)) p->flag = false;
}

// The getters neither build nor log: before the first Build, or for an unknown name, they answer 0
// or false.
float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = Find(name);
  return p ? p->number : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = Find(name);
  return p ? static_cast<int>(p->number) : 0;
}

bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = Find(name);
  return p && p->flag;
}

bool Animator::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

std::string Animator::CurrentStateName(size_t layer) const {
  const Bound& b = *bound_;
  if (layer >= b.layers.size() || layer >= controller_.layers.size() || b.layers[layer].current.state < 0) return {};
  return controller_.layers[layer].states[static_cast<size_t>(b.layers[layer].current.state)].name;
}

// The time is not wrapped: 2.5 means halfway through the third play of a looping state.
float Animator::CurrentStateTime(size_t layer) const {
  const Bound& b = *bound_;
  return layer < b.layers.size() ? static_cast<float>(b.layers[layer].current.time) : 0.0f;
}

bool Animator::InTransition(size_t layer) const {
  const Bound& b = *bound_;
  return layer < b.layers.size() && b.layers[layer].fadeDuration > 0;
}

void Animator::SetBoneLocalRotation(std::string_view joint, Quat rotation) {
  Bound& b = *bound_;
  // Outside the joint pass the call is ignored. Within it the last call for a joint wins, as the
  // rotations are applied after all components have run.
  if (!b.inIK) return;
  int index = IndexOf(controller_.joints, joint);
  if (index >= 0) b.ik[static_cast<size_t>(index)] = rotation;
}

// ---------------- the step ----------------

bool Animator::Holds(const Condition& c) const {
  // The index is valid because Build dropped transitions with unknown parameters.
  const Parameter& p = bound_->parameters[static_cast<size_t>(c.parameter)];
  switch (c.mode) {
    case Condition::Mode::If: return p.flag;
    case Condition::Mode::IfNot: return !p.flag;
    case Condition::Mode::Greater: return p.number > c.threshold;
    case Condition::Mode::Less: return p.number < c.threshold;
    case Condition::Mode::Equals: return p.number == c.threshold;
    case Condition::Mode::NotEqual: return p.number != c.threshold;
  }
  return false;
}

// Takes at most one transition per step, the first in list order that holds. None starts while a
// blend is under way, so a trigger set during a blend stays raised until the blend has ended.
void Animator::TakeTransitions(Layer& layer) {
  if (layer.fadeDuration > 0 || layer.current.state < 0) return;
  for (const Transition& t : layer.transitions) {
    // An "Any" transition never restarts the state it leads to, but one that names its own state
    // as its source may.
    if (t.from >= 0 ? t.from != layer.current.state : t.to == layer.current.state) continue;
    // Exit time counts lengths played: 0.9 waits for nine tenths of the first play, and from then
    // on it no longer holds the transition back.
    if (t.hasExitTime && layer.current.time < t.exitTime) continue;
    if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](const Condition& c) { return Holds(c); })) continue;
    // Triggers are used up only once all conditions have passed, so a transition that fails on
    // another condition leaves them raised.
    for (const Condition& c : t.conditions) {
      Parameter& p = bound_->parameters[static_cast<size_t>(c.parameter)];
      if (p.kind == Parameter::Kind::Trigger) p.flag = false;
    }
    // The old state keeps its time and goes on playing while it fades out. With a duration of 0
    // there is no blend, and the new state shows at once.
    layer.previous = layer.current;
    layer.current = {t.to, 0};
    layer.fade = 0;
    layer.fadeDuration = t.duration;
    return;
  }
}

namespace {

// The two blend points around `value` and the share of the second.
struct BlendPair {
  size_t low = 0;
  size_t high = 0;
  float share = 0;
};

// Expects thresholds in rising order. With thresholds 0, 2 and 6, a value of 3 gives points 1 and
// 2 and a share of 0.25. Outside the range both indices name the end point and the share is 0.
BlendPair Around(const std::vector<std::pair<int, float>>& blend, float value) {
  BlendPair pair;
  if (blend.size() < 2 || value <= blend.front().second) return pair;
  pair.low = pair.high = blend.size() - 1;
  if (value >= blend.back().second) return pair;
  for (size_t i = 0; i + 1 < blend.size(); ++i)
    if (value < blend[i + 1].second) {
      pair.low = i;
      pair.high = i + 1;
      float span = blend[i + 1].second - blend[i].second;
      pair.share = span > 0 ? (value - blend[i].second) / span : 1.0f;
      break;
    }
  return pair;
}

// SampleChannel with the keys' rotations worked out once.
JointPose Sample(const ClipChannel& channel, const std::vector<Quat>& turns, float time, float length, bool loop) {
  const std::vector<ClipKey>& keys = channel.keys;
  if (keys.empty()) return {};
  // 2.5 seconds into a looping clip of 1 second samples at 0.5; a clip that does not loop holds
  // its end.
  float t = loop && length > 0 ? Repeat(time, length) : Clamp(time, 0.0f, length);
  if (t <= keys.front().time) return {turns.front(), keys.front().position};
  for (size_t k = 0; k + 1 < keys.size(); ++k) {
    if (t > keys[k + 1].time) continue;
    float span = keys[k + 1].time - keys[k].time;
    float u = span > 0 ? (t - keys[k].time) / span : 1.0f;
    return {Slerp(turns[k], turns[k + 1], u), Lerp(keys[k].position, keys[k + 1].position, u)};
  }
  // Past the last key its pose holds, also in a looping clip: there is no blend from the last key
  // back to the first.
  return {turns.back(), keys.back().position};
}

}  // namespace

float Animator::StateLength(const State& state) const {
  const Bound& b = *bound_;
  // The lower bound keeps Advance from dividing by zero for an empty clip.
  auto length = [&](int clip) { return std::max(1e-3f, b.clips[static_cast<size_t>(clip)].data->length); };
  if (!state.blend.empty()) {
    float value = state.blendParameter >= 0 ? b.parameters[static_cast<size_t>(state.blendParameter)].number : 0.0f;
    BlendPair pair = Around(state.blend, value);
    // Clips of 1 and 0.6 seconds at a share of 0.25 make a state of 0.9 seconds, so the cycle
    // shortens smoothly as the parameter moves.
    return Lerp(length(state.blend[pair.low].first), length(state.blend[pair.high].first), pair.share);
  }
  // A state without a clip counts as one second long, so exit times still work in it.
  return state.clip >= 0 ? length(state.clip) : 1.0f;
}

void Animator::SampleState(const Layer& layer, const Playing& playing, float weight) {
  Bound& b = *bound_;
  if (playing.state < 0 || weight <= 0) return;
  const State& state = layer.states[static_cast<size_t>(playing.state)];
  auto addClip = [&](int clipIndex, float share) {
    if (clipIndex < 0 || share <= 0) return;
    const Clip& clip = b.clips[static_cast<size_t>(clipIndex)];
    // Both clips of a blend are read at the same fraction of their own length, which keeps their
    // cycles in step.
    float seconds = static_cast<float>(playing.time) * clip.data->length;
    for (size_t j = 0; j < b.joints.size(); ++j) {
      if (!layer.mask[j]) continue;
      int channel = clip.channelJoint[j];
      // A joint in the mask that the clip does not move takes the default pose at full share, so
      // an upper layer covers the lower one there too.
      JointPose sample = channel >= 0 ? Sample(clip.data->channels[static_cast<size_t>(channel)],
                                               clip.turns[static_cast<size_t>(channel)], seconds, clip.data->length,
                                               clip.data->loop)
                                      : JointPose{};
      float& total = b.layerWeight[j];
      JointPose& pose = b.layerPose[j];
      // A running weighted mean: after a share of 0.3, a sample of 0.1 is mixed in with 0.25.
      // While the total is 0 the sample replaces the pose, so what an earlier layer left there is
      // never mixed in.
      float u = share / (total + share);
      // Blends of poses this close need no constant-speed turn: the normalised linear blend is enough.
      pose.rotation = total > 0 ? Lerp(pose.rotation, sample.rotation, u) : sample.rotation;
      pose.offset = total > 0 ? Lerp(pose.offset, sample.offset, u) : sample.offset;
      total += share;
    }
  };
  if (!state.blend.empty()) {
    float value = state.blendParameter >= 0 ? b.parameters[static_cast<size_t>(state.blendParameter)].number : 0.0f;
    BlendPair pair = Around(state.blend, value);
    addClip(state.blend[pair.low].first, weight * (1 - pair.share));
    if (pair.high != pair.low) addClip(state.blend[pair.high].first, weight * pair.share);
  } else {
    addClip(state.clip, weight);
  }
}

// The span includes its start and not its end, so an event exactly on a frame's border fires once,
// in the later frame. Playing backwards fires nothing.
void Animator::FireEvents(const Clip& clip, double from, double to) {
  const AnimationClip& data = *clip.data;
  if (data.events.empty() || to <= from) return;
  double length = std::max(1e-3f, data.length);
  for (const ClipEvent& event : data.events) {
    if (data.loop) {
      // Each crossing of the event's time in [from, to), one call per cycle crossed.
      double first = std::ceil((from - event.time) / length) * length + event.time;
      // With length 2 and an event at 0.5, a step from 3 to 7 starts at 4.5 and calls at 4.5 and
      // 6.5.
      for (double at = first; at < to; at += length) GetGameObject().SendMessage(event.function);
    } else if (from <= event.time && event.time < to) {
      GetGameObject().SendMessage(event.function);
    }
  }
}

void Animator::Advance(Layer& layer, Playing& playing, float deltaTime, bool fireEvents) {
  if (playing.state < 0) return;
  const State& state = layer.states[static_cast<size_t>(playing.state)];
  double before = playing.time;
  // Time counts in lengths: 0.1 seconds at normal speed in a state of 0.5 seconds adds 0.2.
  playing.time += deltaTime * speed_ * state.speed / StateLength(state);
  if (!fireEvents) return;
  int eventClip = state.clip;
  if (!state.blend.empty()) {
    const Bound& b = *bound_;
    float value = state.blendParameter >= 0 ? b.parameters[static_cast<size_t>(state.blendParameter)].number : 0.0f;
    BlendPair pair = Around(state.blend, value);
    // Only the clip with the larger share sends events, the higher one at an even split; otherwise
    // a blend of two walks would sound each footstep twice.
    eventClip = state.blend[pair.share < 0.5f ? pair.low : pair.high].first;
  }
  if (eventClip < 0) return;
  const Clip& clip = bound_->clips[static_cast<size_t>(eventClip)];
  FireEvents(clip, before * clip.data->length, playing.time * clip.data->length);
}

void Animator::Evaluate(float deltaTime) {
  if (!bound_->built) Build();
  Bound& b = *bound_;
  Runtime* runtime = GetGameObject().GetRuntime();
  const AnimationPoses* poses = runtime ? runtime->FindService<AnimationPoses>() : nullptr;
  // A runtime without the AnimationPoses service has its poses written.
  const bool writes = !poses || poses->Written();
  if (writes) std::fill(b.pose.begin(), b.pose.end(), JointPose{});
  for (size_t l = 0; l < b.layers.size(); ++l) {
    Layer& layer = b.layers[l];
    TakeTransitions(layer);
    // Events may destroy this animator's object or change parameters; the layer is re-read after.
    Advance(layer, layer.current, deltaTime, true);
    if (!IsAlive()) return;
    Layer& live = b.layers[l];
    if (live.fadeDuration > 0) {
      // The fading state advances without events, so only the new state is heard during a blend.
      Advance(live, live.previous, deltaTime, false);
      live.fade += deltaTime;
      // A fadeDuration of 0 marks the blend as over; the new state then has full weight in this
      // same frame.
      if (live.fade >= live.fadeDuration) live.fadeDuration = 0;
    }
    if (!writes) continue;
    // Clearing the weights is enough, since a weight of 0 makes SampleState overwrite the pose.
    std::fill(b.layerWeight.begin(), b.layerWeight.end(), 0.0f);
    float blendIn = live.fadeDuration > 0 ? Clamp01(live.fade / live.fadeDuration) : 1.0f;
    // 0.05 seconds into a blend of 0.2, the old state counts 0.75 and the new one 0.25.
    if (blendIn < 1) SampleState(live, live.previous, 1 - blendIn);
    SampleState(live, live.current, blendIn);
    for (size_t j = 0; j < b.joints.size(); ++j) {
      // The first layer always counts in full, whatever its weight says; later layers are laid
      // over the result by theirs. Joints no clip reached have weight 0 and keep the pose from
      // below.
      float w = b.layerWeight[j] * (l == 0 ? 1.0f : live.weight);
      if (w <= 0) continue;
      w = std::min(w, 1.0f);
      b.pose[j].rotation = w >= 1 ? b.layerPose[j].rotation : Lerp(b.pose[j].rotation, b.layerPose[j].rotation, w);
      b.pose[j].offset = Lerp(b.pose[j].offset, b.layerPose[j].offset, w);
    }
  }
  if (!writes) return;
  // The joint pass: components set joints' local rotations over the clips' pose.
  std::fill(b.ik.begin(), b.ik.end(), std::nullopt);
  b.inIK = true;
  for (Component* component : GetGameObject().GetComponents<Component>())
    if (component->IsActiveAndEnabled()) component->OnAnimatorIK(0);
  b.inIK = false;
  // Only the rotation is replaced; the offset from the clips stays.
  for (size_t j = 0; j < b.joints.size(); ++j)
    if (b.ik[j]) b.pose[j].rotation = *b.ik[j];
  WritePose();
}

void Animator::WritePose() {
  Bound& b = *bound_;
  // Each joint as a rigid motion of the root's frame: p -> turn * p + shift, a child after its parent.
  struct Motion {
    Quat turn = Quat(1, 0, 0, 0);
    Vec3 shift{0, 0, 0};
  };
  // Models of up to 64 joints need no allocation per frame; larger ones use the vector.
  Motion motions[64];
  std::vector<Motion> more;
  Motion* m = motions;
  if (b.joints.size() > 64) {
    more.resize(b.joints.size());
    m = more.data();
  }
  for (size_t j = 0; j < b.joints.size(); ++j) {
    const Joint& joint = b.joints[j];
    Motion parent = joint.parent >= 0 ? m[joint.parent] : Motion{};
    const JointPose& pose = b.pose[j];
    // Turns the joint about its pivot instead of the origin. With pivot (0, 1, 0) and a quarter
    // turn about z, the pivot would swing to (-1, 0, 0); the shift (1, 1, 0) brings it back to
    // where it was.
    Vec3 local = joint.pivot + pose.offset - pose.rotation * joint.pivot;
    m[j].turn = parent.turn * pose.rotation;
    // The joint's own motion is applied first, then its parent's, so a child follows every joint
    // above it.
    m[j].shift = parent.turn * local + parent.shift;
    if (GameObject* part = joint.part.Get()) {
      Transform& transform = part->GetTransform();
      // Worked out from the rest pose each time, not from last frame's transform, so errors do not
      // build up.
      transform.SetLocalPosition(m[j].turn * joint.restPosition + m[j].shift);
      // The linear blends above can leave a rotation shorter than unit length, hence the
      // normalising.
      transform.SetLocalRotation(Normalized(m[j].turn * joint.restRotation));
    }
  }
}

}  // namespace morkel
