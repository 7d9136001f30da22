// registry.h: component classes by name, so that content files can name them. Every class registers
// itself once, in its own .cpp file, with MORKEL_REGISTER_COMPONENT.
#pragma once

#include "runtime/core/component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class ComponentRegistry {
 public:
  using Factory = std::unique_ptr<Component> (*)();

  static ComponentRegistry& Instance();
  void Add(const char* name, Factory factory);
  // A new component of the named class, or nullptr when no class has that name.
  std::unique_ptr<Component> Create(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

struct ComponentRegistrar {
  ComponentRegistrar(const char* name, ComponentRegistry::Factory factory) {
    ComponentRegistry::Instance().Add(name, factory);
  }
};

// Defines the class's message table (the entries given, after its base's) and registers it by name.
#define MORKEL_REGISTER_COMPONENT(Type, ...)                                                          \
  const ::morkel::MessageTable& Type::StaticMessages() {                                              \
    static const ::morkel::MessageTable table(&Type::Base::StaticMessages(), {__VA_ARGS__});          \
    return table;                                                                                     \
  }                                                                                                   \
  static const ::morkel::ComponentRegistrar morkelRegistrar##Type(                                    \
      #Type, []() -> std::unique_ptr<::morkel::Component> { return std::make_unique<Type>(); })

// For abstract component classes: the message table only.
#define MORKEL_DEFINE_MESSAGES(Type, ...)                                                    \
  const ::morkel::MessageTable& Type::StaticMessages() {                                     \
    static const ::morkel::MessageTable table(&Type::Base::StaticMessages(), {__VA_ARGS__}); \
    return table;                                                                            \
  }

}  // namespace morkel
