// enet_transport.cpp: the UDP transport, on ENet (IPv4). The only file that sees enet.h.
#include "runtime/net/transport.h"

#include <enet/enet.h>

#include <cassert>
#include <cstring>
#include <map>
#include <mutex>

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

class EnetTransport final : public Transport {
 public:
  EnetTransport() { InitializeEnet(); }
  ~EnetTransport() override { Close(); }

  bool Listen(const std::string& bindAddress, uint16_t port, size_t maxPeers) override {
    Close();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!bindAddress.empty() && enet_address_set_host_ip(&address, bindAddress.c_str()) != 0 &&
        enet_address_set_host(&address, bindAddress.c_str()) != 0)
      return false;
    host_ = enet_host_create(&address, maxPeers, kChannelCount, 0, 0);
    if (!host_) return false;
    ENetAddress bound{};
    if (enet_socket_get_address(host_->socket, &bound) == 0) port_ = bound.port;
    return true;
  }

  std::optional<PeerId> Connect(const std::string& address, uint16_t port) override {
    if (!host_) {
      host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
      if (!host_) return std::nullopt;
    }
    ENetAddress target{};
    target.port = port;
    if (enet_address_set_host(&target, address.c_str()) != 0) return std::nullopt;
    ENetPeer* peer = enet_host_connect(host_, &target, kChannelCount, 0);
    if (!peer) return std::nullopt;
    return Adopt(peer);
  }

  uint16_t LocalPort() const override { return port_; }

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
  }

  void Disconnect(PeerId id) override {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    it->second->data = nullptr;
    enet_peer_disconnect(it->second, 0);
    peers_.erase(it);
  }

  void Service(double, std::vector<TransportEvent>& events) override {
    if (!host_) return;
    ENetEvent event;
    while (host_ && enet_host_service(host_, &event, 0) > 0) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
          PeerId id = event.peer->data ? IdOf(event.peer) : Adopt(event.peer);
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
            event.peer->data = nullptr;
            events.push_back({TransportEvent::Type::Disconnected, id, 0, {}});
          }
          break;
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    }
    Harvest();
  }

  void Flush(double) override {
    if (!host_) return;
    enet_host_flush(host_);
    Harvest();
  }

  void Close() override {
    if (!host_) return;
    for (auto& [id, peer] : peers_) {
      peer->data = nullptr;
      enet_peer_disconnect_now(peer, 0);
    }
    peers_.clear();
    enet_host_flush(host_);
    Harvest();
    enet_host_destroy(host_);
    host_ = nullptr;
  }

  TransportCounters Counters() const override {
    TransportCounters counters;
    counters.payloadBytes = payloadBytes_;
    counters.datagrams = sentDatagrams_;
    counters.fullBytes = sentData_ + kIpUdpHeaderBytes * sentDatagrams_;
    return counters;
  }

 private:
  // ENet's own totals are 32-bit; they are moved into ours after every send.
  void Harvest() {
    sentData_ += host_->totalSentData;
    sentDatagrams_ += host_->totalSentPackets;
    host_->totalSentData = 0;
    host_->totalSentPackets = 0;
  }

  static PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }

  PeerId Adopt(ENetPeer* peer) {
    PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    peers_[id] = peer;
    return id;
  }

  // ENet lowers a peer's throttle when it sees round-trip variance and then drops unreliable packets
  // before they leave, even on loopback. With no deceleration the throttle stays at its full scale.
  static void Unthrottle(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
  }

  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  std::map<PeerId, ENetPeer*> peers_;
  PeerId nextPeer_ = 1;
  uint64_t payloadBytes_ = 0;
  uint64_t sentData_ = 0;
  uint64_t sentDatagrams_ = 0;
};

}  // namespace

std::unique_ptr<Transport> CreateEnetTransport() { return std::make_unique<EnetTransport>(); }

}  // namespace morkel
