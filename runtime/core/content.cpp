// content.cpp: reads templates and scenes from their JSON content files. The one file that parses
// JSON; every error names the file, the path inside it and the reason, and only what it concerns is left out.
#include "runtime/core/layers.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scene.h"
#include "runtime/core/templates.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace morkel {

using Json = nlohmann::json;

// Opened in binary, so line endings reach the parser unchanged. On failure to open, text keeps its
// old value; an empty file still counts as read and gives an empty string.
bool ReadTextFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return true;
}

namespace {
// A reference read from a file, resolved once the whole file's objects exist.
struct PendingRef {
  // Points straight into a component's field, or into an element of one of its lists. That storage
  // must stay where it is until ResolveRefs writes through it.
  ObjectRef* ref;
  const RefKind* kind;
  // A copy, not a pointer: for a template the parsed document is gone by the time ResolveRefs
  // runs.
  Json value;
  std::string path;
};

}  // namespace

// Works in two passes over one file. ReadObject, ApplyNode and ApplyComponents build the tree and
// queue every template or object reference in pending; ResolveRefs then looks the targets up, when
// objects that come later in the file exist too.
class ContentReader {
 public:
  ContentReader(Runtime& runtime, std::string file) : runtime_(runtime), file_(std::move(file)) {}

  void Error(const std::string& path, const std::string& reason) {
    runtime_.GetLog().Error("content " + file_ + ": " + (path.empty() ? "/" : path) + ": " + reason);
  }

  // Builds one object tree from `node`; nullptr when the node cannot be used.
  std::unique_ptr<GameObject> ReadObject(const Json& node, const std::string& path);
  // Overlays the node on an object that may already have content: a key that is absent leaves the
  // current value alone, which is how a node with "extends" inherits from its template.
  void ApplyNode(GameObject& object, const Json& node, const std::string& path);
  void ResolveRefs(const std::vector<GameObject*>& roots, bool rootsByName);
  static void MarkTemplate(GameObject& object);
  static std::unique_ptr<Scene> ReadSceneDocument(Runtime& runtime, const std::string& name, const std::string& file,
                                                  const Json& document);

  // Filled by JsonFieldReader::RefField while fields are read, emptied by ResolveRefs.
  std::vector<PendingRef> pending;

 private:
  void ApplyComponents(GameObject& object, const Json& list, const std::string& path);
  GameObject* FindByPath(const std::vector<GameObject*>& roots, bool rootsByName, std::string_view path);

  Runtime& runtime_;
  std::string file_;
};

namespace {
// Checks the length and every element before the first write, so a failed call leaves out
// untouched and the caller can try another shape with it. With fewer than maxCount numbers, the
// remaining components keep what the caller put there.
template <class V>
bool ReadFloats(const Json& value, V& out, int minCount, int maxCount) {
  if (!value.is_array() || static_cast<int>(value.size()) < minCount || static_cast<int>(value.size()) > maxCount)
    return false;
  for (const Json& element : value)
    if (!element.is_number()) return false;
  for (int i = 0; i < static_cast<int>(value.size()); ++i) out[i] = value[static_cast<size_t>(i)].get<float>();
  return true;
}

// Writes a JSON value's fields into a component through its field list.
class JsonFieldReader final : public FieldVisitor {
 public:
  // Keeps a pointer to the JSON object and a reference to the reader, so both must outlive this
  // visitor.
  JsonFieldReader(ContentReader& reader, const Json& object, std::string path)
      : reader_(reader), current_(&object), path_(std::move(path)) {}

  using FieldVisitor::Field;

  // As in the other overloads, a missing key or a value of the wrong type leaves the field as it
  // was: its default, or what the extended template gave it.
  void Field(const char* name, bool& value) override {
    if (const Json* j = Find(name)) {
      if (j->is_boolean()) value = j->get<bool>();
      else Bad(name, "expected true or false");
    }
  }
  // Also receives narrower integers and enumerations, which FieldVisitor widens before the call
  // and saturates afterwards. Booleans count as 1 and 0 because a list of flags is a
  // std::vector<uint8_t>, so [true, false] arrives here element by element. A number written as
  // 3.0 is a float to the parser and is refused.
  void Field(const char* name, int64_t& value) override {
    if (const Json* j = Find(name)) {
      if (j->is_number_integer()) value = j->get<int64_t>();
      else if (j->is_boolean()) value = j->get<bool>() ? 1 : 0;
      else Bad(name, "expected an integer");
    }
  }
  void Field(const char* name, float& value) override {
    if (const Json* j = Find(name)) {
      if (j->is_number()) value = j->get<float>();
      else Bad(name, "expected a number");
    }
  }
  void Field(const char* name, double& value) override {
    if (const Json* j = Find(name)) {
      if (j->is_number()) value = j->get<double>();
      else Bad(name, "expected a number");
    }
  }
  void Field(const char* name, std::string& value) override {
    if (const Json* j = Find(name)) {
      if (j->is_string()) value = j->get<std::string>();
      else Bad(name, "expected a string");
    }
  }
  void Field(const char* name, Vec2& value) override { Floats(name, value, 2, 2); }
  void Field(const char* name, Vec3& value) override { Floats(name, value, 3, 3); }
  void Field(const char* name, Vec4& value) override { Floats(name, value, 4, 4); }
  // The array length picks the meaning: three numbers are Euler angles, four a quaternion. The
  // file stores w last while the constructor takes it first, so [0, 0, 0, 1] becomes Quat(1, 0, 0,
  // 0).
  void Field(const char* name, Quat& value) override {
    if (const Json* j = Find(name)) {
      Vec4 raw(0);
      if (j->is_array() && j->size() == 3 && ReadFloats(*j, raw, 3, 3)) value = Euler(raw.x, raw.y, raw.z);
      else if (ReadFloats(*j, raw, 4, 4)) value = Quat(raw.w, raw.x, raw.y, raw.z);
      else Bad(name, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    }
  }
  void Field(const char* name, Color& value) override {
    if (const Json* j = Find(name)) {
      // Alpha starts at 1, so [1, 0, 0] gives an opaque red; a fourth number replaces it.
      Vec4 raw(0, 0, 0, 1);
      if (j->is_string() && !j->get<std::string>().empty() && j->get<std::string>()[0] == '#')
        value = Color::FromHex(j->get<std::string>().c_str());
      else if (ReadFloats(*j, raw, 3, 4)) value = Color(raw.x, raw.y, raw.z, raw.w);
      else Bad(name, "expected a colour [r, g, b, a] or \"#RRGGBB\"");
    }
  }
  // Only null takes effect at once. Other references wait in pending, since their target may not
  // be built yet; until then, and also if the lookup fails, the field keeps its earlier value.
  void RefField(const char* name, ObjectRef& ref, const RefKind& kind) override {
    if (const Json* j = Find(name)) {
      if (j->is_null()) ref.Reset();
      else if (j->is_object() && (j->contains("template") || j->contains("object")))
        reader_.pending.push_back({&ref, &kind, *j, Path(name)});
      else Bad(name, "expected {\"template\": id}, {\"object\": path} or null");
    }
  }
  void List(const char* name, ListAccess& list) override {
    const Json* j = Find(name);
    if (!j) return;
    if (!j->is_array()) return Bad(name, "expected a list");
    // The list takes the length of the JSON array, but elements it already had are kept and
    // overlaid, so fields left out of an element keep their old values. Resizing comes before any
    // element is visited because RefField stores addresses of elements, which a later resize could
    // move.
    list.Resize(j->size());
    const Json* saved = current_;
    std::string savedPath = path_;
    std::string listPath = Path(name);
    for (size_t i = 0; i < j->size(); ++i) {
      current_ = &(*j)[i];
      path_ = listPath + "/" + std::to_string(i);
      // Tells Find that the empty name used by VisitElement means the element itself. It must be
      // set again on each pass because Find clears it on use.
      element_ = true;
      list.VisitElement(*this, i);
    }
    element_ = false;
    // Lists and structs nest, so the outer position is put back for the fields that follow.
    current_ = saved;
    path_ = savedPath;
  }
  void Struct(const char* name, StructAccess& value) override {
    const Json* j = Find(name);
    if (!j) return;
    if (!j->is_object()) return Bad(name, "expected an object");
    const Json* saved = current_;
    std::string savedPath = path_;
    path_ = Path(name);
    current_ = j;
    // Inside the struct, names are keys of its own JSON object again.
    element_ = false;
    value.VisitFields(*this);
    current_ = saved;
    path_ = savedPath;
  }

 private:
  // The value for `name`: a member of the current object, or the current list element itself.
  const Json* Find(const char* name) {
    // The flag is used up by the first lookup, so once a struct element has been entered, its own
    // fields are searched by key.
    if (element_ && name[0] == '\0') {
      element_ = false;
      return current_;
    }
    // A missing key and a current value that is not an object look the same to the caller: nothing
    // to read, no error.
    if (!current_->is_object()) return nullptr;
    auto it = current_->find(name);
    return it == current_->end() ? nullptr : &*it;
  }
  // A list element has an empty name and its index is already in path_, so nothing is added: the
  // third element of Presets reports as ".../Presets/2".
  std::string Path(const char* name) const { return name[0] ? path_ + "/" + name : path_; }
  void Bad(const char* name, const std::string& reason) { reader_.Error(Path(name), reason); }
  template <class V>
  void Floats(const char* name, V& value, int minCount, int maxCount) {
    if (const Json* j = Find(name)) {
      V raw = value;
      if (ReadFloats(*j, raw, minCount, maxCount)) value = raw;
      else Bad(name, "expected " + std::to_string(maxCount) + " numbers");
    }
  }

  ContentReader& reader_;
  const Json* current_;
  std::string path_;
  bool element_ = false;
};

}  // namespace

// With "extends" the object starts as a copy of the template's whole tree, and the node then
// changes only that copy. A wrong or unknown template id drops the object together with its
// children, as there is nothing to overlay them on.
std::unique_ptr<GameObject> ContentReader::ReadObject(const Json& node, const std::string& path) {
  if (!node.is_object()) {
    Error(path, "an object must be a JSON object");
    return nullptr;
  }
  std::unique_ptr<GameObject> object;
  if (auto base = node.find("extends"); base != node.end()) {
    if (!base->is_string()) {
      Error(path + "/extends", "expected a template id");
      return nullptr;
    }
    GameObject* original = runtime_.Templates().Get(base->get<std::string>());
    if (!original) {
      Error(path + "/extends", "no template \"" + base->get<std::string>() + "\"");
      return nullptr;
    }
    object = CloneTree(*original);
  } else {
    object = std::make_unique<GameObject>();
  }
  ApplyNode(*object, node, path);
  return object;
}

void ContentReader::ApplyNode(GameObject& object, const Json& node, const std::string& path) {
  auto text = [&](const char* key, auto set) {
    if (auto it = node.find(key); it != node.end()) {
      if (it->is_string()) set(it->template get<std::string>());
      else Error(path + "/" + key, "expected a string");
    }
  };
  text("name", [&](std::string value) { object.SetName(std::move(value)); });
  text("tag", [&](std::string value) { object.SetTag(std::move(value)); });
  if (auto it = node.find("layer"); it != node.end()) {
    // Stays -1 when the value is neither an integer nor a string, so the range check below reports
    // wrong types and wrong numbers alike.
    int layer = -1;
    if (it->is_number_integer()) layer = it->get<int>();
    else if (it->is_string()) layer = NameToLayer(it->get<std::string>());
    if (layer >= 0 && layer < kLayerCount) object.SetLayer(layer);
    else Error(path + "/layer", "expected a layer number 0-31 or a layer name");
  }
  if (auto it = node.find("active"); it != node.end()) {
    // Set directly rather than through SetActive, so reading content triggers no activation calls
    // from here.
    if (it->is_boolean()) object.activeSelf_ = it->get<bool>();
    else Error(path + "/active", "expected true or false");
  }
  Transform& transform = object.GetTransform();
  Vec3 vector(0);
  if (auto it = node.find("position"); it != node.end()) {
    if (ReadFloats(*it, vector, 3, 3)) transform.SetLocalPosition(vector);
    else Error(path + "/position", "expected [x, y, z]");
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    Vec4 raw(0);
    if (it->is_array() && it->size() == 3 && ReadFloats(*it, raw, 3, 3)) transform.SetLocalRotation(Euler(raw.x, raw.y, raw.z));
    else if (ReadFloats(*it, raw, 4, 4)) transform.SetLocalRotation(Quat(raw.w, raw.x, raw.y, raw.z));
    else Error(path + "/rotation", "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  }
  if (auto it = node.find("scale"); it != node.end()) {
    if (ReadFloats(*it, vector, 3, 3)) transform.SetLocalScale(vector);
    else Error(path + "/scale", "expected [x, y, z]");
  }
  if (auto it = node.find("components"); it != node.end()) ApplyComponents(object, *it, path + "/components");
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) return Error(path + "/children", "expected a list of objects");
    for (size_t i = 0; i < it->size(); ++i) {
      const Json& childNode = (*it)[i];
      std::string childPath = path + "/children/" + std::to_string(i);
      // A child entry with the name of an existing child changes that child instead of adding
      // another, which lets a node adjust parts of the template it extends. An entry with its own
      // "extends" is always built as a new child. Two plain entries with the same name in one list
      // therefore meet in the same child.
      GameObject* existing = nullptr;
      if (childNode.is_object() && childNode.contains("name") && childNode["name"].is_string() &&
          !childNode.contains("extends"))
        existing = object.Child(childNode["name"].get<std::string>());
      // Child also follows paths, so a name such as "Arm/Hand" could find a grandchild. Only a
      // direct child may be merged; anything else becomes a new child.
      if (existing && existing->parent_ == &object) {
        ApplyNode(*existing, childNode, childPath);
        continue;
      }
      // A child that cannot be used has already been reported and is skipped; its siblings are
      // still read.
      if (auto child = ReadObject(childNode, childPath)) object.AdoptChild(std::move(child));
    }
  }
}

void ContentReader::ApplyComponents(GameObject& object, const Json& list, const std::string& path) {
  if (!list.is_array()) return Error(path, "expected a list of components");
  // Pairs the entries with existing components by type and order. If the object has one component
  // of type T and the list names T twice, the first entry (occurrence 0) changes the existing one,
  // and the second (occurrence 1) finds no match and creates another.
  std::map<std::string, size_t> seen;  // how many of each type this node has named so far
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    std::string entryPath = path + "/" + std::to_string(i);
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      Error(entryPath, "a component needs a \"type\"");
      continue;
    }
    std::string type = entry["type"].get<std::string>();
    size_t occurrence = seen[type]++;
    Component* target = nullptr;
    size_t count = 0;
    for (const auto& component : object.Components())
      if (type == component->TypeName() && count++ == occurrence) {
        target = component.get();
        break;
      }
    if (!target) {
      std::unique_ptr<Component> made = ComponentRegistry::Instance().Create(type);
      if (!made) {
        Error(entryPath, "unknown component type \"" + type + "\"");
        continue;
      }
      // Only the owning pointer moves into the object, not the component, so target and the field
      // addresses queued from it stay valid.
      target = &object.AttachComponent(std::move(made));
    }
    if (auto enabled = entry.find("enabled"); enabled != entry.end()) {
      if (enabled->is_boolean()) target->enabled_ = enabled->get<bool>();
      else Error(entryPath + "/enabled", "expected true or false");
    }
    // The fields sit beside "type" and "enabled" in the same JSON object. The component asks for
    // the names it knows, so a key no field asks for passes without an error.
    JsonFieldReader reader(*this, entry, entryPath);
    target->VisitFields(reader);
  }
}

// In a template, paths start below the single root and an empty path means the root itself. In a
// scene the first part names a root: "Hall/Door/Handle" picks a root called Hall and asks it for
// "Door/Handle".
GameObject* ContentReader::FindByPath(const std::vector<GameObject*>& roots, bool rootsByName, std::string_view path) {
  if (!rootsByName) {
    GameObject* root = roots.empty() ? nullptr : roots.front();
    if (!root || path.empty()) return root;
    return root->Child(path);
  }
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (GameObject* root : roots) {
    if (root->Name() != rootName) continue;
    if (slash == std::string_view::npos) return root;
    // Several roots can share a name, so a root lacking the rest of the path does not end the
    // search.
    if (GameObject* found = root->Child(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void ContentReader::ResolveRefs(const std::vector<GameObject*>& roots, bool rootsByName) {
  // Taken out of the member first, so each reference is handled once and pending is empty
  // afterwards.
  std::vector<PendingRef> refs = std::move(pending);
  pending.clear();
  for (const PendingRef& ref : refs) {
    GameObject* object = nullptr;
    std::string described;
    // "template" wins when both keys hold strings. RefField has already made sure one of the keys
    // exists, so the last branch is for a value that is not a string.
    if (auto it = ref.value.find("template"); it != ref.value.end() && it->is_string()) {
      described = "template \"" + it->get<std::string>() + "\"";
      object = runtime_.Templates().Get(it->get<std::string>());
    } else if (auto it2 = ref.value.find("object"); it2 != ref.value.end() && it2->is_string()) {
      described = "object \"" + it2->get<std::string>() + "\"";
      object = FindByPath(roots, rootsByName, it2->get<std::string>());
    } else {
      Error(ref.path, "expected {\"template\": id} or {\"object\": path}");
      continue;
    }
    if (!object) {
      Error(ref.path, "no " + described);
      continue;
    }
    // The field may want the object itself or a component on it; findOn yields whichever fits the
    // field's type, or nullptr when the object has none.
    EngineObject* target = ref.kind->findOn(object);
    if (!target) {
      Error(ref.path, described + " has no " + ref.kind->name);
      continue;
    }
    ref.ref->Reset(target);
  }
}

namespace {
// Catches only parse errors, so empty text, which is not valid JSON, ends here as a logged error
// and a false result.
bool Parse(Runtime& runtime, const std::string& file, std::string_view text, Json& out) {
  try {
    out = Json::parse(text.begin(), text.end());
    return true;
  } catch (const Json::parse_error& error) {
    runtime.GetLog().Error("content " + file + ": /: not valid JSON: " + error.what());
    return false;
  }
}

}  // namespace

// Every object in the tree needs its own mark, because ActiveInHierarchy looks at the mark of the
// object itself and not at those of its parents.
void ContentReader::MarkTemplate(GameObject& object) {
  object.template_ = true;
  for (const auto& child : object.Children()) MarkTemplate(*child);
}

// The reader must outlive the tree's construction until its references are resolved; it is kept by
// the resolve step.
TemplateRead ReadTemplate(Runtime& runtime, const std::string& file, std::string_view text) {
  // Returned as it is when parsing or building fails: no root, and no resolve step set.
  TemplateRead result;
  Json node;
  if (!Parse(runtime, file, text, node)) return result;
  auto reader = std::make_shared<ContentReader>(runtime, file);
  result.root = reader->ReadObject(node, "");
  if (!result.root) return result;
  ContentReader::MarkTemplate(*result.root);
  // The resolve step keeps a bare pointer, so it must run while the tree is alive. Moving
  // result.root to another owner is fine, as the object itself does not move.
  GameObject* root = result.root.get();
  // Left to the caller to run. The captured shared_ptr keeps the reader, and with it the pending
  // list, alive after this function returns.
  result.resolve = [reader, root] { reader->ResolveRefs({root}, false); };
  return result;
}

std::unique_ptr<Scene> ReadScene(Runtime& runtime, const std::string& name, const std::string& file,
                                 std::string_view text) {
  Json document;
  if (!Parse(runtime, file, text, document)) return nullptr;
  return ContentReader::ReadSceneDocument(runtime, name, file, document);
}

// References are resolved before returning, so the reader can live on the stack here. Objects or
// references that fail are logged and left out, and the scene is still returned; only a wrong
// outer shape gives nullptr.
std::unique_ptr<Scene> ContentReader::ReadSceneDocument(Runtime& runtime, const std::string& name,
                                                        const std::string& file, const Json& document) {
  ContentReader reader(runtime, file);
  if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
    reader.Error("", "a scene is {\"objects\": [...]}");
    return nullptr;
  }
  auto scene = std::make_unique<Scene>(name);
  const Json& objects = document["objects"];
  for (size_t i = 0; i < objects.size(); ++i)
    if (auto object = reader.ReadObject(objects[i], "/objects/" + std::to_string(i))) {
      // Set on roots alone: GameObject::GetScene climbs to the root and reads it there.
      object->scene_ = scene.get();
      scene->roots_.push_back(std::move(object));
    }
  // Collected after all objects are built, so a reference in the first object can reach the last
  // one.
  std::vector<GameObject*> roots;
  for (const auto& root : scene->roots_) roots.push_back(root.get());
  reader.ResolveRefs(roots, true);
  return scene;
}

}  // namespace morkel
