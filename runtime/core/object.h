// object.h: the base of every engine object (game objects and components) and `Ref<T>`, the weak
// handle through which everything refers to them. A destroyed object counts as missing in every test:
// a `Ref` tests false once its object has really been destroyed (at the end of the frame that asked).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace morkel {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Liveness {
  bool alive = true;
};

class EngineObject {
 public:
  EngineObject();
  // A copy is a new object: it never shares identity or liveness with its original.
  EngineObject(const EngineObject&);
  EngineObject& operator=(const EngineObject&) { return *this; }
  virtual ~EngineObject();

  bool IsAlive() const { return liveness_->alive; }
  uint64_t InstanceId() const { return instanceId_; }
  const std::shared_ptr<Liveness>& GetLiveness() const { return liveness_; }

 private:
  std::shared_ptr<Liveness> liveness_;
  uint64_t instanceId_;
};

// An untyped weak handle; Ref<T> adds the type.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(EngineObject* object) { Reset(object); }

  EngineObject* GetObject() const { return liveness_ && liveness_->alive ? object_ : nullptr; }
  void Reset(EngineObject* object = nullptr) {
    object_ = object;
    liveness_ = object ? object->GetLiveness() : nullptr;
  }
  explicit operator bool() const { return GetObject() != nullptr; }

 protected:
  EngineObject* object_ = nullptr;
  std::shared_ptr<Liveness> liveness_;
};

template <class T>
class Ref : public ObjectRef {
 public:
  using Type = T;
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ObjectRef(ToBase(object)) {}
  Ref(T& object) : ObjectRef(ToBase(&object)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ObjectRef(ToBase(static_cast<T*>(other.Get()))) {}

  // The object, or nullptr once it has been destroyed.
  T* Get() const {
    if constexpr (std::is_base_of_v<EngineObject, T>) return static_cast<T*>(GetObject());
    else return dynamic_cast<T*>(GetObject());
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return GetObject() != nullptr; }
  bool operator==(const Ref& other) const { return GetObject() == other.GetObject(); }
  bool operator==(const T* other) const { return Get() == other; }

 private:
  static EngineObject* ToBase(T* object) {
    if constexpr (std::is_convertible_v<T*, EngineObject*>) return object;
    else return dynamic_cast<EngineObject*>(object);
  }
};

// True when `ref` names a live object (also for plain pointers to engine objects).
template <class T>
bool IsLive(const Ref<T>& ref) { return static_cast<bool>(ref); }

}  // namespace morkel
