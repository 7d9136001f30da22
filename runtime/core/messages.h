// messages.h: messages sent by method name. Each component class lists the messages it receives in
// one table of name -> member function; a derived class's table extends its base's. The same table
// serves invocations by name (Invoke, InvokeRepeating).
//
// A message carries no argument or one. Component pointers travel as Component* and reach a receiver
// whose parameter is a pointer to any class of the object (checked with dynamic_cast); other values
// must match the receiver's parameter type exactly, else the call is skipped with an error line.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morkel {

class Component;
void ReportMessageArgumentMismatch(const Component& receiver, const char* message);

class MessageTable {
 public:
  using Handler = std::function<void(Component& receiver, const std::any* argument)>;
  struct Entry {
    const char* name;
    Handler handler;
  };

  MessageTable(const MessageTable* base, std::initializer_list<Entry> entries) : base_(base), entries_(entries) {}

  // The handler for `name` in this class or its bases (the most derived first); nullptr when none.
  const Handler* Find(std::string_view name) const {
    for (const MessageTable* table = this; table; table = table->base_)
      for (const Entry& entry : table->entries_)
        if (name == entry.name) return &entry.handler;
    return nullptr;
  }

 private:
  const MessageTable* base_;
  std::vector<Entry> entries_;
};

// Builds a message table entry from a member function taking no argument or one.
template <class C>
MessageTable::Entry Receive(const char* name, void (C::*method)()) {
  return {name, [method](Component& receiver, const std::any*) { (static_cast<C&>(receiver).*method)(); }};
}

template <class C, class A>
MessageTable::Entry Receive(const char* name, void (C::*method)(A)) {
  using Value = std::remove_cvref_t<A>;
  return {name, [method, name](Component& receiver, const std::any* argument) {
            C& self = static_cast<C&>(receiver);
            if constexpr (std::is_pointer_v<Value> && std::is_base_of_v<Component, std::remove_pointer_t<Value>>) {
              if (!argument || !argument->has_value()) return (self.*method)(nullptr);
              if (auto* component = std::any_cast<Component*>(argument))
                return (self.*method)(dynamic_cast<Value>(*component));
            } else {
              if (!argument || !argument->has_value()) {
                if constexpr (std::is_default_constructible_v<Value>) return (self.*method)(Value{});
              } else if (auto* value = std::any_cast<Value>(argument)) {
                return (self.*method)(*value);
              }
            }
            ReportMessageArgumentMismatch(receiver, name);
          }};
}

// Wraps a message argument: component pointers are stored as Component*.
template <class A>
std::any MessageArgument(A&& argument) {
  using Value = std::remove_cvref_t<A>;
  if constexpr (std::is_pointer_v<Value> && std::is_base_of_v<Component, std::remove_pointer_t<Value>>)
    return std::any(static_cast<Component*>(argument));
  else
    return std::any(std::forward<A>(argument));
}

enum class SendMessageOptions { DontRequireReceiver, RequireReceiver };

}  // namespace morkel
