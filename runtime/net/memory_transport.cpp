// memory_transport.cpp: the in-memory network of tests: endpoints that exchange packets through one
// shared queue per receiver, with per-channel loss, delay, jitter, duplication and reordering in
// simulated time. Reliable channels turn loss into retransmission delay and deliver in order;
// the unreliable channel drops a packet older than one it has already delivered.
#include "runtime/net/transport.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <random>

namespace morkel {

namespace {

class MemoryTransport;

// Framing the counters charge, modelled on ENet: datagrams of up to 1400 bytes, each with 28 bytes of
// IP/UDP and a 4-byte protocol header; per packet a 6-byte reliable or 8-byte unreliable command
// header, the packets of one peer and flush sharing datagrams; a packet too large for one datagram
// goes in fragments with a 24-byte command header each.
constexpr uint64_t kMtu = 1400;
constexpr uint64_t kIpUdp = 28;
constexpr uint64_t kProtocolHeader = 4;
constexpr uint64_t kReliableCommand = 6;
constexpr uint64_t kUnreliableCommand = 8;
constexpr uint64_t kFragmentCommand = 24;
// Bounds the retry loop in Flush: with a loss of 1 a reliable packet still arrives, 50 retransmit
// delays late, instead of the loop running forever.
constexpr int kMaxRetransmits = 50;

// One connection seen from both sides: end[i] is the transport of side i and peer[i] the id that
// this transport uses for the connection, since ids are local to each endpoint. While the link is
// open both pointers are alive, because a transport closes its links before it goes.
struct Link {
  MemoryTransport* end[2] = {nullptr, nullptr};
  PeerId peer[2] = {0, 0};
  bool open = true;
};

enum class Kind { Accept, Accepted, Refused, Closed, Data };

// One item on its way to a receiver: `at` is the network time it falls due, `order` breaks ties in
// sending order, and `peer` is the receiver's own id for the connection. Only Data uses channel,
// seq and data.
struct InFlight {
  double at = 0;
  uint64_t order = 0;
  PeerId peer = 0;
  Kind kind = Kind::Data;
  uint8_t channel = 0;
  uint32_t seq = 0;
  std::vector<uint8_t> data;
};

}  // namespace

struct MemoryNetwork::Impl {
  explicit Impl(uint32_t seed) : random(seed) {}
  // Every roll draws from the one generator, so a run repeats only with the same seed and the same
  // sequence of calls; an added or moved roll changes the later ones.
  double Chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

  std::mt19937 random;
  // The network's own time: the latest clock any endpoint has reported. Machines created at
  // different moments have different clocks; packets are stamped and delivered on this one.
  double now = 0;
  std::array<LinkConditions, kChannelCount> conditions{};
  std::map<uint16_t, MemoryTransport*> endpoints;
  uint16_t nextPort = 40000;
  uint64_t nextOrder = 1;
  std::map<uint64_t, Link> links;
  // Starts at 1 so that a Peer's link of 0 matches no entry, as for a refused connection.
  uint64_t nextLink = 1;

  uint16_t TakePort() {
    while (nextPort == 0 || endpoints.count(nextPort)) ++nextPort;
    return nextPort++;
  }
};

namespace {

// Send only queues; Flush decides each packet's fate and arrival time and puts it straight into
// the receiver's inbox, and the receiver's Service hands it to Handle once it is due. Connecting
// and closing travel through the same inboxes as timed items, so both sides learn of them as
// events.
class MemoryTransport final : public Transport {
 public:
  explicit MemoryTransport(MemoryNetwork::Impl& network) : network_(network) {
    port_ = network_.TakePort();
    network_.endpoints[port_] = this;
  }
  ~MemoryTransport() override {
    // Close still needs the network to tell the other ends. Only then is the port given up, so
    // that Connect cannot find a destroyed endpoint.
    Close();
    network_.endpoints.erase(port_);
  }

  bool Listen(const std::string&, uint16_t port, size_t maxPeers) override {
    // Port 0 or the current port keeps the port taken at construction. A port in use fails before
    // anything has changed.
    if (port != 0 && port != port_) {
      if (network_.endpoints.count(port)) return false;
      network_.endpoints.erase(port_);
      port_ = port;
      network_.endpoints[port_] = this;
    }
    listening_ = true;
    maxPeers_ = maxPeers;
    return true;
  }

  // Always returns an id; a refusal shows later as a Disconnected event. With a delay of 0.05 the
  // listener learns of the connection after 0.05 and this side after 0.10, a round trip, while a
  // refusal comes after 0.05.
  std::optional<PeerId> Connect(const std::string&, uint16_t port) override {
    PeerId local = nextPeer_++;
    Peer& peer = peers_[local];
    double delay = network_.conditions[0].delay;
    auto target = network_.endpoints.find(port);
    if (target == network_.endpoints.end() || !target->second->AcceptsMore()) {
      Receive({network_.now + delay, network_.nextOrder++, local, Kind::Refused, 0, 0, {}});
      return local;
    }
    MemoryTransport& listener = *target->second;
    uint64_t linkId = network_.nextLink++;
    Link& link = network_.links[linkId];
    PeerId remote = listener.AddPending(linkId, 1, port_);
    link.end[0] = this;
    link.peer[0] = local;
    link.end[1] = &listener;
    link.peer[1] = remote;
    peer.link = linkId;
    peer.side = 0;
    peer.remotePort = port;
    listener.Receive({network_.now + delay, network_.nextOrder++, remote, Kind::Accept, 0, 0, {}});
    Receive({network_.now + 2 * delay, network_.nextOrder++, local, Kind::Accepted, 0, 0, {}});
    return local;
  }

  uint16_t LocalPort() const override { return port_; }

  std::string PeerAddress(PeerId id) const override {
    auto it = peers_.find(id);
    return "memory:" + std::to_string(it == peers_.end() ? 0 : it->second.remotePort);
  }

  void Send(PeerId peer, uint8_t channel, std::span<const uint8_t> packet) override {
    assert(channel < kChannelCount);
    if (!peers_.count(peer)) return;
    outbox_.push_back({peer, channel, std::vector<uint8_t>(packet.begin(), packet.end())});
  }

  // Packets not yet flushed are discarded, and this side gets no event. Packets already in flight
  // are lost too if they fall due after the other side has handled the Closed item.
  void Disconnect(PeerId id) override {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    CloseLink(it->second);
    peers_.erase(it);
    std::erase_if(outbox_, [&](const Outgoing& out) { return out.peer == id; });
  }

  void Service(double now, std::vector<TransportEvent>& events) override {
    network_.now = std::max(network_.now, now);
    std::vector<InFlight> due;
    auto split = std::partition(inbox_.begin(), inbox_.end(), [&](const InFlight& item) { return item.at > network_.now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(inbox_.end()));
    inbox_.erase(split, inbox_.end());
    // partition does not keep the order of the items, so it is restored here by due time, then by
    // sending order.
    std::sort(due.begin(), due.end(), [](const InFlight& a, const InFlight& b) {
      return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    for (InFlight& item : due) Handle(item, events);
  }

  void Flush(double now) override {
    network_.now = std::max(network_.now, now);
    std::map<PeerId, uint64_t> datagramFill;  // bytes in each peer's open datagram
    for (Outgoing& out : outbox_) {
      auto it = peers_.find(out.peer);
      // A peer removed by a Closed or Refused item can still have packets in the outbox;
      // Disconnect clears its own.
      if (it == peers_.end()) continue;
      Peer& peer = it->second;
      bool reliable = IsReliableChannel(out.channel);
      // Charged once per packet sent, before its fate is rolled: lost packets count, duplicates
      // and retransmissions add nothing.
      Charge(datagramFill[out.peer], out.data.size(), reliable ? kReliableCommand : kUnreliableCommand);
      auto link = network_.links.find(peer.link);
      if (link == network_.links.end() || !link->second.open) continue;
      MemoryTransport* target = link->second.end[1 - peer.side];
      PeerId targetPeer = link->second.peer[1 - peer.side];
      // Numbers start at 1, above the receiver's initial 0. Both copies of a duplicated packet
      // share one number, by which the receiver discards the second.
      uint32_t seq = ++peer.sendSeq[out.channel];
      const LinkConditions& conditions = network_.conditions[out.channel];
      int copies = network_.Chance() < conditions.duplicate ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        double at = network_.now + conditions.delay + conditions.jitter * network_.Chance();
        if (reliable) {
          for (int tries = 0; tries < kMaxRetransmits && network_.Chance() < conditions.loss; ++tries)
            at += conditions.retransmitDelay;
        } else if (network_.Chance() < conditions.loss) {
          continue;
        }
        if (network_.Chance() < conditions.reorder) at += conditions.reorderDelay;
        target->Receive({at, network_.nextOrder++, targetPeer, Kind::Data, out.channel, seq, out.data});
      }
    }
    outbox_.clear();
  }

  void Close() override {
    std::vector<PeerId> ids;
    // The ids are copied first because Disconnect erases from peers_.
    for (const auto& [id, peer] : peers_) ids.push_back(id);
    for (PeerId id : ids) Disconnect(id);
    listening_ = false;
    inbox_.clear();
  }

  TransportCounters Counters() const override { return counters_; }

  // Adds one packet of `size` bytes to the counters, in the peer's open datagram when it fits.
  void Charge(uint64_t& fill, uint64_t size, uint64_t command) {
    counters_.payloadBytes += size;
    if (kProtocolHeader + command + size > kMtu) {
      // A fragment carries 1400 - 4 - 24 = 1372 bytes: a packet of 3000 takes 3 datagrams and is
      // charged 3000 + 3 * 56 = 3168 bytes. The open datagram is then closed, so the next packet
      // starts a new one.
      uint64_t fragment = kMtu - kProtocolHeader - kFragmentCommand;
      uint64_t count = (size + fragment - 1) / fragment;
      counters_.datagrams += count;
      counters_.fullBytes += size + count * (kIpUdp + kProtocolHeader + kFragmentCommand);
      fill = 0;
      return;
    }
    // A reliable packet of 100 bytes opens a datagram and costs 32 + 106 = 138 bytes; a second one
    // in the same flush costs only 106. The fill leaves out the IP/UDP bytes.
    if (fill == 0 || fill + command + size > kMtu) {
      counters_.datagrams++;
      counters_.fullBytes += kIpUdp + kProtocolHeader;
      fill = kProtocolHeader;
    }
    fill += command + size;
    counters_.fullBytes += command + size;
  }

  // ---- called by other endpoints of the network ----
  bool AcceptsMore() const { return listening_ && peers_.size() < maxPeers_; }

  // The peer takes its place at once, though unconnected until the Accept is handled, so pending
  // connections count towards maxPeers_.
  PeerId AddPending(uint64_t linkId, int side, uint16_t remotePort) {
    PeerId id = nextPeer_++;
    Peer& peer = peers_[id];
    peer.link = linkId;
    peer.side = side;
    peer.remotePort = remotePort;
    return id;
  }

  void Receive(InFlight item) { inbox_.push_back(std::move(item)); }

 private:
  struct Peer {
    uint64_t link = 0;
    int side = 0;
    uint16_t remotePort = 0;
    bool connected = false;
    std::array<uint32_t, kChannelCount> sendSeq{};
    std::array<uint32_t, kChannelCount> received{};  // reliable: last in order; unreliable: newest
    std::array<std::map<uint32_t, std::vector<uint8_t>>, kChannelCount> held;
  };
  struct Outgoing {
    PeerId peer;
    uint8_t channel;
    std::vector<uint8_t> data;
  };

  // The first side to close marks the link and notifies the other; the entry goes when the second
  // side closes too, here or on handling the Closed item. A Closed item that then finds its peer
  // gone is ignored.
  void CloseLink(Peer& peer) {
    auto link = network_.links.find(peer.link);
    if (link == network_.links.end()) return;
    if (link->second.open) {
      link->second.open = false;
      MemoryTransport* other = link->second.end[1 - peer.side];
      other->Receive({network_.now + network_.conditions[0].delay, network_.nextOrder++, link->second.peer[1 - peer.side],
                      Kind::Closed, 0, 0, {}});
    } else {
      network_.links.erase(link);
    }
  }

  void Handle(InFlight& item, std::vector<TransportEvent>& events) {
    auto it = peers_.find(item.peer);
    if (it == peers_.end()) return;
    Peer& peer = it->second;
    switch (item.kind) {
      case Kind::Accept:
      case Kind::Accepted:
        peer.connected = true;
        events.push_back({TransportEvent::Type::Connected, item.peer, 0, {}});
        return;
      case Kind::Refused:
      case Kind::Closed: {
        if (auto link = network_.links.find(peer.link); link != network_.links.end() && !link->second.open)
          network_.links.erase(link);
        // This ends the life of `peer`, so the event takes the id from the item.
        peers_.erase(it);
        events.push_back({TransportEvent::Type::Disconnected, item.peer, 0, {}});
        return;
      }
      case Kind::Data:
        break;
    }
    if (!peer.connected) return;
    uint8_t channel = item.channel;
    if (!IsReliableChannel(channel)) {
      if (item.seq <= peer.received[channel]) return;  // stale or a duplicate
      peer.received[channel] = item.seq;
      events.push_back({TransportEvent::Type::Received, item.peer, channel, std::move(item.data)});
      return;
    }
    if (item.seq <= peer.received[channel]) return;  // a duplicate of one delivered
    // emplace keeps the first copy, so a duplicate of a packet still held changes nothing.
    peer.held[channel].emplace(item.seq, std::move(item.data));
    auto& held = peer.held[channel];
    // Delivers the unbroken run after the last delivered number: with 4 delivered and 6 held, the
    // arrival of 5 releases both 5 and 6; without it, 6 waits.
    while (!held.empty() && held.begin()->first == peer.received[channel] + 1) {
      peer.received[channel]++;
      events.push_back({TransportEvent::Type::Received, item.peer, channel, std::move(held.begin()->second)});
      held.erase(held.begin());
    }
  }

  MemoryNetwork::Impl& network_;
  uint16_t port_ = 0;
  bool listening_ = false;
  size_t maxPeers_ = 0;
  std::map<PeerId, Peer> peers_;
  PeerId nextPeer_ = 1;
  std::vector<InFlight> inbox_;
  std::vector<Outgoing> outbox_;
  TransportCounters counters_;
};

}  // namespace

MemoryNetwork::MemoryNetwork(uint32_t seed) : impl_(std::make_unique<Impl>(seed)) {}

// Transports keep a reference to the Impl and use it in their destructors, so they must be
// destroyed first.
MemoryNetwork::~MemoryNetwork() { assert(impl_->endpoints.empty() && "memory transports outlived their network"); }

// Applies to packets flushed from now on; those in flight keep their times. Channel 0's delay also
// times connecting, refusing and closing.
void MemoryNetwork::SetConditions(int channel, const LinkConditions& conditions) {
  assert(channel >= 0 && channel < kChannelCount);
  impl_->conditions[channel] = conditions;
}

const LinkConditions& MemoryNetwork::Conditions(int channel) const {
  assert(channel >= 0 && channel < kChannelCount);
  return impl_->conditions[channel];
}

std::unique_ptr<Transport> MemoryNetwork::CreateTransport() { return std::make_unique<MemoryTransport>(*impl_); }

}  // namespace morkel
