// network_behaviour.h: networked objects. A `NetworkIdentity` gives an object its network id, its
// template or scene id and its owner; `NetworkBehaviour` is the base of every networked component on
// it (several per object, in component order, also on children without an identity of their own).
//
// Roles. On a host the server and the host's own client share one set of objects, so an object there
// is both IsServer() and IsClient(). A dedicated host is a host whose own client has no player. Outside
// a session every role test is false and a networked component behaves as a plain one.
//
// Hooks, each called by the network layer on this machine (override and chain to the base):
//   OnStartServer       the server spawned the object (before its full state goes out).
//   OnStartClient       the object's client side starts: on a client after its full state is stored
//                       (for objects a client finds on joining, once all of them exist); on the host
//                       when it is spawned while the host's client is ready, or when that client
//                       becomes ready.
//   OnStartAuthority    after OnStartClient on the machine whose client owns the object, and when it
//                       becomes owned later; OnStopAuthority when that ends.
//   OnStartLocalPlayer  after those, on the machine whose player object it is (also when it becomes
//                       the player object later).
//   OnNetworkDestroy    when the spawned object is destroyed on this machine (before the OnDestroy of
//                       its components).
//
// Synchronized variables are plain members written through SetSyncVar, which marks the variable's
// dirty bit only when the value changes. On a server, a variable's change hook runs inside the setter
// with the new value while the old one is still stored (guarded: a hook that stores through the same
// setter does not run itself again); then the value is stored. Elsewhere the setter changes only the
// local copy. On a client every received update that carries a variable's bit goes to its hook, even
// when it equals the local copy, and the hook stores it; a variable without a hook is stored. The full
// state a client first receives is stored without hooks. Updates leave at most every SendInterval()
// seconds per component (0.1 unless the class chooses), on its state channel; bits set between flushes
// accumulate. Before an RPC or target RPC, the object's pending updates go out first on the RPC's
// channel, so a call never overtakes the state it depends on.
//
// Calls (the table of net_class.h names them):
//   CallCommand   on a server (host, dedicated host or server) the body runs at once, whoever owns the
//                 object. On a client it is sent when this client owns the object, else a warning is
//                 logged and nothing is sent. Where neither runs: "Command function <name> called on
//                 server." and nothing is sent.
//   CallRpc       only a server sends: elsewhere "RPC Function <name> called on client.". Every ready
//                 client runs it; the host's own client runs it at once unless the table says
//                 SkipOnHost (the server already ran the same work).
//   CallTargetRpc like CallRpc, to the owner's connection only (at once when the host's client owns it).
// Messages queued for an object leave at the frame's flush even if the object is destroyed that frame.
#pragma once

#include "runtime/core/component.h"
#include "runtime/net/net_class.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace morkel {

class Network;
class NetworkBehaviour;
class NetworkConnection;

class NetworkIdentity : public Component {
  MORKEL_COMPONENT(NetworkIdentity, Component)
 public:
  // Clients never get a copy of a server-only object (one placed in a scene is destroyed there).
  bool ServerOnly = false;
  void VisitFields(FieldVisitor& visitor) override { visitor.Field("ServerOnly", ServerOnly); }

  // 0 until spawned. Never 0xFFFFFFFF, so the game may keep it as a signed int with -1 for none.
  uint32_t NetId() const { return live_->netId; }
  // Objects placed in a scene: a stable id from the scene's name and the object's path; else 0.
  uint32_t SceneId() const { return live_->sceneId; }
  const std::string& TemplateId() const;
  bool IsServer() const;
  bool IsClient() const;
  bool IsLocalPlayer() const;
  // This machine's client owns the object (on a host: the host's own client).
  bool HasAuthority() const;
  // On the server: the owner's connection, or nullptr.
  NetworkConnection* ConnectionToClient() const;
  // On a client: the connection to the server, or nullptr.
  NetworkConnection* ConnectionToServer() const;
  Network* GetNetwork() const { return live_->network; }
  // The networked components, in the order every machine numbers them.
  std::vector<NetworkBehaviour*> Behaviours() const;

  void OnDestroy() override;

 private:
  friend class Network;
  struct Live {
    Network* network = nullptr;
    uint32_t netId = 0;
    uint32_t sceneId = 0;
    bool onServer = false;
    bool onClient = false;
    bool clientStarted = false;
    bool owned = false;        // a pure client: this client owns the object
    bool localPlayer = false;  // a pure client: this client's player object
    NetworkConnection* owner = nullptr;  // the server: the owning connection
    std::vector<Ref<NetworkBehaviour>> behaviours;
  };
  Transient<Live> live_;
};

class NetworkBehaviour : public Component {
  MORKEL_ABSTRACT_COMPONENT(NetworkBehaviour, Component)
 public:
  static const NetClass& StaticNetClass();
  virtual const NetClass& GetNetClass() const { return StaticNetClass(); }

  NetworkIdentity* Identity() const;
  uint32_t NetId() const;
  bool IsServer() const;
  bool IsClient() const;
  bool IsLocalPlayer() const;
  bool HasAuthority() const;
  NetworkConnection* ConnectionToClient() const;
  NetworkConnection* ConnectionToServer() const;
  // While a command's body runs on the server: the connection that sent it (for a command issued on
  // the server itself, the object's owner, or the host's own connection). nullptr at other times.
  NetworkConnection* CommandSender() const;

  virtual void OnStartServer() {}
  virtual void OnStartClient() {}
  virtual void OnStartAuthority() {}
  virtual void OnStopAuthority() {}
  virtual void OnStartLocalPlayer() {}
  virtual void OnNetworkDestroy() {}

  template <class C, class... P, class... A>
  void CallCommand(void (C::*method)(P...), A&&... args) {
    SendCall(CallKind::Command, method, std::forward<A>(args)...);
  }
  template <class C, class... P, class... A>
  void CallRpc(void (C::*method)(P...), A&&... args) {
    SendCall(CallKind::Rpc, method, std::forward<A>(args)...);
  }
  template <class C, class... P, class... A>
  void CallTargetRpc(void (C::*method)(P...), A&&... args) {
    SendCall(CallKind::TargetRpc, method, std::forward<A>(args)...);
  }

  template <class C, class T, class V>
  void SetSyncVar(T C::*member, V&& value);

  uint32_t DirtyMask() const { return live_->dirty; }
  void SetDirtyBits(uint32_t mask) { live_->dirty |= mask; }
  void ClearDirtyBits() { live_->dirty = 0; }
  int StateChannel() const;
  double SendInterval() const;

 private:
  friend class Network;
  struct Live {
    uint32_t dirty = 0;
    uint32_t hookGuard = 0;
    double lastSend = -1e300;
    bool poseInFlight = false;  // the last pose update went unreliably: it is sent again once settled
    uint16_t poseSent = 0;      // the sequence of the last PoseState sent (the server)
    uint16_t poseApplied = 0;   // of the last one applied (a client), valid with posesSeen
    bool posesSeen = false;
    int index = -1;
    Ref<NetworkIdentity> identity;
  };

  const CallEntry* FindCallEntry(const MemberKey& key, CallKind kind) const;
  const SyncEntry* FindSyncEntry(const MemberKey& key) const;
  // Runs the call here, sends it, or refuses it with its log line (see the top of this file).
  void IssueCall(const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                 const std::function<void()>& run);
  bool RunsServerHooks() const;

  template <class C, class... P, class... A>
  void SendCall(CallKind kind, void (C::*method)(P...), A&&... args) {
    static_assert(std::is_base_of_v<NetworkBehaviour, C>, "networked calls belong to a NetworkBehaviour");
    static_assert(sizeof...(P) == sizeof...(A), "wrong number of arguments for this networked call");
    const CallEntry* entry = FindCallEntry(MemberKey::Of(method), kind);
    if (!entry) return;
    std::tuple<std::remove_cvref_t<P>...> values(std::forward<A>(args)...);
    IssueCall(
        *entry,
        [&](NetWriter& writer) {
          std::apply([&](const auto&... value) {
            (NetCodec<std::remove_cvref_t<decltype(value)>>::Write(writer, value), ...);
          }, values);
        },
        [&] { std::apply([&](auto&... value) { (static_cast<C&>(*this).*method)(value...); }, values); });
  }

  Transient<Live> live_;
};

template <class C, class T, class V>
void NetworkBehaviour::SetSyncVar(T C::*member, V&& value) {
  static_assert(std::is_base_of_v<NetworkBehaviour, C>, "synchronized variables belong to a NetworkBehaviour");
  C& self = static_cast<C&>(*this);
  T next(std::forward<V>(value));
  if (self.*member == next) return;
  const SyncEntry* entry = FindSyncEntry(MemberKey::Of(member));
  if (!entry) {
    self.*member = std::move(next);
    return;
  }
  uint32_t bit = 1u << entry->bit;
  if (entry->hook && RunsServerHooks() && !(live_->hookGuard & bit)) {
    struct Guard {
      uint32_t& flags;
      uint32_t bit;
      ~Guard() { flags &= ~bit; }
    } guard{live_->hookGuard, bit};
    live_->hookGuard |= bit;
    entry->hook(*this, &next);
  }
  if (!(self.*member == next)) self.*member = std::move(next);
  live_->dirty |= bit;
}

// The state forms of one component, as they travel (also for golden tests of a class's bytes).
// Full state: each class level that has state, base first, writes its variables in declaration order,
// then its own block. Update: each such level writes the whole dirty `mask` (packed), then its
// variables whose bits are set, in bit order, then its own block. Without `forOwner`, owner-only
// variables are written as their type's empty value. The readers store the full state without hooks,
// and pass an update's values to the hooks; false when the bytes do not read.
void WriteFullState(const NetworkBehaviour& behaviour, NetWriter& writer, bool forOwner = true);
void WriteUpdate(const NetworkBehaviour& behaviour, NetWriter& writer, uint32_t mask, bool forOwner = true);
bool ReadFullState(NetworkBehaviour& behaviour, NetReader& reader, const DecodeContext& context);
bool ReadUpdate(NetworkBehaviour& behaviour, NetReader& reader, const DecodeContext& context);

// A component of the network layer whose only use is its enabled flag: positions travel in the
// game's own synchronized variables.
class NetworkTransform : public Component {
  MORKEL_COMPONENT(NetworkTransform, Component)
};

}  // namespace morkel
