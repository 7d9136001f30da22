// transport.h: how packets reach other machines. One interface, two implementations: ENet over UDP
// (IPv4) and an in-memory network for tests, where loss, delay, jitter, duplication and reordering are
// set per channel in simulated time.
//
// Channels (the same on both):
//   0  reliable and ordered: the default for every message.
//   1  unreliable and sequenced: a packet older than one already delivered on this channel is dropped.
//   2  reliable and ordered, for large messages (item lists).
// A transport is called on the main thread only: Service() at the frame's receive point, Send() while
// the frame runs, Flush() at the frame's end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morkel {

inline constexpr int kChannelCount = 3;
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kUnreliableChannel = 1;
inline constexpr uint8_t kLargeChannel = 2;
inline constexpr bool IsReliableChannel(int channel) { return channel != kUnreliableChannel; }

using PeerId = uint32_t;

// How a listening transport bears junk and connections that never finish. The in-memory network has no
// handshake to hold and no socket to flood, so it ignores these.
struct TransportLimits {
  // A connection that has not finished its handshake this many seconds (of the caller's clock) after
  // it was first seen is dropped without an event.
  double handshakeTimeout = 5;
  // Connections still in their handshake at once from one address; further connect requests from it
  // are ignored until one finishes or times out (the client sends its request again). Connected
  // peers do not count, so many players behind one address are never refused for it.
  size_t handshakesPerSource = 16;
  // Peer slots beyond Listen's maxPeers, held only by connections in progress: connected peers never
  // exceed maxPeers (one connecting past it is disconnected at once).
  size_t spareSlots = 32;
  // Datagrams one Service reads at most, empty and junk ones included, so a flood costs a bounded
  // share of a frame and never hides the packets queued behind it.
  size_t receiveBudget = 4096;
};

struct TransportEvent {
  enum class Type { Connected, Disconnected, Received };
  Type type = Type::Received;
  PeerId peer = 0;
  uint8_t channel = 0;
  std::vector<uint8_t> data;
};

struct TransportCounters {
  uint64_t payloadBytes = 0;  // bytes handed to Send
  uint64_t fullBytes = 0;     // with the transport's framing and 28 bytes of IP/UDP per datagram
  uint64_t datagrams = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Set before Listen; the defaults hold otherwise.
  virtual void SetLimits(const TransportLimits&) {}
  // For a client's transport, set before Connect: what the transport sends on its own (ENet's
  // acknowledgements of reliable packets, its pings) waits for the next Flush that carries a packet,
  // or at most `seconds` of real time since the last that went out, instead of leaving at every
  // Service; so it rides on the client's own sends. 0, the default (and a server's), sends it at
  // once. The in-memory network has nothing of the kind to hold.
  virtual void HoldAcknowledgements(double /*seconds*/) {}
  // Accepts up to `maxPeers` connections on `port` (0: any free port) of `bindAddress` ("" for every
  // address). False when the address cannot be bound.
  virtual bool Listen(const std::string& bindAddress, uint16_t port, size_t maxPeers) = 0;
  // Starts connecting; a Connected (or, on failure, Disconnected) event for the peer follows.
  virtual std::optional<PeerId> Connect(const std::string& address, uint16_t port) = 0;
  // The port bound by Listen (the real one when 0 was asked).
  virtual uint16_t LocalPort() const = 0;
  virtual std::string PeerAddress(PeerId peer) const = 0;

  // Queues one packet; it leaves at the next Flush.
  virtual void Send(PeerId peer, uint8_t channel, std::span<const uint8_t> packet) = 0;
  // Ends the connection; no later event is reported for this peer.
  virtual void Disconnect(PeerId peer) = 0;
  // Everything that has arrived by `now` (seconds of the caller's clock).
  virtual void Service(double now, std::vector<TransportEvent>& events) = 0;
  virtual void Flush(double now) = 0;
  // Disconnects every peer at once and releases the socket.
  virtual void Close() = 0;

  virtual TransportCounters Counters() const = 0;

  // The socket a caller may wait on (poll) for incoming datagrams; -1 when there is none (the in-memory
  // network, or before Listen and Connect).
  virtual int SocketHandle() const { return -1; }
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;

// ENet, IPv4. Its packet throttle is configured so unreliable packets are never thinned on a quiet
// link.
std::unique_ptr<Transport> CreateEnetTransport(const TransportLimits& limits = {});

// Conditions of one channel of the in-memory network. Probabilities are in [0, 1], times in seconds.
// On the reliable channels a lost packet is sent again: loss becomes a delay of `retransmitDelay` per
// loss, never a loss.
struct LinkConditions {
  double loss = 0;
  double delay = 0;      // one way
  double jitter = 0;     // extra delay drawn uniformly from [0, jitter]
  double duplicate = 0;  // chance that a packet arrives twice
  double reorder = 0;    // chance that a packet is held back by `reorderDelay`, so later ones pass it
  double reorderDelay = 0.05;
  double retransmitDelay = 0.1;
};

// A simulated network that the memory transports of one test share; it must outlive them. Addresses
// are ports: a transport listens on a port and others connect to any address with that port.
// Deterministic: all chance comes from one generator seeded at construction.
class MemoryNetwork {
 public:
  explicit MemoryNetwork(uint32_t seed = 1);
  ~MemoryNetwork();
  MemoryNetwork(const MemoryNetwork&) = delete;
  MemoryNetwork& operator=(const MemoryNetwork&) = delete;

  void SetConditions(int channel, const LinkConditions& conditions);
  const LinkConditions& Conditions(int channel) const;
  // A new endpoint on this network.
  std::unique_ptr<Transport> CreateTransport();
  TransportFactory Factory() {
    return [this] { return CreateTransport(); };
  }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace morkel
