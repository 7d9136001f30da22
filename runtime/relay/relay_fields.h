// relay_fields.h: a relay record's wire form declared as its fields in wire order, each with its
// range, from which writing and checked reading follow. Values take the forms of runtime/net/wire.h
// by their C++ type, through the codecs the networked classes' tables use (runtime/net/net_class.h):
// bool, integers of up to 32 bits and enumerations, std::string; a field may also be a nested record
// or a list of records.
//
//   Field("size", &CreateMatch::size).Range(0, kMaxMatchSize)     an integer within bounds
//   Field("name", &CreateMatch::name).MaxLength(kMaxNameBytes)    a string of at most so many bytes
//   Record("match", &MatchCreated::match)                         a nested record, by its own fields
//   List("matches", &MatchList::matches, kMaxPageSize)            a packed count, then that many records
//
// Strings are at most kMaxTextBytes unless their field says otherwise. Reading a value out of its
// field's range, or one the wire form refuses, fails the reader and names the field.
#pragma once

#include "runtime/net/net_class.h"
#include "runtime/net/wire.h"

#include <cassert>
#include <functional>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace morkel::relay {

inline constexpr size_t kMaxTextBytes = 1024;

template <class S>
class Layout;

namespace detail {
// The fields declared for record type `type` in the protocol's table; asserts that there are some.
const void* LayoutFor(const std::type_info& type);
}  // namespace detail

// The declared fields of record type T.
template <class T>
const Layout<T>& FieldsOf() {
  static const Layout<T>& layout = *static_cast<const Layout<T>*>(detail::LayoutFor(typeid(T)));
  return layout;
}

// One field of record type S: its name and limits, and how it is written and read.
template <class S>
struct FieldSpec {
  // Reads the field into `record`; false when it is unreadable or out of range. `inner` names the
  // part of a nested record or list that was ("port: integer out of range"); empty for a value.
  using Reader = std::function<bool(S& record, NetReader& reader, const FieldSpec& self, std::string& inner)>;

  ArgLimits limits{};
  std::function<void(const S& record, NetWriter& writer)> write;
  Reader read;

  FieldSpec Range(double low, double high) && {
    limits.min = low;
    limits.max = high;
    return std::move(*this);
  }
  FieldSpec MaxLength(size_t bytes) && {
    limits.maxLength = bytes;
    return std::move(*this);
  }
};

// The fields of record type S in wire order.
template <class S>
class Layout {
 public:
  Layout(std::initializer_list<FieldSpec<S>> fields) : fields_(fields) {}
  explicit Layout(std::vector<FieldSpec<S>> fields) : fields_(std::move(fields)) {}

  void Write(const S& record, NetWriter& writer) const {
    for (const FieldSpec<S>& field : fields_) field.write(record, writer);
  }
  // Reads every field in order. False when one is unreadable or out of range: the reader has failed
  // then and `why`, when given, names the field ("match.port: integer out of range").
  bool Read(NetReader& reader, S& record, std::string* why = nullptr) const {
    for (const FieldSpec<S>& field : fields_) {
      std::string inner;
      if (reader.Ok() && field.read(record, reader, field, inner)) continue;
      if (why)
        *why = field.limits.name +
               (inner.empty() ? std::string(": ") + (reader.Error() ? reader.Error() : "unreadable") : "." + inner);
      reader.Fail("unreadable");
      return false;
    }
    return reader.Ok();
  }

 private:
  std::vector<FieldSpec<S>> fields_;
};

// A packed count of at most `maxCount`, then that many records of type E.
template <class E>
void WriteList(NetWriter& writer, const std::vector<E>& entries, size_t maxCount) {
  assert(entries.size() <= maxCount && "a list longer than its field allows");
  (void)maxCount;
  writer.WritePacked(static_cast<uint32_t>(entries.size()));
  for (const E& entry : entries) FieldsOf<E>().Write(entry, writer);
}

template <class E>
bool ReadList(NetReader& reader, std::vector<E>& entries, size_t maxCount, std::string* why = nullptr) {
  entries.clear();
  uint32_t count = 0;
  if (!reader.ReadPacked(count)) return false;
  if (count > maxCount) {
    reader.Fail("list too long");
    return false;
  }
  entries.assign(count, E{});
  for (E& entry : entries)
    if (!FieldsOf<E>().Read(reader, entry, why)) return false;
  return true;
}

// A value of a form of wire.h.
template <class S, class T>
FieldSpec<S> Field(const char* name, T S::*member) {
  FieldSpec<S> spec;
  spec.limits.name = name;
  spec.limits.maxLength = kMaxTextBytes;
  spec.write = [member](const S& record, NetWriter& writer) { NetCodec<T>::Write(writer, record.*member); };
  spec.read = [member](S& record, NetReader& reader, const FieldSpec<S>& self, std::string&) {
    static const DecodeContext kContext{};
    if (!NetCodec<T>::Read(reader, record.*member, self.limits, kContext)) return false;
    if (NetCodec<T>::Check(record.*member, self.limits, kContext)) return true;
    reader.Fail("value out of range");
    return false;
  };
  return spec;
}

// A nested record, written by its own declared fields.
template <class S, class T>
FieldSpec<S> Record(const char* name, T S::*member) {
  FieldSpec<S> spec;
  spec.limits.name = name;
  spec.write = [member](const S& record, NetWriter& writer) { FieldsOf<T>().Write(record.*member, writer); };
  spec.read = [member](S& record, NetReader& reader, const FieldSpec<S>&, std::string& inner) {
    return FieldsOf<T>().Read(reader, record.*member, &inner);
  };
  return spec;
}

template <class S, class E>
FieldSpec<S> List(const char* name, std::vector<E> S::*member, size_t maxCount) {
  FieldSpec<S> spec;
  spec.limits.name = name;
  spec.write = [member, maxCount](const S& record, NetWriter& writer) { WriteList(writer, record.*member, maxCount); };
  spec.read = [member, maxCount](S& record, NetReader& reader, const FieldSpec<S>&, std::string& inner) {
    return ReadList(reader, record.*member, maxCount, &inner);
  };
  return spec;
}

}  // namespace morkel::relay
