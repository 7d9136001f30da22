// network_behaviour.cpp: network identities, the networked component base, object references in
// state, and the full-state and update forms of a component.
#include "runtime/net/network_behaviour.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/runtime.h"
#include "runtime/net/network.h"

#include <cassert>

namespace morkel {

// Answers for each networked object which side it is on and who owns it, and turns component state
// into bytes and back. An identity keeps the facts in its live_ record; components find their
// identity and ask it, so all parts of an object agree. Calls are checked against the class table
// and then passed to the runtime's Network. The state functions at the end walk the same class
// levels in the same order when writing and reading, and since no names go into the bytes, both
// machines need matching tables.
MORKEL_REGISTER_COMPONENT(NetworkIdentity);
MORKEL_REGISTER_COMPONENT(NetworkTransform);
MORKEL_DEFINE_MESSAGES(NetworkBehaviour);

namespace {
// Gives nullptr for a component outside a runtime, such as one in a template, and when the runtime
// has no network. Callers test for it.
Network* NetworkOf(const Component& component) {
  Runtime* runtime = component.GetGameObject().GetRuntime();
  return runtime ? runtime->FindService<Network>() : nullptr;
}

// The log of the component's machine (the current one for a template).
Log& LogOf(const Component& component) {
  Runtime* runtime = component.GetGameObject().GetRuntime();
  return runtime ? runtime->GetLog() : CurrentLog();
}
}  // namespace

// ---------------- identity ----------------

const std::string& NetworkIdentity::TemplateId() const { return GetGameObject().TemplateId(); }

// The mark on the object is not enough: once the network's server stops, the answer turns false
// even if the mark is still set.
bool NetworkIdentity::IsServer() const {
  return live_->network && live_->network->ServerActive() && live_->onServer;
}

bool NetworkIdentity::IsClient() const {
  return live_->network && live_->network->ClientActive() && live_->onClient;
}

bool NetworkIdentity::HasAuthority() const {
  Network* network = live_->network;
  if (!network || !network->ClientActive() || !live_->onClient) return false;
  // On a host the owner is known as a connection and is compared with the host's own. A remote
  // client does not see other connections and relies on the `owned` mark.
  if (network->IsHost()) return live_->owner && live_->owner == network->LocalConnection();
  return live_->owned;
}

bool NetworkIdentity::IsLocalPlayer() const {
  Network* network = live_->network;
  if (!network || !network->ClientActive() || !live_->onClient) return false;
  // IsHost() has just shown that there is a local connection, so it is used without a test.
  if (network->IsHost()) return network->LocalConnection()->PlayerObject() == &GetGameObject();
  return live_->localPlayer;
}

NetworkConnection* NetworkIdentity::ConnectionToClient() const { return IsServer() ? live_->owner : nullptr; }

NetworkConnection* NetworkIdentity::ConnectionToServer() const {
  return IsClient() ? live_->network->ConnectionToServer() : nullptr;
}

// Nothing is filtered out: positions match the stored list, and an entry whose Get() gives nullptr
// is passed on as nullptr.
std::vector<NetworkBehaviour*> NetworkIdentity::Behaviours() const {
  std::vector<NetworkBehaviour*> result;
  for (const auto& behaviour : live_->behaviours) result.push_back(behaviour.Get());
  return result;
}

void NetworkIdentity::OnDestroy() {
  // Id 0 means that the object is not spawned, so the network has nothing to forget.
  if (live_->network && live_->netId != 0) live_->network->IdentityDestroyed(*this);
}

// ---------------- object references ----------------

uint32_t NetIdOf(const GameObject* object) {
  // 0 stands for no object, an object without an identity and one not spawned yet alike, so no
  // spawned object may have it as its id.
  if (!object) return 0;
  const NetworkIdentity* identity = object->GetComponent<NetworkIdentity>();
  return identity ? identity->NetId() : 0;
}

GameObject* FindNetworkObject(Network* network, uint32_t netId) {
  return network ? network->FindObject(netId) : nullptr;
}

void NoteUnresolvedRef(Network* network, NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId) {
  if (network) network->AddPendingRef(owner, entry, netId);
}

NetworkObjectRef::NetworkObjectRef(GameObject* object) : netId_(NetIdOf(object)), object_(object) {}

// For a reference read from a message. The object may be nullptr when it is not on this machine;
// the id is kept so that the reference can still be told apart and resolved later.
NetworkObjectRef NetworkObjectRef::FromId(uint32_t netId, GameObject* object) {
  NetworkObjectRef ref;
  ref.netId_ = netId;
  ref.object_ = object;
  return ref;
}

GameObject* NetworkObjectRef::Get() const { return object_.Get(); }

uint32_t NetworkObjectRef::NetId() const {
  // The object's present id wins over the stored one. A reference made before its object was
  // spawned stores 0, yet gives 12 once the object is spawned as 12. The stored id serves when the
  // object is gone or has no id now.
  if (GameObject* object = object_.Get())
    if (uint32_t current = NetIdOf(object)) return current;
  return netId_;
}

bool NetworkObjectRef::operator==(const NetworkObjectRef& other) const {
  GameObject* mine = Get();
  GameObject* theirs = other.Get();
  // Ids count only when neither side has its object. Of two references to id 7, one resolved and
  // one not, the objects differ and so do the references, which makes a late resolve show up as a
  // change.
  if (mine || theirs) return mine == theirs;
  return NetId() == other.NetId();
}

// ---------------- networked components ----------------

const NetClass& NetworkBehaviour::StaticNetClass() {
  // The root of the class tables, with no parent and no entries. Being local to the function, it
  // is built on first use, so a derived table set up during static initialisation can already
  // refer to it.
  static const NetClass table(nullptr, "NetworkBehaviour", {});
  return table;
}

NetworkIdentity* NetworkBehaviour::Identity() const {
  if (NetworkIdentity* cached = live_->identity.Get()) return cached;
  // The identity may sit on a parent object. The result is not stored here, so the search is
  // repeated on each call until live_->identity is set.
  return GetComponentInParent<NetworkIdentity>();
}

// With no identity found, this gives 0, and the questions below that go through Identity() answer
// false or nullptr.
uint32_t NetworkBehaviour::NetId() const {
  NetworkIdentity* identity = Identity();
  return identity ? identity->NetId() : 0;
}

bool NetworkBehaviour::IsServer() const {
  NetworkIdentity* identity = Identity();
  return identity && identity->IsServer();
}

bool NetworkBehaviour::IsClient() const {
  NetworkIdentity* identity = Identity();
  return identity && identity->IsClient();
}

bool NetworkBehaviour::IsLocalPlayer() const {
  NetworkIdentity* identity = Identity();
  return identity && identity->IsLocalPlayer();
}

bool NetworkBehaviour::HasAuthority() const {
  NetworkIdentity* identity = Identity();
  return identity && identity->HasAuthority();
}

NetworkConnection* NetworkBehaviour::ConnectionToClient() const {
  NetworkIdentity* identity = Identity();
  return identity ? identity->ConnectionToClient() : nullptr;
}

NetworkConnection* NetworkBehaviour::ConnectionToServer() const {
  NetworkIdentity* identity = Identity();
  return identity ? identity->ConnectionToServer() : nullptr;
}

NetworkConnection* NetworkBehaviour::CommandSender() const {
  Network* network = NetworkOf(*this);
  return network ? network->CommandSender() : nullptr;
}

// A negative channel in the class table means that the class has not chosen one.
int NetworkBehaviour::StateChannel() const {
  int channel = GetNetClass().StateChannel();
  return channel >= 0 ? channel : kReliableChannel;
}

double NetworkBehaviour::SendInterval() const {
  double interval = GetNetClass().SendInterval();
  // Zero is a choice and is kept; only a negative interval falls through to the network's setting.
  // A component without a network gets the default of that setting, 0.1 seconds.
  if (interval >= 0) return interval;
  Network* network = NetworkOf(*this);
  return network ? network->Settings().sendInterval : NetworkSettings{}.sendInterval;
}

const CallEntry* NetworkBehaviour::FindCallEntry(const MemberKey& key, CallKind kind) const {
  const CallEntry* entry = GetNetClass().FindCall(key);
  // The kind must match too: the key of an RPC asked for as a command counts as undeclared.
  if (!entry || entry->kind != kind) {
    LogOf(*this).Error(std::string(CallKindName(kind)) + " called on '" + Name() + "' is not in the table of " +
                       GetNetClass().ClassName());
    // The assert disappears in builds with NDEBUG, so the error is logged before it, and callers
    // there must cope with nullptr.
    assert(false && "a networked call that its class table does not declare");
    return nullptr;
  }
  return entry;
}

const SyncEntry* NetworkBehaviour::FindSyncEntry(const MemberKey& key) const {
  const SyncEntry* entry = GetNetClass().FindVar(key);
  assert(entry && "a synchronized variable that its class table does not declare");
  return entry;
}

void NetworkBehaviour::IssueCall(const CallEntry& entry, const std::function<void(NetWriter&)>& write,
                                 const std::function<void()>& run) {
  // Without a network the call is dropped with an error: neither `write` nor `run` is invoked.
  if (Network* network = NetworkOf(*this)) {
    network->IssueCall(*this, entry, write, run);
    return;
  }
  if (entry.kind == CallKind::Command) LogOf(*this).Error("Command function " + entry.name + " called on server.");
  else LogOf(*this).Error("RPC Function " + entry.name + " called on client.");
}

// Asks only whether this machine's server runs, not the identity, so it can be true for a
// component whose object is not spawned.
bool NetworkBehaviour::RunsServerHooks() const {
  Network* network = NetworkOf(*this);
  return network && network->ServerActive();
}

// ---------------- state forms ----------------

void WriteFullState(const NetworkBehaviour& behaviour, NetWriter& writer, bool forOwner) {
  for (const NetClass* level : behaviour.GetNetClass().StateLevels()) {
    // An owner-only variable is still passed to its writer when the receiver is not the owner,
    // only with the flag set. ReadFullState reads every variable without knowing for whom the
    // bytes were made, so leaving one out would shift all that follows.
    for (const SyncEntry& var : level->OwnVars()) var.write(behaviour, writer, var.ownerOnly && !forOwner);
    if (const LevelState* state = level->OwnState()) state->write(behaviour, writer, true, 0);
  }
}

void WriteUpdate(const NetworkBehaviour& behaviour, NetWriter& writer, uint32_t mask, bool forOwner) {
  for (const NetClass* level : behaviour.GetNetClass().StateLevels()) {
    // The same mask goes out once per level, as ReadUpdate takes one at the start of each. With
    // mask 5 and two levels, 5 is written twice, and each level adds those of its own variables
    // that have bit 0 or bit 2. A variable's bit must be below 32.
    writer.WritePacked(mask);
    for (const SyncEntry& var : level->OwnVars())
      if (mask & (1u << var.bit)) var.write(behaviour, writer, var.ownerOnly && !forOwner);
    // Called even when none of the level's bits are set. ReadUpdate calls the matching read just
    // as unconditionally, so the two stay in step.
    if (const LevelState* state = level->OwnState()) state->write(behaviour, writer, false, mask);
  }
}

// Stops at the first failure and returns false. Nothing here takes back what earlier variables
// have already read into the component.
bool ReadFullState(NetworkBehaviour& behaviour, NetReader& reader, const DecodeContext& context) {
  for (const NetClass* level : behaviour.GetNetClass().StateLevels()) {
    for (const SyncEntry& var : level->OwnVars())
      if (!var.read(behaviour, reader, false, var, context)) return false;
    // The reader is checked as well, since a level's own read may return true after running past
    // the end of the data.
    if (const LevelState* state = level->OwnState())
      if (!state->read(behaviour, reader, true, 0) || !reader.Ok()) return false;
  }
  return reader.Ok();
}

bool ReadUpdate(NetworkBehaviour& behaviour, NetReader& reader, const DecodeContext& context) {
  for (const NetClass* level : behaviour.GetNetClass().StateLevels()) {
    uint32_t mask;
    if (!reader.ReadPacked(mask)) return false;
    // Bits that match no variable of this level are passed over, as the mask also carries the bits
    // of the other levels. The `true` tells the variable's reader that this is an update, where
    // ReadFullState passes false.
    for (const SyncEntry& var : level->OwnVars())
      if ((mask & (1u << var.bit)) && !var.read(behaviour, reader, true, var, context)) return false;
    if (const LevelState* state = level->OwnState())
      if (!state->read(behaviour, reader, false, mask) || !reader.Ok()) return false;
  }
  return reader.Ok();
}

}  // namespace morkel
