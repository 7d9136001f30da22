// game_object.cpp: game objects (activation, components, messages) and transforms (pose, hierarchy).
#include "runtime/core/game_object.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/runtime.h"
#include "runtime/core/scene.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace morkel {

namespace {
// Shared by all transforms, so a later change anywhere gets a higher stamp than every earlier one.
std::atomic<uint64_t> nextStamp{1};

// The container that owns `object`: its parent's children or its scene's roots.
std::vector<std::unique_ptr<GameObject>>* OwnerList(GameObject& object, Scene* scene);
}  // namespace

// ---------------- Transform ----------------

void Transform::Touch() { stamp_ = nextStamp++; }

// The last stamp handed out, 0 before the first. A follower can remember it and later treat a
// transform whose WorldStamp is higher as changed.
uint64_t Transform::LatestStamp() { return nextStamp - 1; }

// Writing the value a transform already has changes nothing: no new stamp, so nothing that follows the
// stamps (physics, the network's transforms) looks at it again.
void Transform::SetLocalPosition(Vec3 position) {
  if (position == localPosition_) return;
  localPosition_ = position;
  Touch();
}

void Transform::SetLocalRotation(Quat rotation) {
  // Normalised before the comparison, so the test is against the value that would really be
  // stored.
  Quat normalized = Normalized(rotation);
  if (normalized == localRotation_) return;
  localRotation_ = normalized;
  Touch();
}

void Transform::SetLocalScale(Vec3 scale) {
  if (scale == localScale_) return;
  localScale_ = scale;
  Touch();
}

// The hierarchy is kept only in the game objects' parent_; a transform has no link of its own to
// keep in step.
Transform* Transform::Parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }

// World values are not cached: each call walks the parents up to the root, so the cost grows with
// depth.
Vec3 Transform::Position() const {
  const Transform* parent = Parent();
  return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const {
  const Transform* parent = Parent();
  // Normalised at each level so that rounding errors do not build up along a deep chain.
  return parent ? Normalized(parent->Rotation() * localRotation_) : localRotation_;
}

// Combines the scales along the chain and leaves rotations out, so it cannot express the skew that
// a rotated child gets under an unevenly scaled parent.
Vec3 Transform::LossyScale() const {
  const Transform* parent = Parent();
  return parent ? Scale(parent->LossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 position) {
  const Transform* parent = Parent();
  SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quat rotation) {
  const Transform* parent = Parent();
  // World rotation is parent * local, so local is the parent's inverse times the wanted world
  // rotation.
  SetLocalRotation(parent ? Inverse(parent->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

void Transform::SetForward(Vec3 direction) { SetRotation(LookRotation(direction, Vector3::up)); }

void Transform::SetUp(Vec3 direction) { SetRotation(FromToRotation(Vector3::up, direction)); }

void Transform::SetRight(Vec3 direction) { SetRotation(FromToRotation(Vector3::right, direction)); }

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  Vec3 direction = worldPoint - Position();
  // A target at the transform's own position gives no direction, so the rotation is left as it is.
  if (SqrMagnitude(direction) > 0) SetRotation(LookRotation(direction, worldUp));
}

void Transform::Translate(Vec3 offset, Space relativeTo) {
  // TransformDirection only rotates, so a step along the own axes keeps its length whatever the
  // scale.
  SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
  Quat delta = Euler(eulerDegrees);
  // The side of the multiplication picks the axes: delta on the right turns about the object's own
  // axes, delta on the left about the world's.
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * delta);
  else SetRotation(delta * Rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
  Quat delta = AngleAxis(degrees, axis);
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * delta);
  else SetRotation(delta * Rotation());
}

Mat4 Transform::LocalToWorldMatrix() const {
  Mat4 local = TRS(localPosition_, localRotation_, localScale_);
  const Transform* parent = Parent();
  // The local matrix stands on the right, so it applies to a point first and the parents' follow,
  // out to the root.
  return parent ? parent->LocalToWorldMatrix() * local : local;
}

Mat4 Transform::WorldToLocalMatrix() const { return Inverse(LocalToWorldMatrix()); }

Vec3 Transform::TransformPoint(Vec3 localPoint) const { return MultiplyPoint3x4(LocalToWorldMatrix(), localPoint); }

Vec3 Transform::InverseTransformPoint(Vec3 worldPoint) const {
  return MultiplyPoint3x4(WorldToLocalMatrix(), worldPoint);
}

// Uses rotation alone, so length is kept; TransformVector goes through the full matrix and
// includes scale.
Vec3 Transform::TransformDirection(Vec3 localDirection) const { return Rotation() * localDirection; }

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  return Inverse(Rotation()) * worldDirection;
}

Vec3 Transform::TransformVector(Vec3 localVector) const { return MultiplyVector(LocalToWorldMatrix(), localVector); }

Vec3 Transform::InverseTransformVector(Vec3 worldVector) const {
  return MultiplyVector(WorldToLocalMatrix(), worldVector);
}

Transform& Transform::Root() { return owner_->Root().transform_; }

size_t Transform::ChildCount() const { return owner_->children_.size(); }

Transform* Transform::GetChild(size_t index) const {
  return index < owner_->children_.size() ? &owner_->children_[index]->transform_ : nullptr;
}

Transform* Transform::Find(std::string_view nameOrPath) const {
  GameObject* found = owner_->Child(nameOrPath);
  return found ? &found->transform_ : nullptr;
}

// A transform counts as a child of itself. SetParent relies on this to refuse the object itself as
// well as its descendants.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const GameObject* object = owner_; object; object = object->parent_)
    if (&object->transform_ == &ancestor) return true;
  return false;
}

// Moving a parent stamps only the parent, so the newest stamp on the way to the root decides. With
// 5 here, 9 on the parent and 7 above it, the result is 9.
uint64_t Transform::WorldStamp() const {
  uint64_t stamp = stamp_;
  for (const GameObject* object = owner_->parent_; object; object = object->parent_)
    stamp = std::max(stamp, object->transform_.stamp_);
  return stamp;
}

// Also 0 when no list owns the object, so 0 does not prove that it has siblings or a place.
size_t Transform::SiblingIndex() const {
  auto* list = OwnerList(*owner_, owner_->GetScene());
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == owner_) return i;
  return 0;
}

void Transform::SetSiblingIndex(size_t index) {
  auto* list = OwnerList(*owner_, owner_->GetScene());
  if (!list || list->empty()) return;
  size_t current = SiblingIndex();
  // The index is the final position, counted with the object already taken out. Moving A to 2 in A
  // B C D leaves B C D, then gives B C A D. The largest index, size - 1, then inserts at the end.
  index = std::min(index, list->size() - 1);
  // Ownership is taken out before the erase; erasing a slot that still held the object would
  // destroy it.
  auto self = std::move((*list)[current]);
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(current));
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Transform::SetAsLastSibling() {
  auto* list = OwnerList(*owner_, owner_->GetScene());
  if (list && !list->empty()) SetSiblingIndex(list->size() - 1);
}

// Moves ownership from the old list to the new one, then restores the world pose if asked, and
// last reports a change of activity. The order matters, as both the pose and the activity depend
// on parent_.
void Transform::SetParent(Transform* parentTransform, bool worldPositionStays) {
  GameObject* newParent = parentTransform ? &parentTransform->GetGameObject() : nullptr;
  GameObject& self = *owner_;
  if (newParent == self.parent_) return;
  if (newParent && newParent->GetTransform().IsChildOf(*this)) return;  // never under its own descendant
  assert(!newParent || newParent->live_ == self.live_);

  // Read before parent_ changes, since these all go through the old parents. The scene too is
  // found through the old root.
  Vec3 position = Position();
  Quat rotation = Rotation();
  Vec3 scale = LossyScale();
  bool wasActive = self.ActiveInHierarchy();
  Scene* scene = self.GetScene();

  std::unique_ptr<GameObject> owned;
  if (auto* list = OwnerList(self, scene)) {
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& o) { return o.get() == &self; });
    if (it != list->end()) {
      owned = std::move(*it);
      list->erase(it);
    }
  }
  if (!owned) return;  // an object nobody owns yet (being built) cannot be moved
  self.parent_ = newParent;
  // Only a root carries its scene, so the pointer is cleared here and set again only when the
  // object becomes a root.
  self.scene_ = nullptr;
  if (newParent) {
    newParent->children_.push_back(std::move(owned));
  } else if (scene) {
    self.scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }

  if (worldPositionStays) {
    SetPosition(position);
    SetRotation(rotation);
    if (newParent) {
      Vec3 parentScale = newParent->GetTransform().LossyScale();
      // Turns the world scale back into a local one, axis by axis: a world scale of 6 under a
      // parent scale of 2 becomes 3. An axis where the parent's scale is 0 takes the world value
      // undivided.
      auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
      SetLocalScale({divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)});
    } else {
      SetLocalScale(scale);
    }
  } else {
    // The local values are unchanged but the world pose may not be, so the stamp is renewed by
    // hand.
    Touch();
  }

  // Only a real change is reported: moving between two active parents, or two inactive ones, calls
  // neither.
  if (self.live_) {
    bool isActive = self.ActiveInHierarchy();
    if (wasActive && !isActive) self.runtime_->GetLifecycle().Deactivated(self);
    else if (!wasActive && isActive) self.runtime_->GetLifecycle().Activated(self);
  }
}

// ---------------- GameObject ----------------

namespace {
// Looks at the parent first and then the scene; a root without a scene has no list, which callers
// must check for. The const_cast is needed because the accessors return read-only lists.
std::vector<std::unique_ptr<GameObject>>* OwnerList(GameObject& object, Scene* scene) {
  if (GameObject* parent = object.Parent())
    return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&parent->Children());
  if (scene) return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&scene->Roots());
  return nullptr;
}
}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Children first, then components, so that nothing outlives what it belongs to.
  children_.clear();
  components_.clear();
}

void GameObject::SetLayer(int layer) {
  assert(layer >= 0 && layer < 32);
  // The assert stops debug builds; with asserts off, the value is forced into range, so 40 is
  // stored as 31.
  layer_ = std::clamp(layer, 0, 31);
}

bool GameObject::ActiveInHierarchy() const {
  // Templates never count as active, whatever their own flag says. For other objects a single
  // inactive ancestor is enough.
  if (template_) return false;
  for (const GameObject* object = this; object; object = object->parent_)
    if (!object->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Measured before and after the flag changes. Under an inactive parent both are false, so the
  // flag is stored and no lifecycle call follows.
  bool wasActive = ActiveInHierarchy();
  activeSelf_ = active;
  if (!live_) return;
  bool isActive = ActiveInHierarchy();
  if (wasActive && !isActive) runtime_->GetLifecycle().Deactivated(*this);
  else if (!wasActive && isActive) runtime_->GetLifecycle().Activated(*this);
}

bool GameObject::IsTemplate() const { return template_; }

Scene* GameObject::GetScene() const {
  const GameObject* object = this;
  while (object->parent_) object = object->parent_;
  return object->scene_;
}

GameObject& GameObject::Root() {
  GameObject* object = this;
  while (object->parent_) object = object->parent_;
  return *object;
}

// Walks the path one name at a time and takes the first child with that name at each level. A
// missing step gives nullptr. An empty path also gives nullptr, not this object, while a trailing
// slash is ignored: "Arm/" finds Arm.
GameObject* GameObject::Child(std::string_view nameOrPath) const {
  const GameObject* current = this;
  while (!nameOrPath.empty() && current) {
    size_t slash = nameOrPath.find('/');
    std::string_view name = nameOrPath.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& child : current->children_)
      if (child->name_ == name) {
        next = child.get();
        break;
      }
    current = next;
    nameOrPath = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
  }
  return const_cast<GameObject*>(current == this ? nullptr : current);
}

GameObject& GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
  // Takes only a finished, detached tree that is not live yet; objects that already have a place
  // move through SetParent.
  assert(child && !child->parent_ && !child->live_ && !child->scene_);
  GameObject& result = *child;
  result.parent_ = this;
  children_.push_back(std::move(child));
  // Under a live parent the new child goes live at once, after it has been linked, so its parent
  // is already visible to whatever runs.
  if (live_) runtime_->GoLive(result);
  return result;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component) {
  assert(component);
  Component& result = *component;
  // The owner is set before Added is called, so the component can reach its object from there.
  result.gameObject_ = this;
  components_.push_back(std::move(component));
  if (live_) runtime_->GetLifecycle().Added(result);
  return result;
}

bool GameObject::DeliverHere(std::string_view name, const std::any* argument) {
  bool received = false;
  // Receivers may add or destroy components; walk a snapshot of this frame's components.
  std::vector<Ref<Component>> receivers;
  for (const auto& component : components_) receivers.emplace_back(component.get());
  for (const auto& ref : receivers) {
    Component* component = ref.Get();
    // An earlier handler may have destroyed this component, which empties the Ref, or its owner
    // may have changed. Components added meanwhile are not in the snapshot and miss this message.
    if (!component || component->gameObject_ != this) continue;
    const MessageTable::Handler* handler = component->Messages().Find(name);
    if (!handler) continue;
    received = true;
    // Without a runtime there is no lifecycle to run the call through, so the handler is called
    // directly.
    if (runtime_) {
      runtime_->GetLifecycle().Call(*component, "SendMessage", [&] { (*handler)(*component, argument); });
    } else {
      (*handler)(*component, argument);
    }
  }
  return received;
}

// An inactive object ends the walk for its whole subtree. Children are held as Refs because
// handlers may destroy them; those are skipped.
bool GameObject::DeliverDown(std::string_view name, const std::any* argument) {
  if (!ActiveInHierarchy()) return false;
  bool received = DeliverHere(name, argument);
  std::vector<Ref<GameObject>> children;
  for (const auto& child : children_) children.emplace_back(child.get());
  // The recursive call stands left of the ||, so an earlier receiver does not keep the message
  // from later children.
  for (const auto& child : children)
    if (child) received = child->DeliverDown(name, argument) || received;
  return received;
}

void GameObject::Deliver(std::string_view name, const std::any* argument, SendMessageOptions options,
                         Direction direction) {
  bool received = false;
  switch (direction) {
    case Direction::Self:
      if (ActiveInHierarchy()) received = DeliverHere(name, argument);
      break;
    case Direction::Upwards:
      // Inactive objects are passed over but the climb goes on, so an active parent still hears a
      // message sent from an inactive child.
      for (GameObject* object = this; object; object = object->parent_)
        if (object->ActiveInHierarchy()) received = object->DeliverHere(name, argument) || received;
      break;
    case Direction::Downwards:
      received = DeliverDown(name, argument);
      break;
  }
  // A handler counts as a receiver whatever it does with the message; an inactive target gets
  // nothing and so is logged here as well.
  if (!received && options == SendMessageOptions::RequireReceiver)
    LogError("SendMessage " + std::string(name) + " has no receiver!");
}

}  // namespace morkel
