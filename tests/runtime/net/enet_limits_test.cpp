// enet_limits_test.cpp: a listening ENet transport on 127.0.0.1 stays open to players: empty datagrams
// do not hide the packets queued behind them, connections that never finish their handshake neither
// fill its slots nor outlive their timeout, and many clients of one address still join at once.
#include "runtime/net/transport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace morkel {
namespace {

void SendEmptyDatagrams(uint16_t port, int count) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  for (int i = 0; i < count; ++i) sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

struct Endpoint {
  std::unique_ptr<Transport> transport = CreateEnetTransport();
  std::vector<TransportEvent> events;
  PeerId peer = 0;

  // Services once and keeps what arrived.
  void Service(double now) {
    transport->Service(now, events);
    transport->Flush(now);
  }
  int Count(TransportEvent::Type type) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.type == type; }));
  }
};

class EnetLimitsTest : public ::testing::Test {
 protected:
  void Listen(size_t maxPeers, const TransportLimits& limits = {}) {
    server.transport->SetLimits(limits);
    ASSERT_TRUE(server.transport->Listen("127.0.0.1", 0, maxPeers));
  }
  Endpoint& Client() {
    clients.push_back(std::make_unique<Endpoint>());
    Endpoint& client = *clients.back();
    client.peer = client.transport->Connect("127.0.0.1", server.transport->LocalPort()).value_or(0);
    client.transport->Flush(0);
    return client;
  }
  // Services the server at `now` and the given clients until `done` holds; real sockets need real time.
  bool Until(const std::function<bool()>& done, double now, const std::vector<Endpoint*>& active, int rounds = 2000) {
    for (int round = 0; round < rounds; ++round) {
      if (done()) return true;
      server.Service(now);
      for (Endpoint* client : active) client->Service(now);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }

  Endpoint server;
  std::vector<std::unique_ptr<Endpoint>> clients;
};

TEST_F(EnetLimitsTest, OneServiceReadsARealPacketQueuedBehindManyEmptyDatagrams) {
  Listen(4);
  Endpoint& client = Client();
  ASSERT_TRUE(Until([&] { return server.Count(TransportEvent::Type::Connected) == 1 &&
                                 client.Count(TransportEvent::Type::Connected) == 1; }, 0, {&client}));
  server.events.clear();

  SendEmptyDatagrams(server.transport->LocalPort(), 150);
  const uint8_t payload[] = {7, 7, 7};
  client.transport->Send(client.peer, kReliableChannel, payload);
  client.transport->Flush(0);
  server.transport->Service(0, server.events);
  ASSERT_EQ(server.Count(TransportEvent::Type::Received), 1);
  EXPECT_EQ(server.events.back().data, std::vector<uint8_t>(payload, payload + 3));
}

TEST_F(EnetLimitsTest, HalfOpenConnectsNeitherLockPlayersOutNorOutliveTheirTimeout) {
  TransportLimits limits;
  limits.handshakeTimeout = 1;
  Listen(9, limits);  // as many slots as players: nine half-open connects used to take them all
  std::vector<Endpoint*> halfOpen;
  for (int i = 0; i < 9; ++i) halfOpen.push_back(&Client());  // they send their request and go quiet
  server.Service(0);

  Endpoint& player = Client();
  ASSERT_TRUE(Until([&] { return server.Count(TransportEvent::Type::Connected) == 1; }, 0.5, {&player}));

  // Past the timeout the server forgets them: when they wake and answer, nobody connects.
  server.Service(2);
  server.events.clear();
  std::vector<Endpoint*> everyone = halfOpen;
  everyone.push_back(&player);
  Until([] { return false; }, 2.1, everyone, 60);
  EXPECT_EQ(server.Count(TransportEvent::Type::Connected), 0);
  EXPECT_EQ(server.Count(TransportEvent::Type::Disconnected), 0);  // the player stays
}

TEST_F(EnetLimitsTest, ConnectsPastTheBoundOfOneAddressAreIgnoredWhileOthersAreInProgress) {
  TransportLimits limits;
  limits.handshakesPerSource = 4;
  Listen(16, limits);
  std::vector<Endpoint*> quiet;
  for (int i = 0; i < 9; ++i) quiet.push_back(&Client());
  server.Service(0);
  // Only the first four were answered; the others' requests were never seen (ENet would send them
  // again much later than these few rounds).
  Until([] { return false; }, 0, quiet, 20);
  EXPECT_EQ(server.Count(TransportEvent::Type::Connected), 4);
}

TEST_F(EnetLimitsTest, SixteenClientsOfOneAddressStartedAtOnceAllJoin) {
  Listen(16);
  std::vector<Endpoint*> all;
  for (int i = 0; i < 16; ++i) all.push_back(&Client());
  ASSERT_TRUE(Until([&] { return server.Count(TransportEvent::Type::Connected) == 16; }, 0, all));
  for (Endpoint* client : all) EXPECT_EQ(client->Count(TransportEvent::Type::Connected), 1);
}

TEST_F(EnetLimitsTest, ConnectedPeersNeverExceedTheirLimitThroughSpareSlots) {
  Listen(2);
  std::vector<Endpoint*> all;
  for (int i = 0; i < 5; ++i) all.push_back(&Client());
  Until([&] { return server.Count(TransportEvent::Type::Connected) >= 2; }, 0, all);
  Until([] { return false; }, 0, all, 40);
  EXPECT_EQ(server.Count(TransportEvent::Type::Connected), 2);
}

}  // namespace
}  // namespace morkel
