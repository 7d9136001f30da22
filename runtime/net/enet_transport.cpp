// enet_transport.cpp: the UDP transport, on ENet (IPv4). The only file that sees enet.h. Besides
// framing it keeps a listening host available: the socket is drained every Service within a budget,
// connections still in their handshake are bounded per address and time out, and they have spare
// slots of their own so they never take a player's. A client's transport may hold ENet's own traffic
// (acknowledgements, pings) back to its next flush, so that it rides on the client's packets.
#include "runtime/net/transport.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace morkel {

namespace {

constexpr uint64_t kIpUdpHeaderBytes = 28;

void InitializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] {
    [[maybe_unused]] int result = enet_initialize();
    assert(result == 0 && "ENet could not be initialised");
  });
}

std::string AddressText(const ENetAddress& address) {
  char host[64] = {};
  if (enet_address_get_host_ip(&address, host, sizeof(host)) != 0) std::strcpy(host, "?");
  return std::string(host) + ":" + std::to_string(address.port);
}

bool InHandshake(const ENetPeer& peer) {
  switch (peer.state) {
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
      return true;
    default:
      return false;
  }
}

// A datagram addressed to no peer yet: a connect request, or junk ENet drops on its own.
bool AddressedToNoPeer(const ENetHost& host) {
  if (host.receivedDataLength < 2) return false;
  unsigned field = (static_cast<unsigned>(host.receivedData[0]) << 8) | host.receivedData[1];
  return (field & ~static_cast<unsigned>(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) ==
         ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

class EnetTransport;
// The transport whose host is being serviced on this thread: ENet's receive hook has no user data.
thread_local EnetTransport* servicing = nullptr;

class EnetTransport final : public Transport {
 public:
  EnetTransport() { InitializeEnet(); }
  ~EnetTransport() override { Close(); }

  void SetLimits(const TransportLimits& limits) override { limits_ = limits; }
  void HoldAcknowledgements(double seconds) override {
    holdMs_ = seconds > 0 ? static_cast<enet_uint32>(seconds * 1000 + 0.5) : 0;
  }

  bool Listen(const std::string& bindAddress, uint16_t port, size_t maxPeers) override {
    Close();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0 &&
        enet_address_set_host(&address, bindAddress.c_str()) != 0)
      return false;
    maxPeers_ = std::clamp<size_t>(maxPeers, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    size_t slots = std::min<size_t>(maxPeers_ + limits_.spareSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    host_ = enet_host_create(&address, slots, kChannelCount, 0, 0);
    if (!host_) return false;
    host_->intercept = &EnetTransport::Intercept;
    ENetAddress bound{};
    if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
    return true;
  }

  std::optional<PeerId> Connect(const std::string& address, uint16_t port) override {
    if (!host_) {
      host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
      if (!host_) return std::nullopt;
      if (holdMs_ > 0) {
        held_ = std::make_unique<Held[]>(host_->peerCount);
        for (size_t i = 0; i < host_->peerCount; ++i) enet_list_clear(&held_[i].acks);
        lastFlush_ = lastPacketFlush_ = enet_time_get();
      }
    }
    ENetAddress target{};
    target.port = port;
    if (enet_address_set_host(&target, address.c_str()) != 0) return std::nullopt;
    ENetPeer* peer = enet_host_connect(host_, &target, kChannelCount, 0);
    if (!peer) return std::nullopt;
    return Adopt(peer);
  }

  uint16_t LocalPort() const override { return port_; }
  int SocketHandle() const override { return host_ ? static_cast<int>(host_->socket) : -1; }

  std::string PeerAddress(PeerId id) const override {
    auto it = peers_.find(id);
    return it == peers_.end() ? "?" : AddressText(it->second->address);
  }

  void Send(PeerId id, uint8_t channel, std::span<const uint8_t> packet) override {
    auto it = peers_.find(id);
    if (it == peers_.end() || channel >= kChannelCount) return;
    // No flag is unreliable but sequenced: ENet drops a packet older than one delivered.
    enet_uint32 flags = IsReliableChannel(channel) ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* made = enet_packet_create(packet.data(), packet.size(), flags);
    if (!made) return;
    if (enet_peer_send(it->second, channel, made) != 0) {
      enet_packet_destroy(made);
      return;
    }
    payloadBytes_ += packet.size();
    queued_ = true;
  }

  void Disconnect(PeerId id) override {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ReleaseAcknowledgements();  // ENet drops what it would still have acknowledged
    it->second->data = nullptr;
    enet_peer_disconnect(it->second, 0);
    incoming_.erase(id);
    peers_.erase(it);
  }

  // ENet stops reading the socket at an empty datagram (it takes one for an empty queue), so one
  // service call alone would read a single datagram past each empty one; rounds go on while the
  // socket holds more, within the budget.
  void Service(double now, std::vector<TransportEvent>& events) override {
    if (!host_) return;
    SweepHandshakes(now);
    HideAcknowledgements();
    servicing = this;
    size_t read = 0;
    for (;;) {
      enet_uint32 before = host_->totalReceivedPackets;
      ENetEvent event;
      while (read + (host_->totalReceivedPackets - before) < limits_.receiveBudget &&
             enet_host_service(host_, &event, 0) > 0)
        Handle(event, events);
      read += host_->totalReceivedPackets - before + 1;  // and the empty one (or empty queue) that ended it
      if (read >= limits_.receiveBudget || !Readable()) break;
    }
    servicing = nullptr;
    RevealAcknowledgements();
    host_->totalReceivedPackets = 0;
    Harvest();
  }

  // With acknowledgements held, a flush without packets of ours waits until the hold has passed
  // since the last one that went out (at once while the peer is not simply connected: a handshake
  // or a disconnect is never held).
  void Flush(double) override {
    if (!host_) return;
    bool bare = false;
    if (held_) {
      const enet_uint32 now = enet_time_get();
      if (!queued_ && Holding() && ENET_TIME_DIFFERENCE(now, lastFlush_) < holdMs_) return;
      ReleaseAcknowledgements();
      // A ping waits for a flush with packets too, unless none has gone for a ping interval.
      bare = !queued_ && ENET_TIME_DIFFERENCE(now, lastPacketFlush_) < ENET_PEER_PING_INTERVAL;
      lastFlush_ = now;
      if (queued_) lastPacketFlush_ = now;
    }
    queued_ = false;
    if (bare) HoldPings();
    enet_host_flush(host_);
    if (bare) RestorePings();
    Harvest();
  }

  void Close() override {
    if (!host_) return;
    ReleaseAcknowledgements();
    for (auto& [id, peer] : peers_) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, 0);
    }
    peers_.clear();
    incoming_.clear();
    enet_host_flush(host_);
    Harvest();
    enet_host_destroy(host_);
    host_ = nullptr;
    held_.reset();
    queued_ = false;
    maxPeers_ = 0;
    handshakes_.clear();
    handshakesBySource_.clear();
  }

  TransportCounters Counters() const override {
    TransportCounters counters;
    counters.payloadBytes = payloadBytes_;
    counters.datagrams = sentDatagrams_;
    counters.fullBytes = sentData_ + kIpUdpHeaderBytes * sentDatagrams_;
    return counters;
  }

 private:
  struct Handshake {
    bool seen = false;
    enet_uint32 connectId = 0;
    double since = 0;
  };

  void Handle(ENetEvent& event, std::vector<TransportEvent>& events) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (!event.peer->data && maxPeers_ > 0 && ConnectedIncoming() >= maxPeers_) {
          enet_peer_disconnect_now(event.peer, 0);  // a spare slot is for a handshake only
          break;
        }
        PeerId id = event.peer->data ? IdOf(event.peer) : Adopt(event.peer, true);
        Unthrottle(event.peer);
        events.push_back({TransportEvent::Type::Connected, id, 0, {}});
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (event.peer->data) {
          TransportEvent received{TransportEvent::Type::Received, IdOf(event.peer), event.channelID, {}};
          received.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
          events.push_back(std::move(received));
        }
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer->data) {
          PeerId id = IdOf(event.peer);
          peers_.erase(id);
          incoming_.erase(id);
          event.peer->data = nullptr;
          events.push_back({TransportEvent::Type::Disconnected, id, 0, {}});
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  bool Readable() const {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    return enet_socket_wait(host_->socket, &condition, 0) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE);
  }

  size_t ConnectedIncoming() const { return incoming_.size(); }

  // Drops connections in progress past their timeout and counts the rest by address, for Intercept.
  void SweepHandshakes(double now) {
    handshakes_.resize(host_->peerCount);
    handshakesBySource_.clear();
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer& peer = host_->peers[i];
      Handshake& handshake = handshakes_[i];
      if (peer.data || !InHandshake(peer)) {
        handshake.seen = false;
        continue;
      }
      if (!handshake.seen || handshake.connectId != peer.connectID) {
        handshake = {true, peer.connectID, now};
      } else if (now - handshake.since > limits_.handshakeTimeout) {
        enet_peer_reset(&peer);  // frees the slot; no event, as ENet never reported the peer
        handshake.seen = false;
        continue;
      }
      ++handshakesBySource_[peer.address.host];
    }
  }

  // Ignores a connect request from an address that already has its bound of connections in progress.
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    EnetTransport* self = servicing;
    if (!self || self->host_ != host || !AddressedToNoPeer(*host)) return 0;
    size_t& count = self->handshakesBySource_[host->receivedAddress.host];
    if (count >= self->limits_.handshakesPerSource) return 1;
    ++count;  // may overcount a request ENet refuses; the next sweep counts afresh
    return 0;
  }
  // ---- acknowledgements held to the next flush (a client's host only) ----

  // ENet queues an acknowledgement for each reliable command it receives and sends the queue before
  // its service call returns. While the host is serviced, a connected peer's queue is made to look
  // empty (its sentinel's next link points at itself), so none goes out; ENet, which appends through
  // the sentinel's previous link, then appends behind the ones already held. Reveal closes that
  // chain into the held list and restores the peer's.
  void HideAcknowledgements() {
    if (!held_) return;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer& peer = host_->peers[i];
      Held& held = held_[i];
      if (peer.state != ENET_PEER_STATE_CONNECTED) continue;
      ENetList& queue = peer.acknowledgements;
      if (!enet_list_empty(&queue))
        enet_list_move(enet_list_end(&held.acks), enet_list_front(&queue), enet_list_back(&queue));
      held.tail = static_cast<ENetListNode*>(enet_list_back(&held.acks));
      queue.sentinel.next = &queue.sentinel;
      queue.sentinel.previous = held.tail;
      held.hidden = true;
    }
    HoldPings();
  }

  void RevealAcknowledgements() {
    if (!held_) return;
    RestorePings();
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer& peer = host_->peers[i];
      Held& held = held_[i];
      if (!held.hidden) continue;
      held.hidden = false;
      ENetListNode* last = held.tail;
      while (last->next != &peer.acknowledgements.sentinel && last->next != &held.acks.sentinel) last = last->next;
      last->next = &held.acks.sentinel;
      held.acks.sentinel.previous = last;
      enet_list_clear(&peer.acknowledgements);
      // A peer reset meanwhile (a timeout, a disconnect) acknowledges nothing any more.
      if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE)
        while (!enet_list_empty(&held.acks)) enet_free(enet_list_remove(enet_list_begin(&held.acks)));
    }
  }

  // Gives the held acknowledgements back to their peers, to leave with the next flush (or to be
  // freed by ENet with its peer).
  void ReleaseAcknowledgements() {
    if (!held_) return;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      Held& held = held_[i];
      assert(!held.hidden);
      if (!enet_list_empty(&held.acks))
        enet_list_move(enet_list_end(&host_->peers[i].acknowledgements), enet_list_front(&held.acks),
                       enet_list_back(&held.acks));
    }
  }

  // Whether a flush with nothing of ours may wait: every peer connected (or no peer at all).
  bool Holding() const {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer& peer = host_->peers[i];
      if (peer.state != ENET_PEER_STATE_CONNECTED && peer.state != ENET_PEER_STATE_DISCONNECTED) return false;
    }
    return true;
  }

  // ENet pings a peer when nothing it sent has been acknowledged for a ping interval; for a while no
  // interval is long enough.
  void HoldPings() {
    for (size_t i = 0; i < host_->peerCount; ++i) {
      held_[i].pingInterval = host_->peers[i].pingInterval;
      host_->peers[i].pingInterval = ENET_TIME_OVERFLOW;
    }
  }
  void RestorePings() {
    for (size_t i = 0; i < host_->peerCount; ++i) host_->peers[i].pingInterval = held_[i].pingInterval;
  }

  // ENet's own totals are 32-bit; they are moved into ours after every send.
  void Harvest() {
    sentData_ += host_->totalSentData;
    sentDatagrams_ += host_->totalSentPackets;
    host_->totalSentData = 0;
    host_->totalSentPackets = 0;
  }

  static PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }

  PeerId Adopt(ENetPeer* peer, bool incoming = false) {
    PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    peers_[id] = peer;
    if (incoming) incoming_.insert(id);
    return id;
  }

  // ENet lowers a peer's throttle when it sees round-trip variance and then drops unreliable packets
  // before they leave, even on loopback. With no deceleration the throttle stays at its full scale.
  static void Unthrottle(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
  }

  struct Held {
    ENetList acks;              // acknowledgements waiting for the next flush
    ENetListNode* tail = nullptr;  // the last of them when the service began
    bool hidden = false;        // the peer's own queue looks empty (during a service)
    enet_uint32 pingInterval = ENET_PEER_PING_INTERVAL;
  };

  ENetHost* host_ = nullptr;
  TransportLimits limits_;
  enet_uint32 holdMs_ = 0;  // 0: acknowledgements leave at once
  std::unique_ptr<Held[]> held_;  // by peer slot, when holding
  bool queued_ = false;  // a packet of ours waits for the flush
  enet_uint32 lastFlush_ = 0;
  enet_uint32 lastPacketFlush_ = 0;
  size_t maxPeers_ = 0;  // 0 when not listening
  std::set<PeerId> incoming_;  // the connected peers that connected to us
  std::vector<Handshake> handshakes_;  // by peer slot
  std::unordered_map<enet_uint32, size_t> handshakesBySource_;
  uint16_t port_ = 0;
  std::map<PeerId, ENetPeer*> peers_;
  PeerId nextPeer_ = 1;
  uint64_t payloadBytes_ = 0;
  uint64_t sentData_ = 0;
  uint64_t sentDatagrams_ = 0;
};

}  // namespace

std::unique_ptr<Transport> CreateEnetTransport(const TransportLimits& limits) {
  auto transport = std::make_unique<EnetTransport>();
  transport->SetLimits(limits);
  return transport;
}

}  // namespace morkel
