// fields.h: each component lists its fields once, through a visitor. The same list serves loading
// content, re-pointing object references when a tree is copied, and inspection.
//
//   void VisitFields(FieldVisitor& v) override {
//     Base::VisitFields(v);
//     v.Field("Damage", Damage);
//     v.Field("HitFX", HitFX);        // a Ref<GameObject> to a template or an object
//     v.Field("Presets", Presets);    // a std::vector of structs that have their own VisitFields
//   }
#pragma once

#include "runtime/core/object.h"
#include "runtime/math/math.h"

#include <concepts>
#include <limits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace morkel {

class FieldVisitor;
class GameObject;

// Describes the target type of a Ref field: how to check a candidate and how to find it on an object.
struct RefKind {
  bool (*accepts)(EngineObject* object);
  EngineObject* (*findOn)(GameObject* object);  // the object itself, or its first component of the type
  const char* name;
};

template <class T>
const RefKind& RefKindOf();

class ListAccess {
 public:
  virtual ~ListAccess() = default;
  virtual size_t Size() const = 0;
  virtual void Resize(size_t size) = 0;
  virtual void VisitElement(FieldVisitor& visitor, size_t index) = 0;
};

class StructAccess {
 public:
  virtual ~StructAccess() = default;
  virtual void VisitFields(FieldVisitor& visitor) = 0;
};

template <class T>
concept VisitableStruct = requires(T& value, FieldVisitor& visitor) { value.VisitFields(visitor); };

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Field(const char* name, bool& value) = 0;
  virtual void Field(const char* name, int64_t& value) = 0;
  virtual void Field(const char* name, float& value) = 0;
  virtual void Field(const char* name, double& value) = 0;
  virtual void Field(const char* name, std::string& value) = 0;
  virtual void Field(const char* name, Vec2& value) = 0;
  virtual void Field(const char* name, Vec3& value) = 0;
  virtual void Field(const char* name, Vec4& value) = 0;
  virtual void Field(const char* name, Quat& value) = 0;
  virtual void Field(const char* name, Color& value) = 0;
  virtual void RefField(const char* name, ObjectRef& ref, const RefKind& kind) = 0;
  virtual void List(const char* name, ListAccess& list) = 0;
  virtual void Struct(const char* name, StructAccess& value) = 0;

  // Integers of every width and enumerations travel as a 64-bit integer, saturated on the way back.
  template <class T>
    requires((std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, int64_t>) || std::is_enum_v<T>)
  void Field(const char* name, T& value) {
    using Underlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    int64_t wide = static_cast<int64_t>(static_cast<Underlying>(value));
    Field(name, wide);
    if (wide < static_cast<int64_t>(std::numeric_limits<Underlying>::min()))
      wide = static_cast<int64_t>(std::numeric_limits<Underlying>::min());
    if (wide > 0 && static_cast<uint64_t>(wide) > static_cast<uint64_t>(std::numeric_limits<Underlying>::max()))
      wide = static_cast<int64_t>(std::numeric_limits<Underlying>::max());
    value = static_cast<T>(static_cast<Underlying>(wide));
  }

  template <class T>
  void Field(const char* name, Ref<T>& ref) {
    RefField(name, ref, RefKindOf<T>());
  }

  template <VisitableStruct T>
  void Field(const char* name, T& value) {
    struct Access final : StructAccess {
      T& value;
      explicit Access(T& v) : value(v) {}
      void VisitFields(FieldVisitor& visitor) override { value.VisitFields(visitor); }
    } access(value);
    Struct(name, access);
  }

  template <class T>
  void Field(const char* name, std::vector<T>& list) {
    static_assert(!std::is_same_v<T, bool>, "use std::vector<uint8_t> for a list of flags");
    struct Access final : ListAccess {
      std::vector<T>& list;
      explicit Access(std::vector<T>& l) : list(l) {}
      size_t Size() const override { return list.size(); }
      void Resize(size_t size) override { list.resize(size); }
      void VisitElement(FieldVisitor& visitor, size_t index) override { visitor.Field("", list[index]); }
    } access(list);
    List(name, access);
  }
};

// A visitor that only cares about object references; every other field is ignored.
class RefVisitor : public FieldVisitor {
 public:
  void Field(const char*, bool&) override {}
  void Field(const char*, int64_t&) override {}
  void Field(const char*, float&) override {}
  void Field(const char*, double&) override {}
  void Field(const char*, std::string&) override {}
  void Field(const char*, Vec2&) override {}
  void Field(const char*, Vec3&) override {}
  void Field(const char*, Vec4&) override {}
  void Field(const char*, Quat&) override {}
  void Field(const char*, Color&) override {}
  void List(const char*, ListAccess& list) override {
    for (size_t i = 0; i < list.Size(); ++i) list.VisitElement(*this, i);
  }
  void Struct(const char*, StructAccess& value) override { value.VisitFields(*this); }
  using FieldVisitor::Field;
};

}  // namespace morkel
