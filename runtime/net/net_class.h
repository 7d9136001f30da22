// net_class.h: the one table in which every networked class declares its commands, RPCs, target
// RPCs and synchronized variables. Dispatch, authority checks and bounds-checked decoding are driven
// from it; nothing about a message is written by hand per message.
//
//   class Door : public NetworkBehaviour {
//     MORKEL_COMPONENT(Door, NetworkBehaviour)
//     MORKEL_NETWORKED(Door)
//    public:
//     bool IsOpen = false;
//     float Speed = 1;
//     void SetIsOpen(bool open) { SetSyncVar(&Door::IsOpen, open); }
//     void OnDoorOpen(bool open);                    // hook: gets the new value, stores it itself
//     void CmdPush(Vec3 from, float force);          // the command's body, run on the server
//     void RpcCreak(uint8_t loudness);               // the RPC's body, run on every client
//   };
//   // door.cpp
//   MORKEL_REGISTER_COMPONENT(Door);
//   MORKEL_NET_TABLE(Door,
//       NetSync("IsOpen", &Door::IsOpen, &Door::OnDoorOpen),
//       NetSync("Speed", &Door::Speed),
//       NetCommand("CmdPush", &Door::CmdPush, "from, force").AtLeast("force", 0),
//       NetRpc("RpcCreak", &Door::RpcCreak, "loudness").Channel(2));
//   // calling them: CallCommand(&Door::CmdPush, position, 3.0f); CallRpc(&Door::RpcCreak, 200);
//
// Parameters travel in declaration order in the forms of wire.h, by their C++ type: bool, integers of
// up to 32 bits and enumerations (packed; 8-bit ones are checked to fit), float, Vec2, Vec3, Quat,
// std::string, NetworkId (an object id kept as a number) and GameObject* (an object id resolved on
// arrival; nullptr when the receiver has no such object). Limits checked on arrival, by default:
// every float (and every component of a vector or rotation) is finite and within the world bound
// (NetworkSettings::worldBound), strings are at most kDefaultArgStringBytes. The table narrows or
// lifts them per parameter by name: Range, AtLeast, MaxLength, Unbounded, AllowNonFinite.
//
// Synchronized variables get dirty bits in declaration order, continuing across class levels of one
// component (a base with 6 variables owns bits 0-5, its subclass's first variable is bit 6). At most
// 32 per component. Their wire form follows their C++ type as above; NetworkObjectRef is an object
// reference by id. A class level may add its own state block (NetState) written after its variables.
#pragma once

#include "runtime/core/object.h"
#include "runtime/net/wire.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace morkel {

class GameObject;
class Network;
class NetworkBehaviour;

inline constexpr size_t kDefaultArgStringBytes = 32 * 1024;

// An object's network id kept as a number (a command parameter such as a target's id).
struct NetworkId {
  uint32_t value = 0;
  bool operator==(const NetworkId&) const = default;
};

// The network id of `object`'s identity; 0 for none or for an object that is not spawned.
uint32_t NetIdOf(const GameObject* object);
// The object spawned under `netId` on `network`'s machine, or nullptr.
GameObject* FindNetworkObject(Network* network, uint32_t netId);
struct SyncEntry;
// Asks `network` to point `entry` of `owner` at the object `netId` once it is spawned.
void NoteUnresolvedRef(Network* network, NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId);

// An object reference in synchronized state. It travels as the object's network id; a client that
// receives an id before the object exists keeps it, and the reference resolves when the object is
// spawned there.
class NetworkObjectRef {
 public:
  NetworkObjectRef() = default;
  NetworkObjectRef(GameObject* object);
  NetworkObjectRef(std::nullptr_t) {}
  static NetworkObjectRef FromId(uint32_t netId, GameObject* object);

  GameObject* Get() const;
  // The referenced object's id (its current one when it is alive), or the id received.
  uint32_t NetId() const;
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const NetworkObjectRef& other) const;

 private:
  friend class Network;
  uint32_t netId_ = 0;
  Ref<GameObject> object_;
};

// The limits of one parameter on arrival.
struct ArgLimits {
  std::string name{};
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool finite = true;      // floats must be finite
  bool worldBound = true;  // floats lie within +-worldBound
  size_t maxLength = kDefaultArgStringBytes;
};

// What decoding needs from the receiving machine.
struct DecodeContext {
  Network* network = nullptr;
  double worldBound = 100000;
};

// The identity of a member pointer, to find its table entry from a call site.
struct MemberKey {
  const std::type_info* type = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> bytes{};

  template <class M>
  static MemberKey Of(M member) {
    static_assert(sizeof(M) <= sizeof(bytes));
    MemberKey key;
    key.type = &typeid(M);
    std::memcpy(key.bytes.data(), &member, sizeof(M));
    return key;
  }
  bool operator==(const MemberKey& other) const {
    return type && other.type && *type == *other.type && bytes == other.bytes;
  }
};

// ---------------- value codecs ----------------

bool CheckFloat(float value, const ArgLimits& limits, const DecodeContext& context);

template <class T, class Enable = void>
struct NetCodec;

template <>
struct NetCodec<bool> {
  static void Write(NetWriter& writer, bool value) { writer.WriteBool(value); }
  static bool Read(NetReader& reader, bool& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadBool(value);
  }
  static bool Check(bool, const ArgLimits&, const DecodeContext&) { return true; }
  static bool Empty() { return false; }
};

template <class T>
struct NetCodec<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
  using Int = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
  static_assert(sizeof(Int) <= 4, "64-bit integers have no wire form");
  static void Write(NetWriter& writer, T value) {
    if constexpr (std::is_signed_v<Int>) writer.WriteInt(static_cast<int32_t>(static_cast<Int>(value)));
    else writer.WritePacked(static_cast<uint32_t>(static_cast<Int>(value)));
  }
  static bool Read(NetReader& reader, T& value, const ArgLimits&, const DecodeContext&) {
    value = T{};
    uint32_t bits;
    if (!reader.ReadPacked(bits)) return false;
    if constexpr (std::is_signed_v<Int>) {
      int32_t wide = static_cast<int32_t>(bits);
      if (wide < std::numeric_limits<Int>::min() || wide > std::numeric_limits<Int>::max()) {
        reader.Fail(sizeof(Int) == 1 ? "byte out of range" : "integer out of range");
        return false;
      }
      value = static_cast<T>(static_cast<Int>(wide));
    } else {
      if (bits > std::numeric_limits<Int>::max()) {
        reader.Fail(sizeof(Int) == 1 ? "byte out of range" : "integer out of range");
        return false;
      }
      value = static_cast<T>(static_cast<Int>(bits));
    }
    return true;
  }
  static bool Check(T value, const ArgLimits& limits, const DecodeContext&) {
    double number = static_cast<double>(static_cast<Int>(value));
    return number >= limits.min && number <= limits.max;
  }
  static T Empty() { return T{}; }
};

template <>
struct NetCodec<float> {
  static void Write(NetWriter& writer, float value) { writer.WriteFloat(value); }
  static bool Read(NetReader& reader, float& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadFloat(value);
  }
  static bool Check(float value, const ArgLimits& limits, const DecodeContext& context) {
    return CheckFloat(value, limits, context);
  }
  static float Empty() { return 0; }
};

template <>
struct NetCodec<Vec2> {
  static void Write(NetWriter& writer, Vec2 value) { writer.WriteVec2(value); }
  static bool Read(NetReader& reader, Vec2& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadVec2(value);
  }
  static bool Check(Vec2 value, const ArgLimits& limits, const DecodeContext& context) {
    return CheckFloat(value.x, limits, context) && CheckFloat(value.y, limits, context);
  }
  static Vec2 Empty() { return Vec2(0, 0); }
};

template <>
struct NetCodec<Vec3> {
  static void Write(NetWriter& writer, Vec3 value) { writer.WriteVec3(value); }
  static bool Read(NetReader& reader, Vec3& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadVec3(value);
  }
  static bool Check(Vec3 value, const ArgLimits& limits, const DecodeContext& context) {
    return CheckFloat(value.x, limits, context) && CheckFloat(value.y, limits, context) &&
           CheckFloat(value.z, limits, context);
  }
  static Vec3 Empty() { return Vec3(0, 0, 0); }
};

template <>
struct NetCodec<Quat> {
  static void Write(NetWriter& writer, Quat value) { writer.WriteQuat(value); }
  static bool Read(NetReader& reader, Quat& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadQuat(value);
  }
  static bool Check(Quat value, const ArgLimits& limits, const DecodeContext& context) {
    return CheckFloat(value.x, limits, context) && CheckFloat(value.y, limits, context) &&
           CheckFloat(value.z, limits, context) && CheckFloat(value.w, limits, context);
  }
  static Quat Empty() { return Quat(1, 0, 0, 0); }
};

template <>
struct NetCodec<std::string> {
  static void Write(NetWriter& writer, const std::string& value) { writer.WriteString(value); }
  static bool Read(NetReader& reader, std::string& value, const ArgLimits& limits, const DecodeContext&) {
    return reader.ReadString(value, limits.maxLength);
  }
  static bool Check(const std::string&, const ArgLimits&, const DecodeContext&) { return true; }
  static std::string Empty() { return {}; }
};

template <>
struct NetCodec<NetworkId> {
  static void Write(NetWriter& writer, NetworkId value) { writer.WriteNetId(value.value); }
  static bool Read(NetReader& reader, NetworkId& value, const ArgLimits&, const DecodeContext&) {
    return reader.ReadNetId(value.value);
  }
  static bool Check(NetworkId, const ArgLimits&, const DecodeContext&) { return true; }
  static NetworkId Empty() { return {}; }
};

template <>
struct NetCodec<GameObject*> {
  static void Write(NetWriter& writer, const GameObject* value) { writer.WriteNetId(NetIdOf(value)); }
  static bool Read(NetReader& reader, GameObject*& value, const ArgLimits&, const DecodeContext& context) {
    uint32_t netId;
    value = nullptr;
    if (!reader.ReadNetId(netId)) return false;
    value = netId ? FindNetworkObject(context.network, netId) : nullptr;
    return true;
  }
  static bool Check(GameObject*, const ArgLimits&, const DecodeContext&) { return true; }
  static GameObject* Empty() { return nullptr; }
};

template <>
struct NetCodec<NetworkObjectRef> {
  static void Write(NetWriter& writer, const NetworkObjectRef& value) { writer.WriteNetId(value.NetId()); }
  static bool Read(NetReader& reader, NetworkObjectRef& value, const ArgLimits&, const DecodeContext& context) {
    uint32_t netId;
    value = NetworkObjectRef();
    if (!reader.ReadNetId(netId)) return false;
    value = NetworkObjectRef::FromId(netId, netId ? FindNetworkObject(context.network, netId) : nullptr);
    return true;
  }
  static bool Check(const NetworkObjectRef&, const ArgLimits&, const DecodeContext&) { return true; }
  static NetworkObjectRef Empty() { return {}; }
};

// ---------------- table entries ----------------

enum class CallKind : uint8_t { Command, Rpc, TargetRpc };
const char* CallKindName(CallKind kind);

struct CallEntry {
  // Decodes the parameters, checks them and the end of the message, then runs the body. False (with
  // `why`) when the message is refused; the body has not run then.
  using Invoker = std::function<bool(NetworkBehaviour& target, NetReader& reader, const CallEntry& entry,
                                     const DecodeContext& context, std::string& why)>;

  CallKind kind = CallKind::Command;
  std::string name{};
  uint32_t hash = 0;
  uint8_t channel = 0;
  bool skipOnHost = false;
  std::vector<ArgLimits> args;
  MemberKey key;
  Invoker invoke;

  CallEntry Channel(int channelIndex) &&;
  // A value range for a number, or for every float of a vector or rotation.
  CallEntry Range(const char* arg, double low, double high) &&;
  CallEntry AtLeast(const char* arg, double low) &&;
  CallEntry MaxLength(const char* arg, size_t bytes) &&;
  // Finite, but not held to the world bound.
  CallEntry Unbounded(const char* arg) &&;
  // Any float at all, infinities and NaN included.
  CallEntry AllowNonFinite(const char* arg) &&;
  // An RPC whose body the server has already run itself: the host's own client skips it.
  CallEntry SkipOnHost() &&;

 private:
  ArgLimits& Arg(const char* arg);
};

struct SyncEntry {
  std::string name{};
  MemberKey key;
  bool ownerOnly = false;
  bool pose = false;
  bool ownerMoves = false;
  int bit = -1;  // assigned by the class table
  // Writes the value, or the type's empty value in the same shape.
  std::function<void(const NetworkBehaviour&, NetWriter&, bool empty)> write;
  // Reads a value. With `update` the value goes to the hook when there is one (the old value still
  // stored), else it is stored; without, it is stored and no hook runs.
  std::function<bool(NetworkBehaviour&, NetReader&, bool update, const SyncEntry&, const DecodeContext&)> read;
  // Runs the hook with a pointer to a value of the variable's type; empty when there is no hook.
  std::function<void(NetworkBehaviour&, const void* value)> hook;
  // Object references only: points the variable at `object` if it still holds `netId`.
  std::function<void(NetworkBehaviour&, uint32_t netId, GameObject& object)> resolve;

  // Other connections than the owner's receive the empty value in the same wire shape in the full
  // state, and none of its updates.
  SyncEntry OwnerOnly() &&;
  // A pose (a position, a heading, a steering angle): its updates travel on the unreliable channel, in
  // an update of their own, and the last one is sent again reliably once the pose stops changing.
  SyncEntry Pose() &&;
  // The owner moves the object itself and sends its pose: the owner's connection is not sent this
  // variable's updates (it still gets it in the full state).
  SyncEntry OwnerMoves() &&;
  // Rides on a bit a base level already owns instead of taking a new one: written in the full state
  // and in every update that carries that bit, after this level's mask.
  SyncEntry OnBit(int baseBit) &&;
  int sharedBit = -1;
};

// A class level's own state block, written after its variables: in the full state with `initial`
// and a zero mask, in an update with the component's whole dirty mask.
struct LevelState {
  std::function<void(const NetworkBehaviour&, NetWriter&, bool initial, uint32_t mask)> write;
  std::function<bool(NetworkBehaviour&, NetReader&, bool initial, uint32_t mask)> read;
};

// Where and how often a component's state updates go: the most derived level that sets one wins.
struct StateOptions {
  int channel = -1;
  double interval = -1;
};

using NetDecl = std::variant<CallEntry, SyncEntry, LevelState, StateOptions>;

// The table of one class level, linked to its base's.
class NetClass {
 public:
  NetClass(const NetClass* base, const char* className, std::initializer_list<NetDecl> declarations);
  NetClass(const NetClass&) = delete;
  NetClass& operator=(const NetClass&) = delete;

  const char* ClassName() const { return className_; }
  const NetClass* BaseClass() const { return base_; }

  // Over this level and its bases.
  const CallEntry* FindCall(uint32_t hash) const;
  const CallEntry* FindCall(const MemberKey& key) const;
  const SyncEntry* FindVar(const MemberKey& key) const;
  // The levels that write state, base first.
  const std::vector<const NetClass*>& StateLevels() const { return stateLevels_; }
  const std::vector<SyncEntry>& OwnVars() const { return vars_; }
  const LevelState* OwnState() const { return state_.write ? &state_ : nullptr; }
  int BitCount() const { return bitCount_; }
  uint32_t OwnerOnlyMask() const { return ownerOnlyMask_; }
  // Pose variables that may travel unreliably; 0 when a level writes its own state block (its shape
  // follows the whole mask, so the component's updates are never split).
  uint32_t PoseMask() const { return poseMask_; }
  uint32_t OwnerMovesMask() const { return ownerMovesMask_; }
  uint32_t ReferenceMask() const { return referenceMask_; }
  bool HasState() const { return !stateLevels_.empty(); }
  // -1 / < 0 when no level chose: the network's defaults apply.
  int StateChannel() const { return stateChannel_; }
  double SendInterval() const { return sendInterval_; }
  // Names the state updates of this class in the traffic counters.
  const std::string& StateName() const { return stateName_; }
  uint32_t StateKey() const { return stateKey_; }

 private:
  const NetClass* base_;
  const char* className_;
  std::vector<CallEntry> calls_;
  std::vector<SyncEntry> vars_;
  LevelState state_;
  std::vector<const NetClass*> stateLevels_;
  std::unordered_map<uint32_t, const CallEntry*> callsByHash_;
  std::vector<const CallEntry*> allCalls_;
  std::vector<const SyncEntry*> allVars_;
  int bitCount_ = 0;
  uint32_t ownerOnlyMask_ = 0;
  uint32_t poseMask_ = 0;
  uint32_t ownerMovesMask_ = 0;
  uint32_t referenceMask_ = 0;
  int stateChannel_ = -1;
  double sendInterval_ = -1;
  std::string stateName_;
  uint32_t stateKey_ = 0;
};

// ---------------- building entries ----------------

namespace detail {

std::vector<ArgLimits> ParseArgNames(const char* names, size_t count);

template <class T>
bool DecodeArg(NetReader& reader, T& value, const ArgLimits& limits, const DecodeContext& context, std::string& why) {
  if (!NetCodec<T>::Read(reader, value, limits, context)) {
    why = limits.name + ": " + (reader.Error() ? reader.Error() : "unreadable");
    return false;
  }
  if (!NetCodec<T>::Check(value, limits, context)) {
    why = limits.name + ": value out of range";
    return false;
  }
  return true;
}

template <class Tuple, size_t... I>
bool DecodeArgs(NetReader& reader, Tuple& values, const std::vector<ArgLimits>& argLimits, const DecodeContext& context,
                std::string& why, std::index_sequence<I...>) {
  return (DecodeArg(reader, std::get<I>(values), argLimits[I], context, why) && ...);
}

template <class C, class... P>
CallEntry MakeCall(CallKind kind, const char* name, void (C::*method)(P...), const char* argNames) {
  static_assert(std::is_base_of_v<NetworkBehaviour, C>, "networked calls belong to a NetworkBehaviour");
  CallEntry entry;
  entry.kind = kind;
  entry.name = name;
  entry.hash = NameHash(name);
  entry.args = ParseArgNames(argNames, sizeof...(P));
  entry.key = MemberKey::Of(method);
  entry.invoke = [method](NetworkBehaviour& target, NetReader& reader, const CallEntry& self,
                          const DecodeContext& context, std::string& why) {
    std::tuple<std::remove_cvref_t<P>...> values;
    if (!DecodeArgs(reader, values, self.args, context, why, std::index_sequence_for<P...>{})) return false;
    if (!reader.AtEnd()) {
      why = "bytes after the last parameter";
      return false;
    }
    std::apply([&](auto&... value) { (static_cast<C&>(target).*method)(value...); }, values);
    return true;
  };
  return entry;
}

template <class C, class T>
SyncEntry MakeSync(const char* name, T C::*member) {
  static_assert(std::is_base_of_v<NetworkBehaviour, C>, "synchronized variables belong to a NetworkBehaviour");
  SyncEntry entry;
  entry.name = name;
  entry.key = MemberKey::Of(member);
  entry.write = [member](const NetworkBehaviour& owner, NetWriter& writer, bool empty) {
    if (empty) NetCodec<T>::Write(writer, NetCodec<T>::Empty());
    else NetCodec<T>::Write(writer, static_cast<const C&>(owner).*member);
  };
  entry.read = [member](NetworkBehaviour& owner, NetReader& reader, bool update, const SyncEntry& self,
                        const DecodeContext& context) {
    static const ArgLimits kState{.finite = false, .worldBound = false, .maxLength = kMaxStringBytes};
    T value = NetCodec<T>::Empty();
    if (!NetCodec<T>::Read(reader, value, kState, context)) return false;
    uint32_t unresolved = 0;
    if constexpr (std::is_same_v<T, NetworkObjectRef>) unresolved = value.Get() ? 0 : value.NetId();
    if (update && self.hook) self.hook(owner, &value);
    else static_cast<C&>(owner).*member = std::move(value);
    if (unresolved) NoteUnresolvedRef(context.network, owner, self, unresolved);
    return true;
  };
  if constexpr (std::is_same_v<T, NetworkObjectRef>) {
    entry.resolve = [member](NetworkBehaviour& owner, uint32_t netId, GameObject& object) {
      NetworkObjectRef& ref = static_cast<C&>(owner).*member;
      if (ref.NetId() == netId && !ref.Get()) ref = NetworkObjectRef::FromId(netId, &object);
    };
  }
  return entry;
}

}  // namespace detail

// A command: issued on a client from an object it owns, run on the server. `argNames` names the
// parameters, comma-separated, for limits and log lines ("origin, direction, distance").
template <class C, class... P>
CallEntry NetCommand(const char* name, void (C::*method)(P...), const char* argNames = "") {
  return detail::MakeCall(CallKind::Command, name, method, argNames);
}
// An RPC: sent by the server, run on every client.
template <class C, class... P>
CallEntry NetRpc(const char* name, void (C::*method)(P...), const char* argNames = "") {
  return detail::MakeCall(CallKind::Rpc, name, method, argNames);
}
// A target RPC: sent by the server to the connection that owns the object, run there only.
template <class C, class... P>
CallEntry NetTargetRpc(const char* name, void (C::*method)(P...), const char* argNames = "") {
  return detail::MakeCall(CallKind::TargetRpc, name, method, argNames);
}

template <class C, class T>
SyncEntry NetSync(const char* name, T C::*member) {
  return detail::MakeSync(name, member);
}
// With a change hook `hook(newValue)`: on a server it runs inside the setter; on a client it runs for
// every received update that carries the variable's bit, before anything is stored.
template <class C, class T, class H>
SyncEntry NetSync(const char* name, T C::*member, void (C::*hook)(H)) {
  SyncEntry entry = detail::MakeSync(name, member);
  entry.hook = [hook](NetworkBehaviour& owner, const void* value) {
    (static_cast<C&>(owner).*hook)(*static_cast<const T*>(value));
  };
  return entry;
}

// A class level's own state block, after its variables (for shapes the variables alone do not give).
template <class C>
LevelState NetState(void (C::*write)(NetWriter&, bool initial, uint32_t mask) const,
                    bool (C::*read)(NetReader&, bool initial, uint32_t mask)) {
  return {[write](const NetworkBehaviour& owner, NetWriter& writer, bool initial, uint32_t mask) {
            (static_cast<const C&>(owner).*write)(writer, initial, mask);
          },
          [read](NetworkBehaviour& owner, NetReader& reader, bool initial, uint32_t mask) {
            return (static_cast<C&>(owner).*read)(reader, initial, mask);
          }};
}

inline StateOptions NetStateChannel(int channel) { return {.channel = channel}; }
inline StateOptions NetSendInterval(double seconds) { return {.interval = seconds}; }

// Inside the class body, after MORKEL_COMPONENT (or MORKEL_ABSTRACT_COMPONENT): the class has a table.
#define MORKEL_NETWORKED(Type)                                                          \
 public:                                                                                \
  static const ::morkel::NetClass& StaticNetClass();                                    \
  const ::morkel::NetClass& GetNetClass() const override { return StaticNetClass(); } \
                                                                                        \
 private:

// In the class's .cpp file: its table, after its base's.
#define MORKEL_NET_TABLE(Type, ...)                                                                 \
  const ::morkel::NetClass& Type::StaticNetClass() {                                                \
    static const ::morkel::NetClass table(&Type::Base::StaticNetClass(), #Type, {__VA_ARGS__});     \
    return table;                                                                                   \
  }

}  // namespace morkel
