// ui_events.cpp: widget events bound in content (persistent calls) and the event trigger.
#include "runtime/ui/ui_events.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"
#include "runtime/ui/canvas.h"

#include <limits>

namespace morkel {
namespace {

// Carries out widget events that were bound as data: each persistent call is resolved to a target
// object, an argument and the components whose message table knows the message, and these are then
// called through the lifecycle. EventTrigger reuses that path by matching pointer event names
// against its entries. Targets and components are looked up anew on each invocation, so nothing
// resolved is kept between events. Object paths are built only to tell in the log which widget's
// call failed.
std::string PathOf(const GameObject& object) {
  std::string path = object.Name();
  for (const GameObject* parent = object.Parent(); parent; parent = parent->Parent()) path = parent->Name() + "/" + path;
  return path;
}

// Compares the exact type name, so a base class name finds nothing; the first match wins, and a
// null object gives null.
Component* ComponentNamed(GameObject* object, std::string_view typeName) {
  if (!object) return nullptr;
  for (const auto& component : object->Components())
    if (component->TypeName() == typeName) return component.get();
  return nullptr;
}

}  // namespace

// Prefers the graphic's rectangle and falls back to the object's own when the graphic reference is
// empty.
RectTransform* RaycastResult::Rect() const {
  if (Graphic* hit = graphic.Get()) return &hit->GetRectTransform();
  GameObject* object = gameObject.Get();
  return object ? object->GetComponent<RectTransform>() : nullptr;
}

// The field names are the content's format and differ from some members, such as "int" for
// intArgument; renaming one breaks existing bindings.
void PersistentCall::VisitFields(FieldVisitor& v) {
  v.Field("target", target);
  v.Field("component", component);
  v.Field("message", message);
  v.Field("argument", argument);
  v.Field("int", intArgument);
  v.Field("float", floatArgument);
  v.Field("string", stringArgument);
  v.Field("bool", boolArgument);
  v.Field("object", objectArgument);
  v.Field("objectComponent", objectComponent);
}

void InvokePersistentCalls(Component& owner, const char* eventName, const std::vector<PersistentCall>& calls,
                           const std::any* eventValue) {
  Runtime* runtime = owner.GetGameObject().GetRuntime();
  if (!runtime || calls.empty()) return;
  Log& log = runtime->GetLog();
  for (const PersistentCall& call : calls) {
    auto where = [&] { return PathOf(owner.GetGameObject()) + " " + eventName; };
    GameObject* target = call.target.Get();
    if (!target) {
      log.Error(where() + ": the bound target object is missing ('" + call.message + "' not called)");
      continue;
    }
    std::any argument;
    // Stays null for "none", and for an empty kind when the event has no value. Otherwise it
    // points at eventValue or at the local argument, which outlives the handlers called below.
    const std::any* passed = nullptr;
    const std::string& kind = call.argument;
    if (kind.empty()) {
      passed = eventValue;
    } else if (kind == "int") {
      // The field is 64 bits wide but handlers get an int, so 3000000000 arrives as 2147483647
      // instead of wrapping.
      int64_t wide = std::clamp<int64_t>(call.intArgument, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      argument = static_cast<int>(wide);
    } else if (kind == "float") {
      argument = call.floatArgument;
    } else if (kind == "string") {
      argument = call.stringArgument;
    } else if (kind == "bool") {
      argument = call.boolArgument;
    } else if (kind == "object") {
      GameObject* object = call.objectArgument.Get();
      // The handler receives a GameObject* or a Component*, not the concrete class. A missing
      // object or component is still passed, as a null pointer inside the argument.
      if (call.objectComponent.empty()) argument = object;
      else argument = ComponentNamed(object, call.objectComponent);
    } else if (kind != "none") {
      log.Error(where() + ": unknown argument kind '" + kind + "' ('" + call.message + "' not called)");
      continue;
    }
    if (argument.has_value()) passed = &argument;
    // Gathered before any handler runs, so a handler that adds components does not disturb the
    // walk over them. With no component named, each one that knows the message is called.
    std::vector<Component*> receivers;
    for (const auto& component : target->Components()) {
      if (!call.component.empty() && call.component != component->TypeName()) continue;
      if (component->Messages().Find(call.message)) receivers.push_back(component.get());
    }
    if (receivers.empty()) {
      log.Error(where() + ": no component of '" + PathOf(*target) + "' receives '" + call.message + "'");
      continue;
    }
    for (Component* receiver : receivers) {
      const MessageTable::Handler* handler = receiver->Messages().Find(call.message);
      runtime->GetLifecycle().Call(*receiver, call.message.c_str(), [&] { (*handler)(*receiver, passed); });
    }
  }
}

void EventTrigger::Entry::VisitFields(FieldVisitor& v) {
  v.Field("event", event);
  v.Field("calls", calls);
}

// The match is exact and case-sensitive, and an entry with an empty call list still counts.
bool EventTrigger::Handles(std::string_view event) const {
  for (const Entry& entry : triggers_)
    if (entry.event == event) return true;
  return false;
}

// Entries that repeat an event all run, in list order. Pointer events pass no value, so a call
// with an empty argument kind gets none.
void EventTrigger::Run(const char* event) {
  for (const Entry& entry : triggers_)
    if (entry.event == event) InvokePersistentCalls(*this, event, entry.calls, nullptr);
}

void EventTrigger::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("triggers", triggers_);
}

MORKEL_REGISTER_COMPONENT(EventTrigger);

}  // namespace morkel
