// network_peers.cpp: the network's connections: transports and peers, the handshake (SceneChange,
// Ready, readiness), the receive point and message dispatch, bad-input counting, disconnects and
// refusals.
#include "runtime/net/network_peers.h"

#include "runtime/net/network_calls.h"
#include "runtime/net/network_replication.h"
#include "runtime/net/network_spawning.h"
#include "runtime/net/protocol.h"

#include <algorithm>

namespace morkel {

// ---------------- transports ----------------

bool Network::Peers::Listen(const ServerOptions& options) {
  // At least one connection is allowed even if the options ask for zero or fewer. Limits are set
  // before listening, and a missing factory ends in the same failure path as a port that cannot be
  // opened.
  maxConnections_ = std::max(1, options.maxConnections);
  serverTransport_ = net_.transportFactory_ ? net_.transportFactory_() : nullptr;
  if (serverTransport_) serverTransport_->SetLimits(net_.settings_.transport);
  // One peer more than allowed, so that a client over the limit is answered and refused at once.
  if (!serverTransport_ ||
      !serverTransport_->Listen(options.bindAddress, options.port, static_cast<size_t>(maxConnections_) + 1)) {
    net_.runtime_.GetLog().Error("Server could not listen on port " + std::to_string(options.port));
    CloseServerTransport();
    return false;
  }
  // Remote ids start at 1 because 0 belongs to the host's local connection (see AddConnection).
  nextConnectionId_ = 1;
  return true;
}

bool Network::Peers::Connect(const std::string& address, uint16_t port) {
  clientTransport_ = net_.transportFactory_ ? net_.transportFactory_() : nullptr;
  // Acknowledgements wait for the client's own sends, at most a send tick (the server acks at once).
  if (clientTransport_) clientTransport_->HoldAcknowledgements(net_.settings_.sendTick);
  std::optional<PeerId> peer = clientTransport_ ? clientTransport_->Connect(address, port) : std::nullopt;
  if (!peer) {
    net_.runtime_.GetLog().Error("Client could not connect to " + address + ":" + std::to_string(port));
    CloseClientTransport();
    return false;
  }
  // A reason left from an earlier refusal must not be read as belonging to this attempt.
  refusalReason_.clear();
  // True from here means only that the attempt has begun. clientConnected_ turns true when
  // HandleClientEvent sees the Connected event, which it matches by the peer id stored here.
  serverConnection_ = std::make_unique<NetworkConnection>();
  serverConnection_->peer_ = *peer;
  serverConnection_->address_ = address + ":" + std::to_string(port);
  return true;
}

// Keeps the totals of transports about to be destroyed. The three ...Sent methods add the live
// transports to these sums, so their results do not fall back when a session ends.
void Network::Peers::AddCounters(const Transport& transport) {
  TransportCounters counters = transport.Counters();
  closedCounters_.payloadBytes += counters.payloadBytes;
  closedCounters_.fullBytes += counters.fullBytes;
  closedCounters_.datagrams += counters.datagrams;
}

void Network::Peers::CloseServerTransport() {
  turnedAway_.clear();
  if (!serverTransport_) return;
  // Counters are read after Close and before the reset, so what the transport counted up to its
  // end is kept, and nothing is counted twice.
  serverTransport_->Close();
  AddCounters(*serverTransport_);
  serverTransport_.reset();
}

void Network::Peers::CloseClientTransport() {
  if (!clientTransport_) return;
  // Flushed before closing so that sends still waiting, such as a last message or held
  // acknowledgements, get their chance to leave.
  clientTransport_->Flush(net_.runtime_.GetClock().time);
  clientTransport_->Close();
  AddCounters(*clientTransport_);
  clientTransport_.reset();
}

uint64_t Network::Peers::UserBytesSent() const {
  uint64_t total = closedCounters_.payloadBytes;
  if (serverTransport_) total += serverTransport_->Counters().payloadBytes;
  if (clientTransport_) total += clientTransport_->Counters().payloadBytes;
  return total;
}

uint64_t Network::Peers::FullBytesSent() const {
  uint64_t total = closedCounters_.fullBytes;
  if (serverTransport_) total += serverTransport_->Counters().fullBytes;
  if (clientTransport_) total += clientTransport_->Counters().fullBytes;
  return total;
}

uint64_t Network::Peers::DatagramsSent() const {
  uint64_t total = closedCounters_.datagrams;
  if (serverTransport_) total += serverTransport_->Counters().datagrams;
  if (clientTransport_) total += clientTransport_->Counters().datagrams;
  return total;
}

// ---------------- connections ----------------

NetworkConnection* Network::Peers::Find(int connectionId) const {
  for (const auto& connection : connections_)
    if (connection->id_ == connectionId) return connection.get();
  return nullptr;
}

NetworkConnection* Network::Peers::ToServer() const {
  if (!net_.clientActive_) return nullptr;
  // A host talks to its server through the local connection; serverConnection_ serves a client of
  // a remote server.
  return localConnection_ ? localConnection_ : serverConnection_.get();
}

bool Network::Peers::Alive(const NetworkConnection* connection) const {
  // Without this test a null argument would equal an empty serverConnection_ and count as alive.
  // The pointer is only compared, not followed, so a stale one may be passed.
  if (!connection) return false;
  if (connection == serverConnection_.get()) return true;
  return std::any_of(connections_.begin(), connections_.end(),
                     [&](const auto& owned) { return owned.get() == connection; });
}

NetworkConnection& Network::Peers::AddConnection(PeerId peer, std::string address, bool local) {
  auto connection = std::make_unique<NetworkConnection>();
  // The local connection has id 0 and does not use up a number: the first remote client gets 1,
  // the next 2.
  connection->id_ = local ? 0 : nextConnectionId_++;
  connection->peer_ = peer;
  connection->address_ = std::move(address);
  connection->local_ = local;
  // The reference outlasts the move and any growth of the vector, since the vector holds owning
  // pointers and the object itself stays where it is.
  NetworkConnection& result = *connection;
  // In front, so that loops over connections_ come to the host's own client first.
  if (local) connections_.insert(connections_.begin(), std::move(connection));
  else connections_.push_back(std::move(connection));
  return result;
}

NetworkConnection& Network::Peers::AddLocal() {
  NetworkConnection& local = AddConnection(0, "local", true);
  localConnection_ = &local;
  return local;
}

void Network::Peers::RetireAll() {
  // Moved rather than destroyed, because a stop may be called from inside a message handler or
  // callback that still holds a reference to one of them. Receive frees them once its events are
  // done.
  for (auto& connection : connections_) retired_.push_back(std::move(connection));
  connections_.clear();
  localConnection_ = nullptr;
}

void Network::Peers::RetireServer() {
  if (serverConnection_) retired_.push_back(std::move(serverConnection_));
}

// ---------------- the frame ----------------

void Network::Peers::Receive() {
  double now = net_.runtime_.GetClock().time;
  std::vector<TransportEvent> events;
  if (serverTransport_) {
    serverTransport_->Service(now, events);
    for (TransportEvent& event : events) {
      // Handling an event can stop the server and reset its transport; the events left over then
      // have nothing to act on.
      if (!serverTransport_) break;
      HandleServerEvent(event);
      // Connections marked as closing during the event are removed before the next event is looked
      // at.
      SweepClosing();
    }
  }
  // The vector is shared by both transports, so server events must be gone before the client's are
  // gathered.
  events.clear();
  if (clientTransport_) {
    clientTransport_->Service(now, events);
    for (TransportEvent& event : events) {
      if (!clientTransport_) break;
      HandleClientEvent(event);
      SweepClosing();
    }
  }
  // No event is being handled any more, so no handler further up this call still uses a retired
  // connection.
  retired_.clear();
}

void Network::Peers::HandleServerEvent(TransportEvent& event) {
  if (event.type == TransportEvent::Type::Connected) {
    PeerConnected(event.peer);
    return;
  }
  // Forgetting the peer keeps CloseRefused from disconnecting it again later.
  if (event.type == TransportEvent::Type::Disconnected)  // a peer turned away that went of itself
    std::erase_if(turnedAway_, [&](const std::pair<PeerId, double>& peer) { return peer.first == event.peer; });
  // The local connection carries peer id 0 without having a transport peer, so it is left out of
  // the match. Peers turned away for a full server have no entry here, and their packets end at
  // the check below.
  auto it = std::find_if(connections_.begin(), connections_.end(),
                         [&](const auto& c) { return !c->local_ && c->peer_ == event.peer; });
  if (it == connections_.end()) return;
  NetworkConnection& connection = **it;
  if (event.type == TransportEvent::Type::Disconnected) {
    net_.runtime_.GetLog().Info("Server: " + connection.Describe() + " disconnected");
    ServerDisconnected(connection);
    return;
  }
  connection.stats_.bytesReceived += event.data.size();
  Dispatch(connection, true, event.data);
}

void Network::Peers::HandleClientEvent(TransportEvent& event) {
  // Events of a peer other than the current server's are ignored.
  if (!serverConnection_ || event.peer != serverConnection_->peer_) return;
  NetworkConnection& server = *serverConnection_;
  NetworkListener* listener = net_.listener_;
  switch (event.type) {
    case TransportEvent::Type::Connected:
      net_.clientConnected_ = true;
      net_.runtime_.GetLog().Info("Client: connected to " + server.address_);
      if (listener) listener->ClientConnected(server);
      return;
    case TransportEvent::Type::Disconnected:
      net_.runtime_.GetLog().Info("Client: disconnected from " + server.address_);
      // Cleared before the callback, so the listener already sees the client as disconnected. With
      // a listener, stopping the client is its task, as NetworkManager does by default; without
      // one it happens here.
      net_.clientConnected_ = false;
      if (listener) listener->ClientDisconnected(server);
      else net_.StopClient();
      return;
    case TransportEvent::Type::Received:
      server.stats_.bytesReceived += event.data.size();
      Dispatch(server, false, event.data);
      return;
  }
}

// A packet is a run of messages, each a packed length followed by that many bytes, which begin
// with the packed kind. Every message gets its own reader over its block, so a handler that reads
// too little or fails does not shift the start of the next one.
void Network::Peers::Dispatch(NetworkConnection& from, bool serverSide, std::span<const uint8_t> packet) {
  if (serverSide && from.refusedAt_ >= 0) return;  // turned away: nothing it says counts any more
  dispatching_ = true;
  NetReader packetReader(packet);
  // A handler may close or retire the sender. Reading closing_ is still valid then, because
  // retired connections are kept until the end of Receive.
  while (!packetReader.AtEnd() && !from.closing_ && Alive(&from)) {
    uint32_t length;
    NetReader message;
    if (!packetReader.ReadPacked(length) || !packetReader.ReadBlock(length, message)) {
      // With the length unreadable, the start of the next message is unknown, so the rest of the
      // packet is given up. The later failures continue instead, as their block has already been
      // passed over.
      Reject(from, "packet", std::string(packetReader.Error()) + " in a message's length");
      break;
    }
    from.stats_.messagesReceived++;
    uint32_t kind;
    if (!message.ReadPacked(kind)) {
      Reject(from, "message", message.Error());
      continue;
    }
    const Handler* handler = FindHandler(kind, serverSide);
    if (!handler) {
      Reject(from, "message of kind " + std::to_string(kind), "unknown kind");
      continue;
    }
    if (handler->counted) net_.Count(net_.received_, NameHash(handler->name), handler->name, length);
    handler->handle(net_, from, message);
  }
  dispatching_ = false;
}

// Ends both kinds of refusal once kRefuseGrace has passed, time in which the reason can reach the
// client. Connections refused by Refuse are marked and swept like any closing one; peers turned
// away at a full server have no connection and are disconnected on the transport directly.
void Network::Peers::CloseRefused(double now) {
  for (const auto& connection : connections_)
    if (connection->refusedAt_ >= 0 && now >= connection->refusedAt_ + kRefuseGrace) connection->closing_ = true;
  std::erase_if(turnedAway_, [&](const std::pair<PeerId, double>& peer) {
    if (now < peer.second + kRefuseGrace) return false;
    if (serverTransport_) serverTransport_->Disconnect(peer.first);
    return true;
  });
  SweepClosing();
}

// ---------------- bad input, disconnects, refusals ----------------

void Network::Peers::Reject(NetworkConnection& from, const std::string& message, const std::string& why) {
  // Keeps the times of the last second's bad messages and closes the sender when they exceed the
  // limit. With a limit of 2, bad messages at 10.0, 10.4 and 10.9 make three and close it; with
  // the third at 11.0 the first has just expired, two remain and the sender stays.
  Log& log = net_.runtime_.GetLog();
  int allowed = net_.settings_.malformedPerSecond;
  from.stats_.malformed++;
  log.Warning("Dropped a message from " + from.Describe() + ": " + message + ": " + why);
  double now = net_.runtime_.GetClock().time;
  from.malformedTimes_.push_back(now);
  while (!from.malformedTimes_.empty() && from.malformedTimes_.front() <= now - 1.0) from.malformedTimes_.pop_front();
  if (!from.closing_ && from.malformedTimes_.size() > static_cast<size_t>(allowed)) {
    log.Error("Disconnecting " + from.Describe() + ": more than " + std::to_string(allowed) +
              " bad messages in a second");
    // Only marked here: Reject runs inside Dispatch, whose loop stops at this flag, and the sweep
    // after the event does the removal.
    from.closing_ = true;
  }
}

void Network::Peers::Disconnect(NetworkConnection& connection) {
  if (!Alive(&connection) || connection.closing_) return;
  // The host's own client has no transport peer to drop, so its client side is stopped instead.
  if (connection.local_) {
    net_.StopClient();
    return;
  }
  connection.closing_ = true;
  // During a dispatch the sender's message is still being handled, so removal waits for the sweep
  // in Receive.
  if (!dispatching_) SweepClosing();
}

void Network::Peers::Refuse(NetworkConnection& connection, const std::string& reason) {
  // A second refusal is ignored, so the first reason and its grace time stand.
  if (!Alive(&connection) || connection.closing_ || connection.refusedAt_ >= 0) return;
  if (connection.local_) {
    net_.runtime_.GetLog().Error("Refuse: the host's own connection cannot be turned away (" + reason + ")");
    return;
  }
  net_.runtime_.GetLog().Warning("Refusing " + connection.Describe() + ": " + reason);
  NetWriter message;
  message.WritePacked(static_cast<uint32_t>(MsgKind::Refused));
  message.WriteString(reason);
  net_.replication_->Send(connection, 0, message, NameHash("Refused"), "Refused");
  connection.ready_ = false;
  // Starts the grace time. From a value of 0 or more on, Dispatch drops whatever the peer sends,
  // and CloseRefused closes it later.
  connection.refusedAt_ = net_.runtime_.GetClock().time;
}

void Network::Peers::HandleRefused(NetworkConnection& from, NetReader& reader) {
  std::string reason;
  if (!reader.ReadString(reason) || !reader.AtEnd())
    return Reject(from, "Refused", reader.Ok() ? "bytes after the message" : reader.Error());
  // Stored before the connection closes, so that a listener told of the disconnect can already
  // read it. An empty reason gets a default text, so a non-empty refusalReason_ marks a refusal.
  refusalReason_ = reason.empty() ? "refused by the server" : reason;
  net_.runtime_.GetLog().Warning("Client: the server refused this connection: " + refusalReason_);
  from.closing_ = true;
}

void Network::Peers::SweepClosing() {
  if (serverConnection_ && serverConnection_->closing_) {
    NetworkConnection& server = *serverConnection_;
    // The callback may stop the client itself, and NetworkManager's default does. The comparison
    // below then finds another or no connection and does not stop a second time.
    if (net_.listener_) net_.listener_->ClientDisconnected(server);
    // A server that keeps sending bad messages is left whatever the listener did.
    if (serverConnection_.get() == &server) net_.StopClient();
    return;
  }
  for (;;) {
    // Searched from the start on each pass, because ServerDisconnected erases the entry and its
    // callbacks may change the list, which would spoil a kept iterator.
    auto it = std::find_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->closing_; });
    if (it == connections_.end()) return;
    NetworkConnection& connection = **it;
    if (serverTransport_) serverTransport_->Disconnect(connection.peer_);
    ServerDisconnected(connection);
  }
}

void Network::Peers::ServerDisconnected(NetworkConnection& connection) {
  // The listener goes first, while the connection's objects still exist for it to look at.
  if (net_.listener_) net_.listener_->ServerDisconnected(connection);
  net_.spawning_->DestroyConnectionObjects(connection);
  net_.calls_->ConnectionGone(connection);
  if (localConnection_ == &connection) localConnection_ = nullptr;
  // Looked up only now, since the callback may have changed connections_ or stopped the server,
  // which would already have retired the connection.
  auto it = std::find_if(connections_.begin(), connections_.end(), [&](const auto& c) { return c.get() == &connection; });
  if (it == connections_.end()) return;
  retired_.push_back(std::move(*it));
  connections_.erase(it);
}

// ---------------- handshake ----------------

void Network::Peers::PeerConnected(PeerId peer) {
  std::string address = serverTransport_->PeerAddress(peer);
  if (Full()) {
    net_.runtime_.GetLog().Warning("Server: refused " + address + ": the server is full (" +
                                   std::to_string(maxConnections_) + " connections)");
    // Told why, as any refusal, so that its player reads "full" rather than a lost connection. The
    // transport's spare slots hold it meanwhile; nothing it sends is read.
    NetWriter message;
    message.WritePacked(static_cast<uint32_t>(MsgKind::Refused));
    message.WriteString("the server is full");
    // There is no NetworkConnection to send through, so the length and message are framed by hand
    // in the layout that Dispatch reads.
    NetWriter packet;
    packet.WritePacked(static_cast<uint32_t>(message.Size()));
    packet.WriteRaw(message.View());
    serverTransport_->Send(peer, kReliableChannel, packet.View());
    turnedAway_.emplace_back(peer, net_.runtime_.GetClock().time);
    return;
  }
  NetworkConnection& connection = AddConnection(peer, std::move(address), false);
  net_.runtime_.GetLog().Info("Server: " + connection.Describe() + " connected");
  // Sent before the callback, so the scene goes ahead of whatever the listener sends on the same
  // channel.
  SendSceneChange(connection, net_.networkScene_);
  if (net_.listener_) net_.listener_->ServerConnected(connection);
}

void Network::Peers::SendSceneChange(NetworkConnection& to, const std::string& sceneName) {
  NetWriter message;
  BeginMessage(message, static_cast<uint8_t>(MsgKind::SceneChange));
  message.WriteString(sceneName);
  net_.replication_->Send(to, kReliableChannel, message, NameHash("SceneChange"), "SceneChange");
}

void Network::Peers::HandleReady(NetworkConnection& from, NetReader& reader) {
  if (!reader.AtEnd()) {
    Reject(from, "Ready", "bytes after the message");
    return;
  }
  // A repeated Ready from a connection that is already ready has no effect, so it gets neither a
  // second player nor a second set of spawned objects.
  if (!from.ready_) ConnectionReady(from);
}

void Network::Peers::ConnectionReady(NetworkConnection& connection) {
  if (net_.serverSceneLoading_) {
    // While the server's own scene is loading, readiness is only noted; ReadyWaiting takes it up
    // again.
    connection.readyPending_ = true;
    return;
  }
  // With a listener, the connection becomes ready only if the listener calls SetClientReady, as
  // NetworkManager::OnServerReady does.
  if (net_.listener_) net_.listener_->ServerReady(connection);
  else SetClientReady(connection);
}

void Network::Peers::ReadyWaiting() {
  // Gathered first, because ConnectionReady calls the listener, which may add or remove
  // connections during the walk. For the same reason each one is checked with Alive before use.
  std::vector<NetworkConnection*> waiting;
  for (const auto& connection : connections_)
    if (connection->readyPending_) waiting.push_back(connection.get());
  for (NetworkConnection* connection : waiting) {
    if (!Alive(connection)) continue;
    // Cleared before the call, so that ConnectionReady can set it again if another scene load has
    // begun meanwhile.
    connection->readyPending_ = false;
    ConnectionReady(*connection);
  }
}

void Network::Peers::SetClientReady(NetworkConnection& connection) {
  if (!net_.serverActive_ || connection.ready_ || !Alive(&connection)) return;
  // Set before any objects are handled, so a nested call for the same connection returns at the
  // guard above.
  connection.ready_ = true;
  if (connection.local_) net_.spawning_->StartHostClient();
  else net_.replication_->SendSpawned(connection);
}

void Network::Peers::SetAllNotReady() {
  for (const auto& connection : connections_) connection->ready_ = false;
  // On a host, this process's client flags are reset too; otherwise ClientReady would return early
  // and the local client could not become ready in the new scene.
  if (localConnection_) {
    net_.clientReady_ = false;
    net_.clientLoadedScene_ = false;
  }
}

void Network::Peers::ClientReady() {
  if (!net_.clientActive_ || net_.clientReady_) return;
  net_.clientReady_ = true;
  // A host's client reaches the server by a direct call, with no message.
  if (localConnection_) {
    ConnectionReady(*localConnection_);
    return;
  }
  if (!serverConnection_) return;
  NetWriter message;
  // The kind is the whole message; HandleReady rejects one with anything after it.
  message.WritePacked(static_cast<uint8_t>(MsgKind::Ready));
  net_.replication_->Send(*serverConnection_, kReliableChannel, message, NameHash("Ready"), "Ready");
}

void Network::Peers::HandleNotForClient(NetworkConnection& from, NetReader&) {
  // Handled as bad input, so a peer that keeps sending kinds meant for the other side runs into
  // the limit in Reject and is disconnected.
  Reject(from, "message", "a server does not send this kind");
}

void Network::Peers::HandleNotForServer(NetworkConnection& from, NetReader&) {
  Reject(from, "message", "a client may not send this kind");
}

}  // namespace morkel
