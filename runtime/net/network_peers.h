// network_peers.h: the network's connections (private to runtime/net): the transports and their
// peers, the connection handshake up to readiness, disconnects and refusals, the receive point that
// hands each arriving message to its handler, and the count of bad messages per connection.
#pragma once

#include "runtime/net/network.h"

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace morkel {

class Network::Peers {
 public:
  explicit Peers(Network& network) : net_(network) {}

  // ---- transports ----
  // The server's transport, listening; false (logged) when it cannot.
  bool Listen(const ServerOptions& options);
  // The client's transport and its connection to the server; false (logged) when it cannot connect.
  bool Connect(const std::string& address, uint16_t port);
  void CloseServerTransport();
  void CloseClientTransport();
  Transport* ServerTransport() const { return serverTransport_.get(); }
  Transport* ClientTransport() const { return clientTransport_.get(); }
  bool TransportStarted() const { return serverTransport_ || clientTransport_; }
  uint16_t ServerPort() const { return serverTransport_ ? serverTransport_->LocalPort() : 0; }
  uint64_t UserBytesSent() const;
  uint64_t FullBytesSent() const;
  uint64_t DatagramsSent() const;

  // ---- connections ----
  int MaxConnections() const { return maxConnections_; }
  bool Full() const { return connections_.size() >= static_cast<size_t>(maxConnections_); }
  // The server's connections, the host's own one first when there is one.
  const std::vector<std::unique_ptr<NetworkConnection>>& List() const { return connections_; }
  NetworkConnection* Find(int connectionId) const;
  NetworkConnection* Local() const { return localConnection_; }
  // A pure client's connection to the server, or nullptr.
  NetworkConnection* Server() const { return serverConnection_.get(); }
  NetworkConnection* ToServer() const;
  bool Alive(const NetworkConnection* connection) const;
  NetworkConnection& AddLocal();
  // The server stops: every connection goes (freed after the receive point).
  void RetireAll();
  // A pure client stops: its connection to the server goes.
  void RetireServer();
  const std::string& RefusalReason() const { return refusalReason_; }

  // ---- the frame ----
  // Takes what the transports received and hands each message to its handler.
  void Receive();
  // After the flush: refused connections whose grace is over close.
  void CloseRefused(double now);

  // ---- bad input, disconnects, refusals ----
  // Drops a message with its log line; past the allowed rate the connection closes.
  void Reject(NetworkConnection& from, const std::string& message, const std::string& why);
  void Disconnect(NetworkConnection& connection);
  void Refuse(NetworkConnection& connection, const std::string& reason);
  // A connection is gone on the server: its objects go everywhere, it is freed after the receive point.
  void ServerDisconnected(NetworkConnection& connection);

  // ---- handshake ----
  void SendSceneChange(NetworkConnection& to, const std::string& sceneName);
  void SetClientReady(NetworkConnection& connection);
  void SetAllNotReady();
  void ClientReady();
  // The server's scene has loaded: the connections that readied meanwhile are ready now.
  void ReadyWaiting();

  // ---- messages (the handler table routes them here) ----
  void HandleReady(NetworkConnection& from, NetReader& reader);
  void HandleRefused(NetworkConnection& from, NetReader& reader);
  void HandleNotForServer(NetworkConnection& from, NetReader& reader);
  void HandleNotForClient(NetworkConnection& from, NetReader& reader);

 private:
  NetworkConnection& AddConnection(PeerId peer, std::string address, bool local);
  void PeerConnected(PeerId peer);
  void ConnectionReady(NetworkConnection& connection);
  void HandleServerEvent(TransportEvent& event);
  void HandleClientEvent(TransportEvent& event);
  void Dispatch(NetworkConnection& from, bool serverSide, std::span<const uint8_t> packet);
  void SweepClosing();
  void AddCounters(const Transport& transport);

  Network& net_;
  std::unique_ptr<Transport> serverTransport_;
  std::unique_ptr<Transport> clientTransport_;
  TransportCounters closedCounters_;
  int maxConnections_ = 0;
  std::vector<std::unique_ptr<NetworkConnection>> connections_;
  // Connections that ended while a message of theirs was being handled; freed after the receive point.
  std::vector<std::unique_ptr<NetworkConnection>> retired_;
  NetworkConnection* localConnection_ = nullptr;
  std::unique_ptr<NetworkConnection> serverConnection_;
  int nextConnectionId_ = 1;
  std::string refusalReason_;
  // Peers turned away for a full server, with when: each has been told why and is disconnected once
  // the refusal has had kRefuseGrace seconds to arrive (no connection is made for them).
  std::vector<std::pair<PeerId, double>> turnedAway_;
  bool dispatching_ = false;
};

}  // namespace morkel
