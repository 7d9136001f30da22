// network.cpp: the network peer of a runtime: its jobs and the table that routes each arriving
// message to one of them, starting and stopping the server and the client, the calls the game makes,
// and the traffic counters.
#include "runtime/net/network.h"

#include "runtime/net/network_calls.h"
#include "runtime/net/network_peers.h"
#include "runtime/net/network_replication.h"
#include "runtime/net/network_spawning.h"
#include "runtime/net/protocol.h"

#include <type_traits>

namespace morkel {

namespace {
// Keeps the flags that say whether a server or a client runs here, and hands nearly all other work
// to four job objects. Calls from the game go straight to a job, while an arriving message is
// looked up by kind and side in a constant table whose entry calls the job's member function.
// Phase hooks drive the frame: receiving after input, flushing at its end, stopping both sides at
// shutdown. The order of starting matters: a host starts its server first and then its local
// client, and a client of another server excludes a server here.
template <class Method>
struct JobOf;
// Matches a handler's member function pointer and yields the class it belongs to. The general
// template has no body, so a table entry with another signature fails to compile.
template <class Job>
struct JobOf<void (Job::*)(NetworkConnection&, NetReader&)> {
  using type = Job;
};
}  // namespace

// The handler is a template argument, so each table row gets its own plain function with one
// common pointer type. For &Spawning::HandleSpawn, JobOf gives Spawning and the call goes through
// spawning_.
template <auto Handle>
void Network::Route(Network& network, NetworkConnection& from, NetReader& reader) {
  using Job = typename JobOf<decltype(Handle)>::type;
  // The branches must be `if constexpr`: a handler of one job cannot be applied to a pointer to
  // another, so the branches not taken may not be compiled. The last branch takes whatever is
  // left, so a further job needs its own branch before it.
  if constexpr (std::is_same_v<Job, Peers>) (network.peers_.get()->*Handle)(from, reader);
  else if constexpr (std::is_same_v<Job, Replication>) (network.replication_.get()->*Handle)(from, reader);
  else if constexpr (std::is_same_v<Job, Calls>) (network.calls_.get()->*Handle)(from, reader);
  else (network.spawning_.get()->*Handle)(from, reader);
}

// Kind and side together are the key, so a pair may appear once only. Each kind listed has a row
// for both sides: Rpc runs HandleRpc at a client but HandleRpcOnServer at the server. A message
// sent in the wrong direction thus still reaches a handler, and a new kind needs two rows.
const Network::Handler Network::kHandlers[] = {
    // arriving at a client
    {MsgKind::SceneChange, false, "SceneChange", true, &Route<&Spawning::HandleSceneChange>},
    {MsgKind::SpawnBegin, false, "SpawnBegin", true, &Route<&Spawning::HandleSpawnBegin>},
    {MsgKind::SpawnEnd, false, "SpawnEnd", true, &Route<&Spawning::HandleSpawnEnd>},
    {MsgKind::Spawn, false, "Spawn", true, &Route<&Spawning::HandleSpawn>},
    {MsgKind::Destroy, false, "Destroy", true, &Route<&Spawning::HandleDestroy>},
    {MsgKind::Owner, false, "Owner", true, &Route<&Spawning::HandleOwner>},
    {MsgKind::State, false, "State", false, &Route<&Replication::HandleState>},
    {MsgKind::PoseState, false, "PoseState", false, &Route<&Replication::HandlePoseState>},
    {MsgKind::Rpc, false, "Rpc", false, &Route<&Calls::HandleRpc>},
    {MsgKind::TargetRpc, false, "TargetRpc", false, &Route<&Calls::HandleTargetRpc>},
    {MsgKind::Command, false, "Command", false, &Route<&Calls::HandleCommandOnClient>},
    {MsgKind::Refused, false, "Refused", true, &Route<&Peers::HandleRefused>},
    {MsgKind::Ready, false, "Ready", false, &Route<&Peers::HandleNotForClient>},
    // arriving at the server
    {MsgKind::Ready, true, "Ready", true, &Route<&Peers::HandleReady>},
    {MsgKind::Command, true, "Command", false, &Route<&Calls::HandleCommand>},
    {MsgKind::Rpc, true, "Rpc", false, &Route<&Calls::HandleRpcOnServer>},
    {MsgKind::TargetRpc, true, "TargetRpc", false, &Route<&Calls::HandleRpcOnServer>},
    {MsgKind::SceneChange, true, "SceneChange", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::SpawnBegin, true, "SpawnBegin", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::SpawnEnd, true, "SpawnEnd", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::Spawn, true, "Spawn", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::Destroy, true, "Destroy", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::Owner, true, "Owner", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::State, true, "State", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::PoseState, true, "PoseState", false, &Route<&Peers::HandleNotForServer>},
    {MsgKind::Refused, true, "Refused", false, &Route<&Peers::HandleNotForServer>},
};

// Takes the kind as the plain number and widens the table's kinds to compare. Narrowing the number
// to the enum's 8 bits instead would turn 300 into 44 and could match a real kind. A pair without
// a row gives nullptr, which the caller has to test.
const Network::Handler* Network::FindHandler(uint32_t kind, bool serverSide) {
  const Handler* handler = nullptr;
  for (const Handler& candidate : kHandlers)
    if (static_cast<uint32_t>(candidate.kind) == kind && candidate.serverSide == serverSide) handler = &candidate;
  return handler;
}

std::string NetworkConnection::Describe() const {
  return "connection " + std::to_string(id_) + " (" + address_ + ")";
}

// The jobs receive a reference to a network that is still being built. Members are initialised in
// the order of their declaration, so settings, flags and counters exist by then, but a job's
// constructor must not reach for a job declared after its own.
Network::Network(Runtime& runtime)
    : runtime_(runtime),
      transportFactory_([] { return CreateEnetTransport(); }),
      peers_(std::make_unique<Peers>(*this)),
      replication_(std::make_unique<Replication>(*this)),
      calls_(std::make_unique<Calls>(*this)),
      spawning_(std::make_unique<Spawning>(*this)) {
  // The hooks capture `this`, so their ids are kept for the destructor to remove them.
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::AfterInput, [this] { peers_->Receive(); }));
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::EndOfFrame, [this] { replication_->Flush(); }));
  // Both stops return at once when their side is not running, so no check is needed here. On a
  // host the first call already removes the local client, and StopServer then finds none.
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::Shutdown, [this] {
    StopClient();
    StopServer();
  }));
  hooks_.push_back(
      runtime_.AddSceneLoadedHandler([this](const std::string& name) { spawning_->OnSceneLoaded(name); }));
}

// The hooks go first, since one that fired later would use a destroyed network. The transports are
// closed directly, without the work on objects and connections that StopClient and StopServer do.
Network::~Network() {
  for (Runtime::HookId hook : hooks_) runtime_.RemovePhaseHook(hook);
  peers_->CloseClientTransport();
  peers_->CloseServerTransport();
}

// ---------------- server ----------------

bool Network::StartServer(const ServerOptions& options) {
  if (serverActive_) {
    runtime_.GetLog().Warning("StartServer: the server already runs");
    return false;
  }
  // A client that is active without a server must belong to another machine's server:
  // StartLocalClient needs a running server, and StopServer stops the local client before it
  // clears the flag.
  if (clientActive_) {
    runtime_.GetLog().Error("StartServer: this machine runs a client of another server");
    return false;
  }
  // No flag has changed yet, so a failed listen leaves the network as it was.
  if (!peers_->Listen(options)) return false;
  // Set before the spawning below, because objects cannot be spawned while no server runs.
  serverActive_ = true;
  networkScene_ = runtime_.ActiveSceneName();
  serverSceneLoading_ = false;
  // The port is asked back from the peers, as options.port may be 0 for any free port.
  runtime_.GetLog().Info("Server listening on port " + std::to_string(peers_->ServerPort()));
  // Ids come before spawning, because a placed object is made known to clients by its scene id.
  spawning_->AssignMissingSceneIds();
  spawning_->SpawnSceneObjects();
  return true;
}

void Network::StopServer() {
  if (!serverActive_) return;
  // The host's client leaves while the server still counts as active and its connection still
  // exists, so that StopClient takes its host branch.
  if (peers_->Local()) StopClient();
  spawning_->ServerStopped();
  peers_->RetireAll();
  calls_->ServerStopped();
  // Cleared only after the jobs have wound down, so code they run until then still sees an active
  // server. The transport closes last, after the connections that use it are retired.
  serverActive_ = false;
  serverSceneLoading_ = false;
  networkScene_.clear();
  peers_->CloseServerTransport();
}

uint16_t Network::ServerPort() const { return peers_->ServerPort(); }
int Network::MaxConnections() const { return peers_->MaxConnections(); }

// The list is a copy, but the connections stay owned by the peers: a pointer kept from it is good
// only until that connection goes.
std::vector<NetworkConnection*> Network::Connections() const {
  std::vector<NetworkConnection*> result;
  for (const auto& connection : peers_->List()) result.push_back(connection.get());
  return result;
}

NetworkConnection* Network::FindConnection(int connectionId) const { return peers_->Find(connectionId); }
NetworkConnection* Network::LocalConnection() const { return peers_->Local(); }
void Network::Disconnect(NetworkConnection& connection) { peers_->Disconnect(connection); }
void Network::Refuse(NetworkConnection& connection, const std::string& reason) { peers_->Refuse(connection, reason); }

void Network::ServerChangeScene(const std::string& sceneName) {
  if (!serverActive_ || sceneName.empty()) return;
  // Only ready connections are sent spawns and state, so this stops traffic about the old scene
  // before the new one is announced.
  SetAllClientsNotReady();
  networkScene_ = sceneName;
  // Raised before the load starts, so that whatever runs during it already sees the scene as
  // loading.
  serverSceneLoading_ = true;
  runtime_.LoadScene(sceneName);
  // The host's own client shares the scene loaded just above and needs no message.
  for (const auto& connection : peers_->List())
    if (!connection->local_) peers_->SendSceneChange(*connection, sceneName);
}

bool Network::Spawn(GameObject& object, NetworkConnection* owner) { return spawning_->Spawn(object, owner); }
void Network::Destroy(GameObject& object) { spawning_->Destroy(object); }
void Network::Unspawn(GameObject& object) { spawning_->Unspawn(object); }

bool Network::AddPlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId) {
  return spawning_->AddPlayer(connection, object, controllerId);
}

bool Network::ReplacePlayerForConnection(NetworkConnection& connection, GameObject& object, int controllerId) {
  return spawning_->ReplacePlayer(connection, object, controllerId);
}

void Network::SetOwner(GameObject& object, NetworkConnection* owner) { spawning_->SetOwner(object, owner); }
void Network::SetClientReady(NetworkConnection& connection) { peers_->SetClientReady(connection); }
void Network::SetAllClientsNotReady() { peers_->SetAllNotReady(); }
void Network::SpawnSceneObjects() { spawning_->SpawnSceneObjects(); }

// ---------------- client ----------------

bool Network::StartClient(const std::string& address, uint16_t port) {
  if (clientActive_) {
    runtime_.GetLog().Warning("StartClient: a client already runs");
    return false;
  }
  if (serverActive_) {
    runtime_.GetLog().Error("StartClient: this machine runs a server; its own client is StartLocalClient");
    return false;
  }
  // Success only means that the attempt has begun: clientConnected_ stays false below, while a
  // local client counts as connected from the start.
  if (!peers_->Connect(address, port)) return false;
  clientActive_ = true;
  clientConnected_ = false;
  clientReady_ = false;
  clientLoadedScene_ = false;
  spawning_->AssignMissingSceneIds();
  return true;
}

bool Network::StartLocalClient() {
  if (!serverActive_ || clientActive_) {
    runtime_.GetLog().Error("StartLocalClient: needs a running server and no client");
    return false;
  }
  // The host's own client takes one of the maxConnections places, so with 8 allowed and 8 remote
  // clients it is turned away.
  if (peers_->Full()) {
    runtime_.GetLog().Error("StartLocalClient: the server is full");
    return false;
  }
  NetworkConnection& local = peers_->AddLocal();
  clientActive_ = true;
  clientConnected_ = true;
  clientReady_ = false;
  clientLoadedScene_ = false;
  // One connection object serves as both ends, and the server's side hears of it first. The
  // listener is tested again for the second call because the first may have replaced or removed
  // it.
  if (listener_) listener_->ServerConnected(local);
  if (listener_) listener_->ClientConnected(local);
  // A callback above may have stopped the client again, so the local connection is looked up anew.
  // While the server's scene is still loading, the client cannot count it as loaded, and the step
  // is not taken here.
  if (peers_->Local() && !serverSceneLoading_) spawning_->ClientSceneLoaded();
  return true;
}

void Network::StopClient() {
  if (!clientActive_) return;
  // The flags fall before any teardown, so a StopClient called again from a listener during it
  // returns at the check above.
  clientActive_ = false;
  clientConnected_ = false;
  clientReady_ = false;
  clientLoadedScene_ = false;
  // A host's client is only a connection within the server. It has no transport of its own to
  // close, and the remote cleanup below must not run on objects the server still uses.
  if (NetworkConnection* local = peers_->Local()) {
    peers_->ServerDisconnected(*local);
    spawning_->HostClientStopped();
    return;
  }
  peers_->CloseClientTransport();
  spawning_->ClientStopped();
  // Waiting references hold ids given out by this server. Another server may use the same numbers
  // for other objects, so none may survive into the next connection.
  replication_->ClearPendingRefs();
  peers_->RetireServer();
}

NetworkConnection* Network::ConnectionToServer() const { return peers_->ToServer(); }
const std::string& Network::RefusalReason() const { return peers_->RefusalReason(); }
void Network::ClientReady() { peers_->ClientReady(); }

// ---------------- objects ----------------

NetworkIdentity* Network::FindIdentity(uint32_t netId) const { return spawning_->Find(netId); }

GameObject* Network::FindObject(uint32_t netId) const {
  NetworkIdentity* identity = FindIdentity(netId);
  return identity ? &identity->GetGameObject() : nullptr;
}

void Network::RegisterSpawnable(const std::string& templateId) { spawning_->RegisterSpawnable(templateId); }
bool Network::IsSpawnable(const std::string& templateId) const { return spawning_->IsSpawnable(templateId); }
const std::set<std::string>& Network::Spawnables() const { return spawning_->Spawnables(); }

// ---------------- used by the networked components ----------------

void Network::IssueCall(NetworkBehaviour& behaviour, const CallEntry& entry,
                        const std::function<void(NetWriter&)>& write, const std::function<void()>& run) {
  calls_->Issue(behaviour, entry, write, run);
}

void Network::IdentityDestroyed(NetworkIdentity& identity) { spawning_->IdentityDestroyed(identity); }

void Network::AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId) {
  replication_->AddPendingRef(owner, entry, netId);
}

NetworkConnection* Network::CommandSender() const { return calls_->Sender(); }

// ---------------- counters ----------------

bool Network::TransportStarted() const { return peers_->TransportStarted(); }
uint64_t Network::UserBytesSent() const { return peers_->UserBytesSent(); }
uint64_t Network::FullBytesSent() const { return peers_->FullBytesSent(); }
uint64_t Network::DatagramsSent() const { return peers_->DatagramsSent(); }

// The key has to be NameHash(name), since the lookups below search by it. The first message
// creates a zeroed counter and names it; messages of 40 and 60 bytes then leave a count of 2 and
// 100 bytes. Names whose hashes collide share the counter of whichever came first.
void Network::Count(std::unordered_map<uint32_t, MessageCounter>& counters, uint32_t key, const std::string& name,
                    size_t bytes) {
  MessageCounter& counter = counters[key];
  if (counter.name.empty()) counter.name = name;
  counter.count++;
  counter.bytes += bytes;
}

// The stored name is compared as well as the hash, so a name that collides with another gives
// nullptr and not the other's figures. nullptr also means that nothing was counted yet. The
// pointer stays good while further counters are added, as the map does not move its elements.
const MessageCounter* Network::SentCounter(const std::string& name) const {
  auto it = sent_.find(NameHash(name));
  return it == sent_.end() || it->second.name != name ? nullptr : &it->second;
}

const MessageCounter* Network::ReceivedCounter(const std::string& name) const {
  auto it = received_.find(NameHash(name));
  return it == received_.end() || it->second.name != name ? nullptr : &it->second;
}

}  // namespace morkel
