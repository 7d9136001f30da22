// templates.cpp: the template store (live shared templates, loaded on first use) and tree copying.
#include "runtime/core/templates.h"

#include "runtime/core/runtime.h"

#include <unordered_map>

namespace morkel {

// Loads object trees from template files on first use, keeps them by id, and copies trees. Get and
// AddFromText both parse through ReadTemplate, store the root in templates_ and only then call
// resolve. CloneTree works in two passes over one map from original to copy: CopyObjects builds
// the new tree and fills the map, then Repointer uses the finished map to redirect references.
TemplateStore::~TemplateStore() = default;

GameObject* TemplateStore::Get(std::string_view id) {
  if (auto it = templates_.find(id); it != templates_.end()) return it->second.get();
  // An id stays in loading_ while its ReadTemplate call below is running, so a hit means the
  // request came from inside that read. Returning null ends the recursion.
  if (loading_.count(id)) {
    runtime_.GetLog().Error("content: template \"" + std::string(id) + "\" extends itself");
    return nullptr;
  }
  // Ids can come from other machines (spawn messages): they name files under templates/ and nothing else.
  if (id.empty() || id.front() == '/' || id.find("..") != std::string_view::npos || id.find('\\') != std::string_view::npos) {
    runtime_.GetLog().Error("content: \"" + std::string(id) + "\" is not a template id");
    return nullptr;
  }
  std::string file = runtime_.ContentDir() + "/templates/" + std::string(id) + ".json";
  std::string text;
  if (!ReadTextFile(file, text)) {
    runtime_.GetLog().Error("content " + file + ": /: cannot read the file");
    return nullptr;
  }
  loading_.emplace(id);
  TemplateRead read = ReadTemplate(runtime_, file, text);
  // Removed before the result is checked, so a template that failed to parse is read again by the
  // next Get instead of being taken for a cycle.
  loading_.erase(loading_.find(id));
  if (!read.root) return nullptr;
  GameObject* root = read.root.get();
  root->sourceTemplate_ = std::string(id);
  // Stored before resolve runs, so a reference back to this id finds the entry instead of starting
  // another load. Moving the unique_ptr leaves the object in place, and `root` stays valid.
  templates_[std::string(id)] = std::move(read.root);
  read.resolve();
  return root;
}

GameObject* TemplateStore::AddFromText(std::string_view id, std::string_view json) {
  TemplateRead read = ReadTemplate(runtime_, "<" + std::string(id) + ">", json);
  if (!read.root) return nullptr;
  GameObject* root = read.root.get();
  root->sourceTemplate_ = std::string(id);
  // Replacing an existing id destroys its old tree, so pointers from an earlier Get of that id
  // must not be used afterwards.
  templates_[std::string(id)] = std::move(read.root);
  read.resolve();
  return root;
}

bool TemplateStore::Has(std::string_view id) const { return templates_.find(id) != templates_.end(); }

std::string TemplateStore::IdOf(const GameObject& object) const {
  for (const auto& [id, root] : templates_)
    if (root.get() == &object) return id;
  return "";
}

namespace {
// Recurses depth first; `map` and `copies` are shared by the whole recursion and cover the full
// tree once the outermost call returns.
std::unique_ptr<GameObject> CopyObjects(const GameObject& original,
                                        std::unordered_map<const EngineObject*, EngineObject*>& map,
                                        std::vector<Component*>& copies) {
  auto copy = std::make_unique<GameObject>(original.Name());
  map[&original] = copy.get();
  copy->SetTag(original.Tag());
  copy->SetLayer(original.Layer());
  copy->SetActive(original.ActiveSelf());
  const Transform& from = original.GetTransform();
  Transform& to = copy->GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  for (const auto& component : original.Components()) {
    Component& made = copy->AttachComponent(component->Clone());
    map[component.get()] = &made;
    copies.push_back(&made);
  }
  for (const auto& child : original.Children()) {
    copy->AdoptChild(CopyObjects(*child, map, copies));
  }
  return copy;
}

// Points references into the original tree at the matching objects of the copy.
class Repointer final : public RefVisitor {
 public:
  explicit Repointer(const std::unordered_map<const EngineObject*, EngineObject*>& map) : map_(map) {}
  using RefVisitor::Field;
  void RefField(const char*, ObjectRef& ref, const RefKind&) override {
    // A target missing from the map lies outside the copied tree and is left as it is, so original
    // and copy then refer to the same object.
    if (EngineObject* target = ref.GetObject())
      if (auto it = map_.find(target); it != map_.end()) ref.Reset(it->second);
  }

 private:
  const std::unordered_map<const EngineObject*, EngineObject*>& map_;
};
}  // namespace

std::unique_ptr<GameObject> CloneTree(const GameObject& original) {
  std::unordered_map<const EngineObject*, EngineObject*> map;
  std::vector<Component*> copies;
  auto copy = CopyObjects(original, map, copies);
  Repointer repointer(map);
  // Needs the complete map: a component may refer to an object that is copied later than itself.
  for (Component* component : copies) component->VisitFields(repointer);
  copy->sourceTemplate_ = original.sourceTemplate_;
  return copy;
}

}  // namespace morkel
