// game_object.h: game objects and their transforms. A scene owns its root objects; an object owns its
// components and its children. Everything else refers to objects through Ref<T>.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/math/math.h"

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morkel {

class GameObject;
class Runtime;
class Scene;

enum class Space { Self, World };

// The pose of one object: local position, rotation and scale relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& GetGameObject() const { return *owner_; }

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 position);
  void SetLocalRotation(Quat rotation);
  void SetLocalScale(Vec3 scale);
  Vec3 LocalEulerAngles() const { return morkel::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;  // the product of the scales up the hierarchy
  void SetPosition(Vec3 position);
  void SetRotation(Quat rotation);
  void SetPositionAndRotation(Vec3 position, Quat rotation);
  Vec3 EulerAngles() const { return morkel::EulerAngles(Rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }

  Vec3 Forward() const { return Rotation() * Vector3::forward; }
  Vec3 Right() const { return Rotation() * Vector3::right; }
  Vec3 Up() const { return Rotation() * Vector3::up; }
  // Turns the object so that its forward axis points along `direction` (world up kept where it can be).
  void SetForward(Vec3 direction);
  void SetUp(Vec3 direction);
  void SetRight(Vec3 direction);
  void LookAt(Vec3 worldPoint, Vec3 worldUp = Vector3::up);

  void Translate(Vec3 offset, Space relativeTo = Space::Self);
  // Rotates by Euler angles (degrees) about the object's own axes or the world's.
  void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);

  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 localPoint) const;
  Vec3 InverseTransformPoint(Vec3 worldPoint) const;
  Vec3 TransformDirection(Vec3 localDirection) const;  // rotation only
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;
  Vec3 TransformVector(Vec3 localVector) const;  // rotation and scale
  Vec3 InverseTransformVector(Vec3 worldVector) const;

  // Parent and children. SetParent keeps the world pose unless worldPositionStays is false.
  Transform* Parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& Root();
  size_t ChildCount() const;
  Transform* GetChild(size_t index) const;
  // The direct child with that name, or a path of names separated by '/'; nullptr when none.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Stamps that grow whenever this pose (local) or any pose up the hierarchy (world) changes; physics
  // uses them to see which colliders moved.
  uint64_t LocalStamp() const { return stamp_; }
  uint64_t WorldStamp() const;
  // The newest stamp given to any transform of the process: unchanged means no pose anywhere changed.
  static uint64_t LatestStamp();

 private:
  void Touch();

  GameObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t stamp_ = 0;
};

class GameObject : public EngineObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Activates or deactivates the object; the enable and disable steps of its components and of its
  // children's components follow, and deactivation stops their routines.
  void SetActive(bool active);

  // Templates are inactive trees with no lifecycle; their fields are live and shared.
  bool IsTemplate() const;
  // Live objects belong to a scene of a runtime and run their lifecycle.
  bool IsLive() const { return live_; }
  Runtime* GetRuntime() const { return runtime_; }
  // The id of the template this object was made from ("" for objects made in code).
  const std::string& TemplateId() const { return sourceTemplate_; }
  Scene* GetScene() const;

  GameObject* Parent() const { return parent_; }
  GameObject& Root();
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
  GameObject* Child(std::string_view nameOrPath) const;
  // Takes `child` (a tree made in code or copied, not yet in any scene) as the last child, keeping its
  // local pose. When this object is live the child's tree goes live with it.
  GameObject& AdoptChild(std::unique_ptr<GameObject> child);

  // ---- components ----
  template <class T>
  T& AddComponent() {
    auto component = std::make_unique<T>();
    T& result = *component;
    AttachComponent(std::move(component));
    return result;
  }
  // Adds a component made elsewhere (by name, by copy); runs its creation steps when the object is live.
  Component& AttachComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T> T* GetComponent() const {
    for (const auto& component : components_)
      if (auto* found = dynamic_cast<T*>(component.get()); found && !component->destroyRequested_) return found;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : components_)
      if (auto* found = dynamic_cast<T*>(component.get()); found && !component->destroyRequested_)
        result.push_back(found);
    return result;
  }
  // This object first, then its descendants depth first; inactive objects only when asked.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchyOrTemplate()) return nullptr;
    if (T* found = GetComponent<T>()) return found;
    for (const auto& child : children_)
      if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> result;
    CollectInChildren<T>(result, includeInactive);
    return result;
  }
  // This object first, then its ancestors.
  template <class T> T* GetComponentInParent() const {
    for (const GameObject* object = this; object; object = object->parent_)
      if (T* found = object->GetComponent<T>()) return found;
    return nullptr;
  }

  // ---- messages by method name ----
  // Calls `name` on every component of this object that receives it (while the object is active).
  void SendMessage(std::string_view name, SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    Deliver(name, nullptr, options, Direction::Self);
  }
  template <class A>
  void SendMessage(std::string_view name, A&& argument,
                   SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    std::any wrapped = MessageArgument(std::forward<A>(argument));
    Deliver(name, &wrapped, options, Direction::Self);
  }
  // This object, then each of its ancestors.
  void SendMessageUpwards(std::string_view name, SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    Deliver(name, nullptr, options, Direction::Upwards);
  }
  template <class A>
  void SendMessageUpwards(std::string_view name, A&& argument,
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    std::any wrapped = MessageArgument(std::forward<A>(argument));
    Deliver(name, &wrapped, options, Direction::Upwards);
  }
  // This object, then every descendant, depth first.
  void BroadcastMessage(std::string_view name, SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    Deliver(name, nullptr, options, Direction::Downwards);
  }
  template <class A>
  void BroadcastMessage(std::string_view name, A&& argument,
                        SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
    std::any wrapped = MessageArgument(std::forward<A>(argument));
    Deliver(name, &wrapped, options, Direction::Downwards);
  }

 private:
  friend class Runtime;
  friend class Lifecycle;
  friend class Transform;
  friend class Scene;
  friend class TemplateStore;
  friend class ContentReader;
  friend std::unique_ptr<GameObject> CloneTree(const GameObject& original);
  enum class Direction { Self, Upwards, Downwards };

  void Deliver(std::string_view name, const std::any* argument, SendMessageOptions options, Direction direction);
  bool DeliverHere(std::string_view name, const std::any* argument);
  bool DeliverDown(std::string_view name, const std::any* argument);
  bool ActiveInHierarchyOrTemplate() const { return ActiveInHierarchy() || IsTemplate(); }
  template <class T> void CollectInChildren(std::vector<T*>& result, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchyOrTemplate()) return;
    for (T* found : GetComponents<T>()) result.push_back(found);
    for (const auto& child : children_) child->CollectInChildren<T>(result, includeInactive);
  }

  std::string name_;
  std::string sourceTemplate_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool live_ = false;
  bool template_ = false;
  bool destroyRequested_ = false;
  Runtime* runtime_ = nullptr;
  Scene* scene_ = nullptr;  // set on root objects; children ask their root
  GameObject* parent_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// ---- Component's templated helpers, now that GameObject is complete ----
template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class A>
void Component::SendMessage(std::string_view name, A&& argument, SendMessageOptions options) {
  gameObject_->SendMessage(name, std::forward<A>(argument), options);
}

template <class T>
const RefKind& RefKindOf() {
  static const RefKind kind{
      [](EngineObject* object) { return dynamic_cast<T*>(object) != nullptr; },
      [](GameObject* object) -> EngineObject* {
        if constexpr (std::is_same_v<T, GameObject>) return object;
        else return object ? object->GetComponent<T>() : nullptr;
      },
      [] {
        if constexpr (std::is_same_v<T, GameObject>) return "GameObject";
        else return T::kTypeName;
      }()};
  return kind;
}

}  // namespace morkel
