// network.cpp: the network peer of a runtime: starting and stopping, the frame's receive point and
// flush, message framing and dispatch, the bad-input count, scene ids and the traffic counters.
#include "runtime/net/network.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scene.h"
#include "runtime/net/protocol.h"

#include <algorithm>
#include <cassert>

namespace morkel {

const Network::Handler Network::kHandlers[] = {
    // arriving at a client
    {MsgKind::SceneChange, false, "SceneChange", true, &Network::HandleSceneChange},
    {MsgKind::SpawnBegin, false, "SpawnBegin", true, &Network::HandleSpawnBegin},
    {MsgKind::SpawnEnd, false, "SpawnEnd", true, &Network::HandleSpawnEnd},
    {MsgKind::Spawn, false, "Spawn", true, &Network::HandleSpawn},
    {MsgKind::Destroy, false, "Destroy", true, &Network::HandleDestroy},
    {MsgKind::Owner, false, "Owner", true, &Network::HandleOwner},
    {MsgKind::State, false, "State", false, &Network::HandleState},
    {MsgKind::Rpc, false, "Rpc", false, &Network::HandleRpc},
    {MsgKind::TargetRpc, false, "TargetRpc", false, &Network::HandleTargetRpc},
    {MsgKind::Command, false, "Command", false, &Network::HandleCommandOnClient},
    {MsgKind::Refused, false, "Refused", true, &Network::HandleRefused},
    {MsgKind::Ready, false, "Ready", false, &Network::HandleNotForClient},
    // arriving at the server
    {MsgKind::Ready, true, "Ready", true, &Network::HandleReady},
    {MsgKind::Command, true, "Command", false, &Network::HandleCommand},
    {MsgKind::Rpc, true, "Rpc", false, &Network::HandleRpcOnServer},
    {MsgKind::TargetRpc, true, "TargetRpc", false, &Network::HandleRpcOnServer},
    {MsgKind::SceneChange, true, "SceneChange", false, &Network::HandleNotForServer},
    {MsgKind::SpawnBegin, true, "SpawnBegin", false, &Network::HandleNotForServer},
    {MsgKind::SpawnEnd, true, "SpawnEnd", false, &Network::HandleNotForServer},
    {MsgKind::Spawn, true, "Spawn", false, &Network::HandleNotForServer},
    {MsgKind::Destroy, true, "Destroy", false, &Network::HandleNotForServer},
    {MsgKind::Owner, true, "Owner", false, &Network::HandleNotForServer},
    {MsgKind::State, true, "State", false, &Network::HandleNotForServer},
    {MsgKind::Refused, true, "Refused", false, &Network::HandleNotForServer},
};

std::string NetworkConnection::Describe() const {
  return "connection " + std::to_string(id_) + " (" + address_ + ")";
}

Network::Network(Runtime& runtime) : runtime_(runtime), transportFactory_(CreateEnetTransport) {
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::AfterInput, [this] { Receive(); }));
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::EndOfFrame, [this] { Flush(); }));
  hooks_.push_back(runtime_.AddPhaseHook(FramePhase::Shutdown, [this] {
    StopClient();
    StopServer();
  }));
  hooks_.push_back(runtime_.AddSceneLoadedHandler([this](const std::string& name) { OnSceneLoaded(name); }));
}

Network::~Network() {
  for (Runtime::HookId hook : hooks_) runtime_.RemovePhaseHook(hook);
  CloseClientTransport();
  CloseServerTransport();
}

// ---------------- starting and stopping ----------------

bool Network::StartServer(const ServerOptions& options) {
  if (serverActive_) {
    runtime_.GetLog().Warning("StartServer: the server already runs");
    return false;
  }
  if (clientActive_) {
    runtime_.GetLog().Error("StartServer: this machine runs a client of another server");
    return false;
  }
  maxConnections_ = std::max(1, options.maxConnections);
  serverTransport_ = transportFactory_ ? transportFactory_() : nullptr;
  // One peer more than allowed, so that a client over the limit is answered and refused at once.
  if (!serverTransport_ ||
      !serverTransport_->Listen(options.bindAddress, options.port, static_cast<size_t>(maxConnections_) + 1)) {
    runtime_.GetLog().Error("Server could not listen on port " + std::to_string(options.port));
    CloseServerTransport();
    return false;
  }
  serverActive_ = true;
  nextConnectionId_ = 1;
  networkScene_ = runtime_.ActiveSceneName();
  serverSceneLoading_ = false;
  runtime_.GetLog().Info("Server listening on port " + std::to_string(serverTransport_->LocalPort()));
  AssignMissingSceneIds();
  SpawnSceneObjects();
  return true;
}

void Network::StopServer() {
  if (!serverActive_) return;
  if (localConnection_) StopClient();
  for (auto& [netId, ref] : spawned_) {
    if (NetworkIdentity* identity = ref.Get()) {
      for (NetworkBehaviour* behaviour : identity->Behaviours())
        if (behaviour) *behaviour->live_ = NetworkBehaviour::Live{};
      uint32_t sceneId = identity->live_->sceneId;
      *identity->live_ = NetworkIdentity::Live{};
      identity->live_->sceneId = sceneId;
    }
  }
  spawned_.clear();
  for (auto& connection : connections_) retired_.push_back(std::move(connection));
  connections_.clear();
  localConnection_ = nullptr;
  commandSender_ = nullptr;
  serverActive_ = false;
  serverSceneLoading_ = false;
  networkScene_.clear();
  CloseServerTransport();
}

uint16_t Network::ServerPort() const { return serverTransport_ ? serverTransport_->LocalPort() : 0; }

void Network::CloseServerTransport() {
  if (!serverTransport_) return;
  serverTransport_->Close();
  TransportCounters counters = serverTransport_->Counters();
  closedCounters_.payloadBytes += counters.payloadBytes;
  closedCounters_.fullBytes += counters.fullBytes;
  closedCounters_.datagrams += counters.datagrams;
  serverTransport_.reset();
}

void Network::CloseClientTransport() {
  if (!clientTransport_) return;
  clientTransport_->Flush(runtime_.GetClock().time);
  clientTransport_->Close();
  TransportCounters counters = clientTransport_->Counters();
  closedCounters_.payloadBytes += counters.payloadBytes;
  closedCounters_.fullBytes += counters.fullBytes;
  closedCounters_.datagrams += counters.datagrams;
  clientTransport_.reset();
}

std::vector<NetworkConnection*> Network::Connections() const {
  std::vector<NetworkConnection*> result;
  for (const auto& connection : connections_) result.push_back(connection.get());
  return result;
}

NetworkConnection* Network::FindConnection(int connectionId) const {
  for (const auto& connection : connections_)
    if (connection->id_ == connectionId) return connection.get();
  return nullptr;
}

NetworkConnection* Network::ConnectionToServer() const {
  if (!clientActive_) return nullptr;
  return localConnection_ ? localConnection_ : serverConnection_.get();
}

bool Network::Alive(const NetworkConnection* connection) const {
  if (!connection) return false;
  if (connection == serverConnection_.get()) return true;
  return std::any_of(connections_.begin(), connections_.end(),
                     [&](const auto& owned) { return owned.get() == connection; });
}

NetworkConnection& Network::AddConnection(PeerId peer, std::string address, bool local) {
  auto connection = std::make_unique<NetworkConnection>();
  connection->id_ = local ? 0 : nextConnectionId_++;
  connection->peer_ = peer;
  connection->address_ = std::move(address);
  connection->local_ = local;
  NetworkConnection& result = *connection;
  if (local) connections_.insert(connections_.begin(), std::move(connection));
  else connections_.push_back(std::move(connection));
  return result;
}

void Network::Disconnect(NetworkConnection& connection) {
  if (!Alive(&connection) || connection.closing_) return;
  if (connection.local_) {
    StopClient();
    return;
  }
  connection.closing_ = true;
  if (!dispatching_) SweepClosing();
}

void Network::Refuse(NetworkConnection& connection, const std::string& reason) {
  if (!Alive(&connection) || connection.closing_ || connection.refusedAt_ >= 0) return;
  if (connection.local_) {
    runtime_.GetLog().Error("Refuse: the host's own connection cannot be turned away (" + reason + ")");
    return;
  }
  runtime_.GetLog().Warning("Refusing " + connection.Describe() + ": " + reason);
  NetWriter message;
  message.WritePacked(static_cast<uint32_t>(MsgKind::Refused));
  message.WriteString(reason);
  Send(connection, 0, message, NameHash("Refused"), "Refused");
  connection.ready_ = false;
  connection.refusedAt_ = runtime_.GetClock().time;
}

void Network::HandleRefused(NetworkConnection& from, NetReader& reader) {
  std::string reason;
  if (!reader.ReadString(reason) || !reader.AtEnd())
    return Reject(from, "Refused", reader.Ok() ? "bytes after the message" : reader.Error());
  refusalReason_ = reason.empty() ? "refused by the server" : reason;
  runtime_.GetLog().Warning("Client: the server refused this connection: " + refusalReason_);
  from.closing_ = true;
}

void Network::SweepClosing() {
  if (serverConnection_ && serverConnection_->closing_) {
    NetworkConnection& server = *serverConnection_;
    if (listener_) listener_->ClientDisconnected(server);
    // A server that keeps sending bad messages is left whatever the listener did.
    if (serverConnection_.get() == &server) StopClient();
    return;
  }
  for (;;) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->closing_; });
    if (it == connections_.end()) return;
    NetworkConnection& connection = **it;
    if (serverTransport_) serverTransport_->Disconnect(connection.peer_);
    ServerDisconnected(connection);
  }
}

// ---------------- the frame ----------------

void Network::Receive() {
  double now = runtime_.GetClock().time;
  std::vector<TransportEvent> events;
  if (serverTransport_) {
    serverTransport_->Service(now, events);
    for (TransportEvent& event : events) {
      if (!serverTransport_) break;
      HandleServerEvent(event);
      SweepClosing();
    }
  }
  events.clear();
  if (clientTransport_) {
    clientTransport_->Service(now, events);
    for (TransportEvent& event : events) {
      if (!clientTransport_) break;
      HandleClientEvent(event);
      SweepClosing();
    }
  }
  retired_.clear();
}

void Network::HandleServerEvent(TransportEvent& event) {
  if (event.type == TransportEvent::Type::Connected) {
    ServerConnected(event.peer);
    return;
  }
  auto it = std::find_if(connections_.begin(), connections_.end(),
                         [&](const auto& c) { return !c->local_ && c->peer_ == event.peer; });
  if (it == connections_.end()) return;
  NetworkConnection& connection = **it;
  if (event.type == TransportEvent::Type::Disconnected) {
    runtime_.GetLog().Info("Server: " + connection.Describe() + " disconnected");
    ServerDisconnected(connection);
    return;
  }
  connection.stats_.bytesReceived += event.data.size();
  Dispatch(connection, true, event.data);
}

void Network::HandleClientEvent(TransportEvent& event) {
  if (!serverConnection_ || event.peer != serverConnection_->peer_) return;
  NetworkConnection& server = *serverConnection_;
  switch (event.type) {
    case TransportEvent::Type::Connected:
      clientConnected_ = true;
      runtime_.GetLog().Info("Client: connected to " + server.address_);
      if (listener_) listener_->ClientConnected(server);
      return;
    case TransportEvent::Type::Disconnected:
      runtime_.GetLog().Info("Client: disconnected from " + server.address_);
      clientConnected_ = false;
      if (listener_) listener_->ClientDisconnected(server);
      else StopClient();
      return;
    case TransportEvent::Type::Received:
      server.stats_.bytesReceived += event.data.size();
      Dispatch(server, false, event.data);
      return;
  }
}

void Network::Dispatch(NetworkConnection& from, bool serverSide, std::span<const uint8_t> packet) {
  if (serverSide && from.refusedAt_ >= 0) return;  // turned away: nothing it says counts any more
  dispatching_ = true;
  NetReader packetReader(packet);
  while (!packetReader.AtEnd() && !from.closing_ && Alive(&from)) {
    uint32_t length;
    NetReader message;
    if (!packetReader.ReadPacked(length) || !packetReader.ReadBlock(length, message)) {
      Reject(from, "packet", std::string(packetReader.Error()) + " in a message's length");
      break;
    }
    from.stats_.messagesReceived++;
    uint32_t kind;
    if (!message.ReadPacked(kind)) {
      Reject(from, "message", message.Error());
      continue;
    }
    const Handler* handler = nullptr;
    for (const Handler& candidate : kHandlers)
      if (static_cast<uint32_t>(candidate.kind) == kind && candidate.serverSide == serverSide) handler = &candidate;
    if (!handler) {
      Reject(from, "message of kind " + std::to_string(kind), "unknown kind");
      continue;
    }
    if (handler->counted) Count(received_, NameHash(handler->name), handler->name, length);
    (this->*handler->handle)(from, message);
  }
  dispatching_ = false;
}

void Network::Reject(NetworkConnection& from, const std::string& message, const std::string& why) {
  from.stats_.malformed++;
  runtime_.GetLog().Warning("Dropped a message from " + from.Describe() + ": " + message + ": " + why);
  double now = runtime_.GetClock().time;
  from.malformedTimes_.push_back(now);
  while (!from.malformedTimes_.empty() && from.malformedTimes_.front() <= now - 1.0) from.malformedTimes_.pop_front();
  if (!from.closing_ && from.malformedTimes_.size() > static_cast<size_t>(settings_.malformedPerSecond)) {
    runtime_.GetLog().Error("Disconnecting " + from.Describe() + ": more than " +
                            std::to_string(settings_.malformedPerSecond) + " bad messages in a second");
    from.closing_ = true;
  }
}

void Network::Send(NetworkConnection& to, uint8_t channel, const NetWriter& message, uint32_t key,
                   const std::string& name) {
  if (to.local_ || to.closing_) return;
  assert(channel < kChannelCount);
  size_t framed = PackedSize(static_cast<uint32_t>(message.Size())) + message.Size();
  auto& packets = to.channels_[channel].packets;
  if (packets.empty() || (!packets.back().empty() && packets.back().size() + framed > kPacketBytes))
    packets.emplace_back();
  NetWriter frame;
  frame.WritePacked(static_cast<uint32_t>(message.Size()));
  std::vector<uint8_t>& packet = packets.back();
  packet.insert(packet.end(), frame.Bytes().begin(), frame.Bytes().end());
  packet.insert(packet.end(), message.Bytes().begin(), message.Bytes().end());
  to.stats_.messagesSent++;
  to.stats_.bytesSent += framed;
  Count(sent_, key, name, framed);
}

void Network::SendToReady(const NetworkIdentity& identity, uint8_t channel, const NetWriter& message, uint32_t key,
                          const std::string& name) {
  if (identity.ServerOnly) return;
  for (const auto& connection : connections_)
    if (connection->ready_ && !connection->local_) Send(*connection, channel, message, key, name);
}

void Network::Flush() {
  double now = runtime_.GetClock().time;
  if (serverActive_) FlushState();
  auto flushConnection = [&](NetworkConnection& connection, Transport& transport) {
    for (uint8_t channel = 0; channel < kChannelCount; ++channel) {
      for (const auto& packet : connection.channels_[channel].packets)
        if (!packet.empty()) transport.Send(connection.peer_, channel, packet);
      connection.channels_[channel].packets.clear();
    }
  };
  if (serverTransport_) {
    for (const auto& connection : connections_)
      if (!connection->local_) flushConnection(*connection, *serverTransport_);
    serverTransport_->Flush(now);
    for (const auto& connection : connections_)
      if (connection->refusedAt_ >= 0 && now >= connection->refusedAt_ + kRefuseGrace) connection->closing_ = true;
    SweepClosing();
  }
  if (clientTransport_ && serverConnection_) {
    flushConnection(*serverConnection_, *clientTransport_);
    clientTransport_->Flush(now);
  }
}

// ---------------- scenes ----------------

void Network::OnSceneLoaded(const std::string& sceneName) {
  if (!runtime_.LoadedScenes().empty()) AssignSceneIds(*runtime_.LoadedScenes().front());
  scenesWithIds_.clear();
  for (const auto& scene : runtime_.LoadedScenes()) scenesWithIds_.insert(scene.get());
  if (serverActive_ && serverSceneLoading_ && sceneName == networkScene_) {
    serverSceneLoading_ = false;
    SpawnSceneObjects();
    if (listener_) listener_->ServerSceneLoaded(sceneName);
    std::vector<NetworkConnection*> waiting;
    for (const auto& connection : connections_)
      if (connection->readyPending_) waiting.push_back(connection.get());
    for (NetworkConnection* connection : waiting) {
      if (!Alive(connection)) continue;
      connection->readyPending_ = false;
      ConnectionReady(*connection);
    }
    if (localConnection_ && clientActive_ && !clientLoadedScene_) ClientSceneLoaded();
  } else if (clientActive_ && !localConnection_ && !clientSceneLoading_.empty() && sceneName == clientSceneLoading_) {
    clientSceneLoading_.clear();
    ClientSceneLoaded();
  }
}

void Network::AssignMissingSceneIds() {
  for (const auto& scene : runtime_.LoadedScenes())
    if (scenesWithIds_.insert(scene.get()).second) AssignSceneIds(*scene);
}

namespace {
void CollectPlaced(GameObject& object, const std::string& path, std::vector<std::pair<NetworkIdentity*, std::string>>& out) {
  if (NetworkIdentity* identity = object.GetComponent<NetworkIdentity>()) out.emplace_back(identity, path);
  for (const auto& child : object.Children()) CollectPlaced(*child, path + "/" + child->Name(), out);
}
}  // namespace

// Every machine loads the same scene file, so the scene's name and each placed object's path (with
// a count for objects of the same path) give the same id everywhere.
void Network::AssignSceneIds(Scene& scene) {
  std::vector<std::pair<NetworkIdentity*, std::string>> placed;
  for (const auto& root : scene.Roots()) CollectPlaced(*root, root->Name(), placed);
  std::map<std::string, int> seen;
  std::set<uint32_t> used;
  for (auto& [identity, path] : placed) {
    int occurrence = seen[path]++;
    if (identity->live_->netId != 0 || identity->live_->sceneId != 0) {
      used.insert(identity->live_->sceneId);
      continue;
    }
    std::string key = scene.Name() + ":" + path + (occurrence ? "#" + std::to_string(occurrence) : "");
    uint32_t id = NameHash(key);
    if (id == 0 || id == kInvalidNetId) id = 1;
    if (!used.insert(id).second) {
      runtime_.GetLog().Error("Network: placed object '" + path + "' shares its scene id with another; it stays local");
      continue;
    }
    identity->live_->sceneId = id;
  }
}

// ---------------- objects and counters ----------------

NetworkIdentity* Network::FindIdentity(uint32_t netId) const {
  auto it = spawned_.find(netId);
  return it == spawned_.end() ? nullptr : it->second.Get();
}

GameObject* Network::FindObject(uint32_t netId) const {
  NetworkIdentity* identity = FindIdentity(netId);
  return identity ? &identity->GetGameObject() : nullptr;
}

void Network::RegisterSpawnable(const std::string& templateId) {
  if (!templateId.empty()) spawnables_.insert(templateId);
}

void Network::AddPendingRef(NetworkBehaviour& owner, const SyncEntry& entry, uint32_t netId) {
  pendingRefs_.push_back({Ref<NetworkBehaviour>(owner), &entry, netId});
}

void Network::ResolvePendingRefs(uint32_t netId, GameObject& object) {
  std::vector<PendingRef> due;
  std::erase_if(pendingRefs_, [&](const PendingRef& pending) {
    if (!pending.owner) return true;
    if (pending.netId != netId) return false;
    due.push_back(pending);
    return true;
  });
  for (const PendingRef& pending : due)
    if (NetworkBehaviour* owner = pending.owner.Get()) pending.entry->resolve(*owner, netId, object);
}

void Network::Count(std::unordered_map<uint32_t, MessageCounter>& counters, uint32_t key, const std::string& name,
                    size_t bytes) {
  MessageCounter& counter = counters[key];
  if (counter.name.empty()) counter.name = name;
  counter.count++;
  counter.bytes += bytes;
}

const MessageCounter* Network::SentCounter(const std::string& name) const {
  auto it = sent_.find(NameHash(name));
  return it == sent_.end() || it->second.name != name ? nullptr : &it->second;
}

const MessageCounter* Network::ReceivedCounter(const std::string& name) const {
  auto it = received_.find(NameHash(name));
  return it == received_.end() || it->second.name != name ? nullptr : &it->second;
}

uint64_t Network::UserBytesSent() const {
  uint64_t total = closedCounters_.payloadBytes;
  if (serverTransport_) total += serverTransport_->Counters().payloadBytes;
  if (clientTransport_) total += clientTransport_->Counters().payloadBytes;
  return total;
}

uint64_t Network::FullBytesSent() const {
  uint64_t total = closedCounters_.fullBytes;
  if (serverTransport_) total += serverTransport_->Counters().fullBytes;
  if (clientTransport_) total += clientTransport_->Counters().fullBytes;
  return total;
}

}  // namespace morkel
