// lifecycle.h: calls the lifecycle steps of a runtime's components in a stable order (execution
// order, then creation order) and keeps every failure inside the component that raised it.
#pragma once

#include "runtime/core/component.h"

#include <vector>

namespace morkel {

class GameObject;
class Runtime;

class Lifecycle {
 public:
  explicit Lifecycle(Runtime& runtime) : runtime_(runtime) {}

  // Makes the trees under `roots` live: every object is flagged live first (so that all can be found),
  // then Awake and OnEnable run for the components of active objects, lower execution order first.
  void GoLive(const std::vector<GameObject*>& roots);
  // A component attached to a live object: registered, and woken when the object is active.
  void Added(Component& component);
  // The object's active-in-hierarchy state flipped.
  void Activated(GameObject& object);
  void Deactivated(GameObject& object);
  void Enabled(Component& component);
  void Disabled(Component& component);
  // OnDisable and OnDestroy for every component under `root` (or for one component); they are then
  // forgotten, with their routines and invocations.
  void TearDown(GameObject& root);
  void TearDown(Component& component);

  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void RunGui();
  void RunApplicationQuit();

  // Runs `hook` on `component`, logging whatever escapes it with the class and object name.
  template <class F>
  void Call(Component& component, const char* hookName, F&& hook);

 private:
  void Register(Component& component);
  // Inserts `component` in (execution order, sequence) order.
  static void InsertInOrder(std::vector<Component*>& list, Component* component);
  void Forget(Component& component);
  void Wake(Component& component);  // Awake (once) and OnEnable when due
  void Compact();
  template <class F>
  void ForEachRunnable(const char* hookName, size_t step, F&& stepOne);

  static constexpr size_t kSteps = 4;  // FixedUpdate, Update, LateUpdate, OnGUI: the bits of ComponentStep

  Runtime& runtime_;
  std::vector<Component*> components_;  // sorted by (execution order, sequence); null when forgotten
  std::vector<Component*> stepping_[kSteps];  // the same, of the classes that override each step
  std::vector<Component*> toStart_;     // enabled on an active object and never started, in order
  size_t forgotten_ = 0;
  uint64_t nextSequence_ = 1;
};

void ReportHookFailure(Runtime& runtime, Component& component, const char* hookName, const char* what);

template <class F>
void Lifecycle::Call(Component& component, const char* hookName, F&& hook) {
  try {
    hook();
  } catch (const std::exception& error) {
    ReportHookFailure(runtime_, component, hookName, error.what());
  } catch (...) {
    ReportHookFailure(runtime_, component, hookName, "unknown exception");
  }
}

}  // namespace morkel
