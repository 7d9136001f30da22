// memory_transport_test.cpp: the in-memory network: connecting, channel delivery rules under loss,
// duplication and reordering, the peer limit and disconnection.
#include "runtime/net/transport.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Checks what the in-memory transports deliver, and when, on a clock moved by hand. Sent packets
// leave at a Flush and come out as events from Service, both of which are given the current time.
// Most tests call Connect first, which listens, links the two ends and fills clientPeer for the
// sends that follow.
class MemoryTransportTest : public ::testing::Test {
 protected:
  MemoryNetwork network{3};
  std::unique_ptr<Transport> server = network.CreateTransport();
  std::unique_ptr<Transport> client = network.CreateTransport();
  double now = 0;

  // Moves the shared clock on in steps of 0.01, flushing both ends but servicing only the given
  // one. Events for the other end stay waiting, so Connect can run the server first and still find
  // the client's Connected event in the next run.
  std::vector<TransportEvent> Run(Transport& transport, double seconds) {
    std::vector<TransportEvent> events;
    for (double end = now + seconds; now < end; now += 0.01) {
      server->Flush(now);
      client->Flush(now);
      transport.Service(now, events);
    }
    return events;
  }

  // Connects the client; returns the server's peer id for it.
  PeerId Connect() {
    EXPECT_TRUE(server->Listen("", 0, 4));
    auto peer = client->Connect("127.0.0.1", server->LocalPort());
    EXPECT_TRUE(peer.has_value());
    auto serverEvents = Run(*server, 0.05);
    auto clientEvents = Run(*client, 0.05);
    EXPECT_EQ(serverEvents.size(), 1u);
    EXPECT_EQ(clientEvents.size(), 1u);
    EXPECT_EQ(clientEvents.at(0).type, TransportEvent::Type::Connected);
    // The client's own handle for the link, needed by its sends. The value returned is the
    // server's handle.
    clientPeer = *peer;
    return serverEvents.at(0).peer;
  }

  // Reduces each received packet to its first byte and skips connection events; at(0) throws on an
  // empty packet.
  static std::vector<int> Numbers(const std::vector<TransportEvent>& events) {
    std::vector<int> numbers;
    for (const TransportEvent& event : events)
      if (event.type == TransportEvent::Type::Received) numbers.push_back(event.data.at(0));
    return numbers;
  }

  PeerId clientPeer = 0;
};

TEST_F(MemoryTransportTest, ReliableChannelsDeliverEverythingInOrderUnderLossAndReordering) {
  for (int channel : {0, 2}) {
    network.SetConditions(channel, {.loss = 0.3, .delay = 0.02, .jitter = 0.03, .duplicate = 0.2, .reorder = 0.3});
  }
  Connect();
  for (uint8_t channel : {uint8_t{0}, uint8_t{2}}) {
    // The server is not serviced while the hundred values go out over one second. The long run
    // afterwards leaves time for lost ones to be made good.
    for (int i = 0; i < 100; ++i) {
      uint8_t value = static_cast<uint8_t>(i);
      client->Send(clientPeer, channel, std::span<const uint8_t>(&value, 1));
      client->Flush(now);
      now += 0.01;
    }
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[static_cast<size_t>(i)] = i;
    // Comparing with the whole list 0 to 99 catches a loss, a duplicate and a swap at once.
    EXPECT_EQ(Numbers(Run(*server, 10.0)), expected) << "channel " << int(channel);
  }
}

TEST_F(MemoryTransportTest, TheUnreliableChannelNeverDeliversAStalePacket) {
  network.SetConditions(1, {.loss = 0.2, .delay = 0.02, .jitter = 0.05, .duplicate = 0.3, .reorder = 0.3});
  Connect();
  std::vector<TransportEvent> events;
  // Values stop at 199, so they fit a byte without wrapping and a later packet has a larger
  // number.
  for (int i = 0; i < 200; ++i) {
    uint8_t value = static_cast<uint8_t>(i);
    client->Send(clientPeer, 1, std::span<const uint8_t>(&value, 1));
    client->Flush(now);
    server->Service(now, events);
    now += 0.01;
  }
  auto more = Run(*server, 1.0);
  events.insert(events.end(), more.begin(), more.end());
  std::vector<int> got = Numbers(events);
  // With a loss of 0.2, about 160 of 200 get through before stale ones are dropped. The lower
  // bound keeps the order check below from passing on an almost empty list.
  ASSERT_GT(got.size(), 50u);
  EXPECT_LT(got.size(), 180u);  // some were lost, and stale ones dropped
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i], got[i - 1]);
}

TEST_F(MemoryTransportTest, AListenerRefusesPeersPastItsLimitAndAnEndedLinkIsReported) {
  ASSERT_TRUE(server->Listen("", 0, 1));
  client->Connect("x", server->LocalPort());
  auto extra = network.CreateTransport();
  auto refused = extra->Connect("x", server->LocalPort());
  ASSERT_TRUE(refused.has_value());
  std::vector<TransportEvent> extraEvents;
  // The server has not been serviced yet, so the refusal does not wait for it to take its events.
  extra->Service(0.1, extraEvents);
  ASSERT_EQ(extraEvents.size(), 1u);
  EXPECT_EQ(extraEvents[0].type, TransportEvent::Type::Disconnected);

  auto serverEvents = Run(*server, 0.05);
  ASSERT_EQ(serverEvents.size(), 1u);
  server->Disconnect(serverEvents[0].peer);
  auto clientEvents = Run(*client, 0.05);
  // The client is serviced for the first time here, after the server has already ended the link,
  // yet it must still see both events in order.
  ASSERT_EQ(clientEvents.size(), 2u);
  EXPECT_EQ(clientEvents[0].type, TransportEvent::Type::Connected);
  EXPECT_EQ(clientEvents[1].type, TransportEvent::Type::Disconnected);
}

TEST_F(MemoryTransportTest, NothingConnectsWhereNobodyListens) {
  auto peer = client->Connect("x", 1);
  // Connect gives out a peer id even with no listener; the failure comes later, as an event.
  ASSERT_TRUE(peer.has_value());
  auto events = Run(*client, 0.05);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, TransportEvent::Type::Disconnected);
}

TEST_F(MemoryTransportTest, CountersChargeTheFramingOfEveryDatagram) {
  Connect();
  const uint8_t payload[10] = {};
  client->Send(clientPeer, 0, payload);
  client->Send(clientPeer, 1, payload);
  client->Flush(now);
  TransportCounters counters = client->Counters();
  EXPECT_EQ(counters.payloadBytes, 20u);
  EXPECT_EQ(counters.datagrams, 1u);
  // Both sends leave in one flush and share a datagram, so 20 payload bytes carry 46 of framing,
  // 66 in all. Connecting adds nothing to these counters.
  EXPECT_EQ(counters.fullBytes, 20u + 32u + 6u + 8u);
}

}  // namespace
}  // namespace morkel::test
