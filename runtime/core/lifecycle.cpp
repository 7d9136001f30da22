// lifecycle.cpp: the order in which a runtime's components are woken, started, stepped and torn down.
#include "runtime/core/lifecycle.h"

#include "runtime/core/game_object.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scheduler.h"

#include <algorithm>

namespace morkel {

namespace {
// Drives components through waking, starting, stepping and teardown. Registration numbers each
// component and places it in ordered lists; waking runs Awake and OnEnable and queues Start, and
// the step functions pass over components that have not started. Forgetting a component nulls its
// list entries, and Compact drops the nulls before the next registration or step. The flags for
// awoken, enabled and started are changed before the matching hook runs, so a nested call sees the
// new state and does not repeat the hook.
void CollectComponents(GameObject& object, std::vector<Component*>& out) {
  for (const auto& component : object.Components()) out.push_back(component.get());
  for (const auto& child : object.Children()) CollectComponents(*child, out);
}

// The components of `object` (whose own flag has just flipped) and of its descendants that follow it:
// children whose own flag is off stay inactive either way.
void CollectActiveComponents(GameObject& object, std::vector<Component*>& out) {
  for (const auto& component : object.Components()) out.push_back(component.get());
  for (const auto& child : object.Children())
    if (child->ActiveSelf()) CollectActiveComponents(*child, out);
}
}  // namespace

void ReportHookFailure(Runtime& runtime, Component& component, const char* hookName, const char* what) {
  runtime.GetLog().Error(std::string("Exception in ") + component.TypeName() + "." + hookName + " on '" +
                         component.Name() + "': " + what);
}

// Forgotten (null) entries are compacted away between steps; an insertion point next to one is fine.
void Lifecycle::InsertInOrder(std::vector<Component*>& list, Component* component) {
  // The new component is always `a` and the list entry `b`, so only `b` can be null. Equal
  // execution orders fall back to the sequence number: with orders 0, 0, 5 in the list, a new 0
  // lands just before the 5.
  auto at = std::upper_bound(list.begin(), list.end(), component, [](const Component* a, const Component* b) {
    if (!b) return false;
    if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
    return a->sequence_ < b->sequence_;
  });
  list.insert(at, component);
}

void Lifecycle::Register(Component& component) {
  // The number must be set before the insertions, which compare by it.
  component.sequence_ = nextSequence_++;
  // Kept on the component so that Forget searches the same step lists that were filled here.
  component.steps_ = component.SteppedHooks();
  InsertInOrder(components_, &component);
  // Bit n selects list n: a value of 6 (binary 110) puts the component in lists 1 and 2, Update
  // and LateUpdate.
  for (size_t step = 0; step < kSteps; ++step)
    if (component.steps_ & (1u << step)) InsertInOrder(stepping_[step], &component);
}

void Lifecycle::Forget(Component& component) {
  auto forget = [&](std::vector<Component*>& list) {
    auto it = std::find(list.begin(), list.end(), &component);
    // Nulling keeps the list's size and the positions of the other entries until Compact runs.
    if (it != list.end()) *it = nullptr;
  };
  forget(components_);
  for (size_t step = 0; step < kSteps; ++step)
    if (component.steps_ & (1u << step)) forget(stepping_[step]);
  ++forgotten_;
  // Erased outright, because Compact does not cover this list and RunStarts reads its entries
  // without a null check.
  if (component.startQueued_) std::erase(toStart_, &component);
  component.startQueued_ = false;
  runtime_.GetScheduler().StopAll(component);
  runtime_.GetScheduler().CancelInvoke(component, "");
}

void Lifecycle::Compact() {
  if (forgotten_ == 0) return;
  std::erase(components_, nullptr);
  for (std::vector<Component*>& list : stepping_) std::erase(list, nullptr);
  forgotten_ = 0;
}

void Lifecycle::Wake(Component& component) {
  GameObject& object = component.GetGameObject();
  // A component on an inactive object is left untouched, Awake included, until Activated reaches
  // it.
  if (!object.ActiveInHierarchy() || component.destroyRequested_) return;
  if (!component.awoken_) {
    component.awoken_ = true;
    Call(component, "Awake", [&] { component.Awake(); });
  }
  // Everything is tested again because Awake may have disabled the component, deactivated the
  // object or led to a nested Wake that already ran OnEnable.
  if (component.enabled_ && !component.enableCalled_ && object.ActiveInHierarchy()) {
    component.enableCalled_ = true;
    // Enabled and active: its Start is due at the next look, if it never started.
    if (!component.started_ && !component.startQueued_) {
      component.startQueued_ = true;
      InsertInOrder(toStart_, &component);
    }
    Call(component, "OnEnable", [&] { component.OnEnable(); });
  }
}

void Lifecycle::GoLive(const std::vector<GameObject*>& roots) {
  std::vector<Component*> order;
  for (GameObject* root : roots) CollectComponents(*root, order);
  // A stable sort keeps tree order, parents before children, among equals: orders 0, -10, 0 for A,
  // B, C give B, A, C, and Register numbers them that way.
  std::stable_sort(order.begin(), order.end(),
                   [](const Component* a, const Component* b) { return a->ExecutionOrder() < b->ExecutionOrder(); });
  Compact();
  // The whole batch is registered before the first Awake runs.
  for (Component* component : order) Register(*component);
  // Hooks run between the steps of this loop, so each component is looked up again through a Ref
  // and skipped when it is gone.
  std::vector<Ref<Component>> refs(order.begin(), order.end());
  for (const auto& ref : refs)
    if (Component* component = ref.Get()) Wake(*component);
}

void Lifecycle::Added(Component& component) {
  Compact();
  Register(component);
  Wake(component);
}

// Wakes in tree order, not by execution order as GoLive does. Components that were awake before
// get only OnEnable.
void Lifecycle::Activated(GameObject& object) {
  std::vector<Component*> order;
  CollectActiveComponents(object, order);
  std::vector<Ref<Component>> refs(order.begin(), order.end());
  for (const auto& ref : refs)
    if (Component* component = ref.Get()) Wake(*component);
}

void Lifecycle::Deactivated(GameObject& object) {
  std::vector<Component*> order;
  CollectActiveComponents(object, order);
  std::vector<Ref<Component>> refs(order.begin(), order.end());
  for (const auto& ref : refs) {
    Component* component = ref.Get();
    if (!component) continue;
    // Comes before the flag test, so routines of a disabled component stop too.
    runtime_.GetScheduler().StopAll(*component);
    if (component->enableCalled_) {
      component->enableCalled_ = false;
      Call(*component, "OnDisable", [&] { component->OnDisable(); });
    }
  }
}

void Lifecycle::Enabled(Component& component) {
  // A component that has not had Awake is left for GoLive, Added or Activated, which run Awake and
  // OnEnable together.
  if (component.awoken_) Wake(component);
}

void Lifecycle::Disabled(Component& component) {
  // OnDisable runs only to match an earlier OnEnable. Unlike Deactivated, this does not itself
  // stop routines.
  if (!component.enableCalled_) return;
  component.enableCalled_ = false;
  Call(component, "OnDisable", [&] { component.OnDisable(); });
}

void Lifecycle::TearDown(GameObject& root) {
  std::vector<Component*> order;
  CollectComponents(root, order);
  // The whole tree is marked before any hook runs, so Wake refuses these components and
  // GetComponent no longer finds them.
  for (Component* component : order) component->destroyRequested_ = true;
  // Every OnDisable in the tree comes before the first OnDestroy.
  for (Component* component : order) {
    if (component->enableCalled_) {
      component->enableCalled_ = false;
      Call(*component, "OnDisable", [&] { component->OnDisable(); });
    }
  }
  for (Component* component : order) {
    // A component that never woke gets no OnDestroy, but it was still registered and has to be
    // forgotten.
    if (component->awoken_) Call(*component, "OnDestroy", [&] { component->OnDestroy(); });
    Forget(*component);
  }
}

void Lifecycle::TearDown(Component& component) {
  component.destroyRequested_ = true;
  if (component.enableCalled_) {
    component.enableCalled_ = false;
    Call(component, "OnDisable", [&] { component.OnDisable(); });
  }
  if (component.awoken_) Call(component, "OnDestroy", [&] { component.OnDestroy(); });
  Forget(component);
}

template <class F>
void Lifecycle::ForEachRunnable(const char* hookName, size_t step, F&& stepOne) {
  // Has to come before the copy, since the loop uses the entries without a null check.
  Compact();
  // Components added during the step join at the next one; the snapshot stays valid because
  // destruction happens only at the end of the frame. Only classes that override the step are listed.
  std::vector<Component*> snapshot = stepping_[step];
  for (Component* component : snapshot) {
    // Tested at each component's turn, so one disabled or marked for destruction by an earlier
    // hook in this same step is skipped.
    if (!component->started_ || !component->enabled_ || component->destroyRequested_) continue;
    if (!component->GetGameObject().ActiveInHierarchy()) continue;
    Call(*component, hookName, [&] { stepOne(*component); });
  }
}

void Lifecycle::RunStarts() {
  // Those enabled on an active object since the last look: each starts now if it still may; one that
  // may not (disabled or deactivated again) is queued again when it is next enabled.
  std::vector<Component*> snapshot;
  // The swap empties the queue, so components enabled by a Start below wait for the next call.
  snapshot.swap(toStart_);
  // Cleared for all before the first Start, so one that is disabled and enabled again meanwhile
  // can be queued anew; started_ prevents a second Start.
  for (Component* component : snapshot) component->startQueued_ = false;
  for (Component* component : snapshot) {
    if (component->started_ || !component->awoken_ || !component->enabled_ || component->destroyRequested_) continue;
    if (!component->GetGameObject().ActiveInHierarchy()) continue;
    component->started_ = true;
    Call(*component, "Start", [&] { component->Start(); });
  }
}

void Lifecycle::RunFixedUpdate() {
  // The number is the index into stepping_ and the bit tested in Register; both must agree.
  ForEachRunnable("FixedUpdate", 0, [](Component& c) { c.FixedUpdate(); });
}

void Lifecycle::RunUpdate() {
  ForEachRunnable("Update", 1, [](Component& c) { c.Update(); });
}

void Lifecycle::RunLateUpdate() {
  ForEachRunnable("LateUpdate", 2, [](Component& c) { c.LateUpdate(); });
}

void Lifecycle::RunGui() {
  ForEachRunnable("OnGUI", 3, [](Component& c) { c.OnGUI(); });
}

void Lifecycle::RunApplicationQuit() {
  Compact();
  std::vector<Component*> snapshot = components_;
  for (Component* component : snapshot) {
    // Neither enabled nor active state is tested, so disabled components and those on inactive
    // objects are told as well, provided they have woken.
    if (component->destroyRequested_ || !component->awoken_) continue;
    Call(*component, "OnApplicationQuit", [&] { component->OnApplicationQuit(); });
  }
}

}  // namespace morkel
