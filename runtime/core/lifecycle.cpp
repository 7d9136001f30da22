// lifecycle.cpp: the order in which a runtime's components are woken, started, stepped and torn down.
#include "runtime/core/lifecycle.h"

#include "runtime/core/game_object.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scheduler.h"

#include <algorithm>

namespace morkel {

namespace {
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

void Lifecycle::Register(Component& component) {
  component.sequence_ = nextSequence_++;
  auto at = std::upper_bound(components_.begin(), components_.end(), &component, [](const Component* a, const Component* b) {
    if (!b) return false;
    if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
    return a->sequence_ < b->sequence_;
  });
  // Forgotten (null) entries are compacted away between steps; an insertion point next to one is fine.
  components_.insert(at, &component);
}

void Lifecycle::Forget(Component& component) {
  auto it = std::find(components_.begin(), components_.end(), &component);
  if (it != components_.end()) {
    *it = nullptr;
    ++forgotten_;
  }
  runtime_.GetScheduler().StopAll(component);
  runtime_.GetScheduler().CancelInvoke(component, "");
}

void Lifecycle::Compact() {
  if (forgotten_ == 0) return;
  std::erase(components_, nullptr);
  forgotten_ = 0;
}

void Lifecycle::Wake(Component& component) {
  GameObject& object = component.GetGameObject();
  if (!object.ActiveInHierarchy() || component.destroyRequested_) return;
  if (!component.awoken_) {
    component.awoken_ = true;
    Call(component, "Awake", [&] { component.Awake(); });
  }
  if (component.enabled_ && !component.enableCalled_ && object.ActiveInHierarchy()) {
    component.enableCalled_ = true;
    Call(component, "OnEnable", [&] { component.OnEnable(); });
  }
}

void Lifecycle::GoLive(const std::vector<GameObject*>& roots) {
  std::vector<Component*> order;
  for (GameObject* root : roots) CollectComponents(*root, order);
  std::stable_sort(order.begin(), order.end(),
                   [](const Component* a, const Component* b) { return a->ExecutionOrder() < b->ExecutionOrder(); });
  Compact();
  for (Component* component : order) Register(*component);
  std::vector<Ref<Component>> refs(order.begin(), order.end());
  for (const auto& ref : refs)
    if (Component* component = ref.Get()) Wake(*component);
}

void Lifecycle::Added(Component& component) {
  Compact();
  Register(component);
  Wake(component);
}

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
    runtime_.GetScheduler().StopAll(*component);
    if (component->enableCalled_) {
      component->enableCalled_ = false;
      Call(*component, "OnDisable", [&] { component->OnDisable(); });
    }
  }
}

void Lifecycle::Enabled(Component& component) {
  if (component.awoken_) Wake(component);
}

void Lifecycle::Disabled(Component& component) {
  if (!component.enableCalled_) return;
  component.enableCalled_ = false;
  Call(component, "OnDisable", [&] { component.OnDisable(); });
}

void Lifecycle::TearDown(GameObject& root) {
  std::vector<Component*> order;
  CollectComponents(root, order);
  for (Component* component : order) component->destroyRequested_ = true;
  for (Component* component : order) {
    if (component->enableCalled_) {
      component->enableCalled_ = false;
      Call(*component, "OnDisable", [&] { component->OnDisable(); });
    }
  }
  for (Component* component : order) {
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
void Lifecycle::ForEachRunnable(const char* hookName, F&& step) {
  Compact();
  // Components added during the step join at the next one; the snapshot stays valid because
  // destruction happens only at the end of the frame.
  std::vector<Component*> snapshot = components_;
  for (Component* component : snapshot) {
    if (!component->started_ || !component->enabled_ || component->destroyRequested_) continue;
    if (!component->GetGameObject().ActiveInHierarchy()) continue;
    Call(*component, hookName, [&] { step(*component); });
  }
}

void Lifecycle::RunStarts() {
  Compact();
  std::vector<Component*> snapshot = components_;
  for (Component* component : snapshot) {
    if (component->started_ || !component->awoken_ || !component->enabled_ || component->destroyRequested_) continue;
    if (!component->GetGameObject().ActiveInHierarchy()) continue;
    component->started_ = true;
    Call(*component, "Start", [&] { component->Start(); });
  }
}

void Lifecycle::RunFixedUpdate() {
  ForEachRunnable("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void Lifecycle::RunUpdate() {
  ForEachRunnable("Update", [](Component& c) { c.Update(); });
}

void Lifecycle::RunLateUpdate() {
  ForEachRunnable("LateUpdate", [](Component& c) { c.LateUpdate(); });
}

void Lifecycle::RunGui() {
  ForEachRunnable("OnGUI", [](Component& c) { c.OnGUI(); });
}

void Lifecycle::RunApplicationQuit() {
  Compact();
  std::vector<Component*> snapshot = components_;
  for (Component* component : snapshot) {
    if (component->destroyRequested_ || !component->awoken_) continue;
    Call(*component, "OnApplicationQuit", [&] { component->OnApplicationQuit(); });
  }
}

}  // namespace morkel
