// component.h: the base of every component. A component belongs to one game object, is created by
// type, lists its fields and its messages once, and is called by the runtime at its lifecycle steps.
//
// Lifecycle, as the runtime runs it (every hook is optional):
//   Awake        once, when the object is created live (scene load, Instantiate, AddComponent) and
//                active in the hierarchy, or later when it first becomes active. When a scene loads,
//                all its objects exist and can be found before the first Awake runs. Classes with a
//                lower execution order run theirs first (see MORKEL_EXECUTION_ORDER); otherwise scene order.
//   OnEnable     after Awake, and each time the component is enabled or its object becomes active.
//   Start        once, before the component's first FixedUpdate or Update; deferred while it is disabled
//                or inactive. Every Awake of a scene has run before its first Start.
//   FixedUpdate  at the fixed rate (0.02 s), zero or more times a frame, after the physics step; inside
//                it, and in physics callbacks, Time::DeltaTime() is the fixed step and Time::Now() the fixed time.
//   Update       once a frame; then routines and invocations due; then LateUpdate.
//   OnGUI        during each immediate-mode GUI pass of the frame (after rendering).
//   OnDisable    each time the component is disabled or its object deactivated, and before OnDestroy.
//   OnDestroy    when the component or its object is destroyed (at the end of the frame that asked).
//                When an object's destruction is asked for, its own components first receive the message
//                "OnDestroying" while the tree is still whole, so that one may move children it does not
//                own out of it (a vehicle's passengers).
//   OnApplicationQuit  on every live component before the runtime shuts down.
// Inactive objects and disabled components get no steps (they still receive messages while their object
// is active). An exception escaping a hook is caught and logged with the class and object name, and
// the frame goes on. Deactivating an object stops its routines; disabling a component does not.
//
// Copying: instantiation copies components with their copy constructor. A component that holds a
// run-time resource (a physics body, a network handle) keeps it in a Transient<> member so that a copy
// starts without it and creates its own in its lifecycle hooks.
#pragma once

#include "runtime/core/fields.h"
#include "runtime/core/messages.h"
#include "runtime/core/object.h"
#include "runtime/core/routine.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace morkel {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ControllerColliderHit;

// The per-frame steps a component class may override; the lifecycle steps a component only in those its
// class (or a base of it) overrides.
enum ComponentStep : uint8_t { kStepFixedUpdate = 1, kStepUpdate = 2, kStepLateUpdate = 4, kStepOnGUI = 8, kStepAll = 15 };

class Component : public EngineObject {
 public:
  static constexpr const char* kTypeName = "Component";
  static constexpr int kExecutionOrder = 0;

  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  // ---- lifecycle (see the comment at the top of this file) ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnAnimatorIK(int /*layerIndex*/) {}

  // ---- physics contacts (delivered to the components of both objects; never for destroyed ones) ----
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}

  // ---- identity, fields and messages: MORKEL_COMPONENT defines these ----
  virtual const char* TypeName() const { return kTypeName; }
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual int ExecutionOrder() const { return kExecutionOrder; }
  virtual uint8_t SteppedHooks() const { return kStepAll; }
  virtual void VisitFields(FieldVisitor& /*visitor*/) {}
  static const MessageTable& StaticMessages();
  virtual const MessageTable& Messages() const { return StaticMessages(); }

  // ---- the object ----
  GameObject& GetGameObject() const { return *gameObject_; }
  Transform& GetTransform() const;
  const std::string& Name() const;
  const std::string& Tag() const;
  bool CompareTag(std::string_view tag) const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  void SendMessage(std::string_view name, SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
  template <class A>
  void SendMessage(std::string_view name, A&& argument,
                   SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
  // Runs this component's own handler of the message `name` now, whether or not the component is live
  // (templates receive no messages, yet may be set up through their handlers); whatever escapes the
  // handler is logged as from a hook. False when the component takes no such message.
  bool ReceiveMessage(const char* name, const std::any* argument = nullptr);

  // ---- routines and invocations (owned by this component; they end with it) ----
  // Starts a routine: it runs at once up to its first wait. Returns its id for StopRoutine.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  // Calls the zero-argument message `method` of this component after `delay` seconds (once), or
  // every `rate` seconds after that. An unknown method is reported when the call comes due.
  void Invoke(std::string_view method, double delay);
  void InvokeRepeating(std::string_view method, double delay, double rate);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

 private:
  friend class GameObject;
  friend class Runtime;
  friend class Lifecycle;
  friend class ContentReader;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable is owed
  bool started_ = false;
  bool destroyRequested_ = false;
  bool startQueued_ = false;   // in the lifecycle's list of Starts due
  uint8_t steps_ = kStepAll;   // SteppedHooks(), taken when the lifecycle registers the component
  uint64_t sequence_ = 0;      // creation order, for stable stepping
};

// Holds a run-time resource: copies start empty, so an instantiated copy never shares it.
template <class T>
class Transient {
 public:
  Transient() = default;
  Transient(const Transient&) : value_() {}
  Transient& operator=(const Transient&) { return *this; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

// The per-frame steps that T or one of its bases overrides: a member pointer to a step that nobody
// overrides still has Component's type.
template <class T>
constexpr uint8_t OverriddenSteps() {
  uint8_t steps = 0;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) steps |= kStepFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) steps |= kStepUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) steps |= kStepLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) steps |= kStepOnGUI;
  return steps;
}

// Declares the identity of a component class inside its body:
//   class HitMark : public Component { MORKEL_COMPONENT(HitMark, Component) ... };
// and in its .cpp file, once: MORKEL_REGISTER_COMPONENT(HitMark, Receive("OnHit", &HitMark::OnHit));
#define MORKEL_COMPONENT(Type, BaseType)                                                      \
 public:                                                                                      \
  using Base = BaseType;                                                                      \
  static constexpr const char* kTypeName = #Type;                                             \
  const char* TypeName() const override { return kTypeName; }                                 \
  std::unique_ptr<::morkel::Component> Clone() const override { return std::make_unique<Type>(*this); } \
  int ExecutionOrder() const override { return Type::kExecutionOrder; }                       \
  uint8_t SteppedHooks() const override { return ::morkel::OverriddenSteps<Type>(); }         \
  static const ::morkel::MessageTable& StaticMessages();                                      \
  const ::morkel::MessageTable& Messages() const override { return StaticMessages(); }        \
                                                                                              \
 private:

// For a base class that is never created by itself (no copy by Clone, not registered by name); its
// message table is defined with MORKEL_DEFINE_MESSAGES.
#define MORKEL_ABSTRACT_COMPONENT(Type, BaseType)                                          \
 public:                                                                                  \
  using Base = BaseType;                                                                  \
  static constexpr const char* kTypeName = #Type;                                         \
  const char* TypeName() const override { return kTypeName; }                             \
  static const ::morkel::MessageTable& StaticMessages();                                  \
  const ::morkel::MessageTable& Messages() const override { return StaticMessages(); }    \
                                                                                          \
 private:

// Inside the class body, after MORKEL_COMPONENT: run this class's steps before (negative) or after
// (positive) the others. Creation order of a scene follows it.
#define MORKEL_EXECUTION_ORDER(order) \
 public:                              \
  static constexpr int kExecutionOrder = (order); \
                                      \
 private:

}  // namespace morkel
