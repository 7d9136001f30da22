// templates.h: templates are live shared objects. A template loads once, on first use, into an inactive
// tree with no lifecycle; code may read and write its fields, and instantiating copies its current values.
//
// Content files (JSON under content/):
//   content/templates/<id>.json   one object tree; <id> is its path without ".json" ("items/Axe")
//   content/scenes/<name>.json    {"objects": [tree, ...]}
// An object tree:
//   {"name": "Axe", "extends": "items/BaseItem", "tag": "Item", "layer": 8 or "Hitbox", "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w], "scale": [x, y, z],
//    "components": [{"type": "ItemData", "enabled": true, "<field>": value, ...}],
//    "children": [tree, ...]}
// "extends" builds the object from that template's live values, then applies what the node gives:
// components are matched by type (the n-th of a type matches the n-th), children by name; others are added.
// Field values: numbers, booleans, strings, [x, y(, z(, w))] vectors, colours as [r, g, b(, a)] or
// "#RRGGBB(AA)", lists as arrays, structs as objects, and references:
//   {"template": "items/Axe"}          a template (its root object, or that object's component of the field's type)
//   {"object": "Body/Head"}            an object of the same file: a path from the template's root, or, in a
//                                      scene, from a root object's name ("Player/Body/Head")
//   null                               no reference
// An error is reported with the file, the path inside it and the reason; the program goes on without
// that object, component or value.
#pragma once

#include "runtime/core/game_object.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace morkel {

class Runtime;
class Scene;

class TemplateStore {
 public:
  explicit TemplateStore(Runtime& runtime) : runtime_(runtime) {}
  ~TemplateStore();

  // The template `id`, loaded on first use; nullptr (reported) when it cannot be read.
  GameObject* Get(std::string_view id);
  // Adds (or replaces) a template from content text (tests); nullptr when the text has errors.
  GameObject* AddFromText(std::string_view id, std::string_view json);
  bool Has(std::string_view id) const;
  // The id of a template's root object; "" for anything else.
  std::string IdOf(const GameObject& object) const;

 private:
  Runtime& runtime_;
  std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates_;
  std::set<std::string, std::less<>> loading_;
};

// A deep copy of `original`: objects, components (with their copy constructors) and children; object
// references that point inside the copied tree point inside the copy. The copy is not live.
std::unique_ptr<GameObject> CloneTree(const GameObject& original);

// Content reading (content.cpp, the one file that parses JSON); errors go to the runtime's log.
// A template's references are resolved by `resolve`, called once its tree is stored, so that a
// template may refer to itself or to templates that refer back to it.
struct TemplateRead {
  std::unique_ptr<GameObject> root;  // null when the file cannot be used at all
  std::function<void()> resolve;
};
TemplateRead ReadTemplate(Runtime& runtime, const std::string& file, std::string_view json);
std::unique_ptr<Scene> ReadScene(Runtime& runtime, const std::string& name, const std::string& file,
                                 std::string_view json);
bool ReadTextFile(const std::string& path, std::string& text);

}  // namespace morkel
