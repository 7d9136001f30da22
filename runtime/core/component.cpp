// component.cpp: the component base: enabling, messages, routines and invocations, and the registry.
#include "runtime/core/component.h"

#include "runtime/core/game_object.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scheduler.h"

#include <cassert>

namespace morkel {

// Built on first use, so another file's static initialisation can already ask for it.
const MessageTable& Component::StaticMessages() {
  static const MessageTable table(nullptr, {});
  return table;
}

// Only the enabled flag is carried over. The owner, the awoken and started flags and the sequence
// take their defaults, so a copy begins unattached and goes through its own lifecycle.
Component::Component(const Component& other) : EngineObject(other), enabled_(other.enabled_) {}

Component::~Component() = default;

// This and the three accessors below need a component that is attached to an object.
Transform& Component::GetTransform() const { return gameObject_->GetTransform(); }
const std::string& Component::Name() const { return gameObject_->Name(); }
const std::string& Component::Tag() const { return gameObject_->Tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the lifecycle is told, so hooks that run from there already see the new state.
  // Setting the same value again returns above and causes no second call.
  enabled_ = enabled;
  // On an object that is not live only the flag changes, and no hook runs.
  if (!gameObject_ || !gameObject_->IsLive()) return;
  Lifecycle& lifecycle = gameObject_->GetRuntime()->GetLifecycle();
  if (enabled) lifecycle.Enabled(*this);
  else lifecycle.Disabled(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->IsLive() && gameObject_->ActiveInHierarchy();
}

bool Component::ReceiveMessage(const char* name, const std::any* argument) {
  const MessageTable::Handler* handler = Messages().Find(name);
  if (!handler) return false;
  // Uses the current runtime rather than the object's, which may be null. True means that a
  // handler was found, not that it succeeded.
  Runtime::Current().GetLifecycle().Call(*this, name, [&] { (*handler)(*this, argument); });
  return true;
}

void Component::SendMessage(std::string_view name, SendMessageOptions options) {
  gameObject_->SendMessage(name, options);
}

namespace {
// Null when the object belongs to no runtime; the callers then do nothing, or report failure.
Scheduler* SchedulerOf(const Component& component) {
  GameObject& object = component.GetGameObject();
  return object.GetRuntime() ? &object.GetRuntime()->GetScheduler() : nullptr;
}
}  // namespace

RoutineId Component::StartRoutine(Routine routine) {
  Scheduler* scheduler = SchedulerOf(*this);
  // From here this method owns the coroutine handle, and must either pass it to the scheduler or
  // destroy it.
  Routine::Handle handle = routine.Release();
  if (!handle) return 0;
  if (!scheduler || !gameObject_->ActiveInHierarchy()) {
    // Frees the coroutine frame, which would otherwise leak because the Routine no longer holds
    // it.
    handle.destroy();
    LogError(std::string("Routine couldn't be started because the game object '") + Name() + "' is inactive!");
    return 0;
  }
  return scheduler->Start(*this, handle);
}

void Component::StopRoutine(RoutineId id) {
  if (Scheduler* scheduler = SchedulerOf(*this)) scheduler->Stop(id);
}

void Component::StopAllRoutines() {
  if (Scheduler* scheduler = SchedulerOf(*this)) scheduler->StopAll(*this);
}

// A rate of 0 marks a call that happens once.
void Component::Invoke(std::string_view method, double delay) { InvokeRepeating(method, delay, 0); }

void Component::InvokeRepeating(std::string_view method, double delay, double rate) {
  if (Scheduler* scheduler = SchedulerOf(*this)) scheduler->Invoke(*this, method, delay, rate);
}

void Component::CancelInvoke(std::string_view method) {
  if (Scheduler* scheduler = SchedulerOf(*this)) scheduler->CancelInvoke(*this, method);
}

void Component::CancelInvoke() { CancelInvoke(""); }

bool Component::IsInvoking(std::string_view method) const {
  Scheduler* scheduler = SchedulerOf(*this);
  return scheduler && scheduler->IsInvoking(*this, method);
}

void ReportMessageArgumentMismatch(const Component& receiver, const char* message) {
  LogError(std::string("SendMessage ") + message + " on '" + receiver.Name() + "': " + receiver.TypeName() +
           " cannot take the argument given");
}

// ---- registry ----

ComponentRegistry& ComponentRegistry::Instance() {
  // Created on the first call, so components can register during static initialisation whatever
  // order their files are initialised in.
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(const char* name, Factory factory) {
  // emplace keeps the first factory when a name is taken. Debug builds stop at the assert; with
  // NDEBUG the assert vanishes, and the flag is then unused.
  [[maybe_unused]] bool added = factories_.emplace(name, factory).second;
  assert(added && "two component classes registered under one name");
}

// An unknown name gives null, so callers must check the result.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view name) const { return factories_.find(name) != factories_.end(); }

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

}  // namespace morkel
