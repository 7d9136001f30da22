// relay_bench.cpp: what the relay costs, in one run: the relay's CPU time per forwarded datagram against
// a plain UDP forwarder's in the same harness (the same ping-pong, the same echoing host, runs of the
// two alternated, medians compared), and the round-trip time a relayed path adds to a direct one, for
// UDP ping-pong on 127.0.0.1.
//
//   build/bench/bench/relay/morkel_relay_bench [pings per run, default 5000] [runs of each, default 5]
#include "apps/morkel-relay/relay_service.h"
#include "tests/support/loopback_udp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using namespace morkel;
using namespace morkel::relay;
using Clock = std::chrono::steady_clock;

// The CPU time `thread` has used so far, read from another thread.
double CpuSeconds(std::thread& thread) {
  clockid_t clock{};
  pthread_getcpuclockid(thread.native_handle(), &clock);
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The least a relay can do: one socket the client sends to, one towards the host, a wait on both and
// each datagram read and sent on, with no checks. Its loop waits as the relay's program does (5 ms).
class PlainForwarder {
 public:
  PlainForwarder(uint16_t hostPort, std::atomic<bool>& stop) : host_(LoopbackAddress(hostPort)), stop_(stop) {
    clientFd_ = LoopbackUdpSocket(clientPort_, true);
    uint16_t unused = 0;
    hostFd_ = LoopbackUdpSocket(unused, true);
    thread_ = std::thread([this] { Run(); });
  }
  ~PlainForwarder() {
    thread_.join();
    close(clientFd_);
    close(hostFd_);
  }
  uint16_t Port() const { return clientPort_; }
  uint64_t Forwarded() const { return forwarded_; }
  std::thread& Thread() { return thread_; }

 private:
  void Run() {
    char buffer[65536];
    sockaddr_in client{};
    bool known = false;
    while (!stop_) {
      pollfd fds[2] = {{clientFd_, POLLIN, 0}, {hostFd_, POLLIN, 0}};
      if (poll(fds, 2, 5) <= 0) continue;
      for (int side = 0; side < 2; ++side) {
        if (!(fds[side].revents & POLLIN)) continue;
        for (;;) {
          sockaddr_in from{};
          socklen_t length = sizeof from;
          ssize_t size = recvfrom(fds[side].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
          if (size < 0) break;
          if (side == 0) {
            client = from;
            known = true;
            sendto(hostFd_, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&host_), sizeof host_);
          } else if (known) {
            sendto(clientFd_, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
          }
          forwarded_++;
        }
      }
    }
  }

  sockaddr_in host_;
  std::atomic<bool>& stop_;
  int clientFd_ = -1, hostFd_ = -1;
  uint16_t clientPort_ = 0;
  std::atomic<uint64_t> forwarded_{0};
  std::thread thread_;
};

// Median round trip in microseconds of `pings` datagrams of 64 bytes sent to `port`.
double MedianRoundTrip(int socketFd, uint16_t port, int pings) {
  std::vector<double> samples;
  char payload[64] = {};
  sockaddr_in to = LoopbackAddress(port);
  int lost = 0;
  for (int i = 0; i < pings; ++i) {
    auto start = Clock::now();
    sendto(socketFd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd pfd{socketFd, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) {
      if (++lost >= 20) break;  // the path has stopped answering
      continue;
    }
    lost = 0;
    char buffer[128];
    recv(socketFd, buffer, sizeof buffer, 0);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (samples.empty()) return -1;
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
  return samples[samples.size() / 2];
}

// Sends a request on a control transport and waits for the answer's body.
std::vector<uint8_t> Ask(Transport& transport, PeerId relay, MessageType type, const std::function<void(NetWriter&)>& body) {
  static uint32_t requestId = 0;
  NetWriter packet;
  Header{type, ++requestId}.Write(packet);
  body(packet);
  transport.Send(relay, kReliableChannel, packet.View());
  transport.Flush(0);
  for (int i = 0; i < 2000; ++i) {
    std::vector<TransportEvent> events;
    transport.Service(0, events);
    for (auto& event : events) {
      if (event.type != TransportEvent::Type::Received) continue;
      NetReader reader(event.data);
      Header header;
      if (header.Read(reader) && header.requestId == requestId)
        return {event.data.begin() + static_cast<std::ptrdiff_t>(reader.Position()), event.data.end()};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  int pings = argc > 1 ? std::atoi(argv[1]) : 5000;
  int runs = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
  Log log("relay");
  log.SetEcho(false);
  // The bench's host sends no heartbeats: its match outlives the runs however long a loaded machine
  // makes them.
  RelayService service(
      RelaySettings{.bindAddress = "127.0.0.1", .port = 0, .requestsPerSecond = 1000, .heartbeatTimeout = 1e9}, log);
  if (!service.Start()) return 1;

  std::atomic<bool> stop{false};
  std::thread relayThread([&] {
    auto start = Clock::now();
    while (!stop) service.Poll(std::chrono::duration<double>(Clock::now() - start).count(), 5);
  });

  // The host: an echo server on its game port.
  uint16_t hostPort = 0;
  int hostFd = LoopbackUdpSocket(hostPort);
  std::thread echo([&] {
    char buffer[2048];
    while (!stop) {
      pollfd pfd{hostFd, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(hostFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size > 0) sendto(hostFd, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  });

  auto control = CreateEnetTransport();
  control->Listen("127.0.0.1", 0, 1);
  PeerId relay = *control->Connect("127.0.0.1", service.Port());
  for (int i = 0; i < 200; ++i) {
    std::vector<TransportEvent> events;
    control->Service(0, events);
    control->Flush(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto createdBytes = Ask(*control, relay, MessageType::CreateMatch, [](NetWriter& w) {
    CreateMatch{"bench", 8, true, "", "", "", 0, 0}.Write(w);
  });
  NetReader created(createdBytes);
  Answer answer;
  MatchInfo info;
  answer.Read(created);
  info.Read(created);
  Ask(*control, relay, MessageType::RegisterHost, [&](NetWriter& w) { RegisterHost{info.networkId, hostPort}.Write(w); });
  auto joinedBytes = Ask(*control, relay, MessageType::JoinMatch, [&](NetWriter& w) {
    JoinMatch{info.networkId, "", "", "", 0, 0}.Write(w);
  });
  NetReader joined(joinedBytes);
  MatchInfo path;
  answer.Read(joined);
  path.Read(joined);
  if (!answer.success) {
    std::fprintf(stderr, "join failed: %s\n", answer.extendedInfo.c_str());
    return 1;
  }

  PlainForwarder plain(hostPort, stop);
  uint16_t clientPort = 0;
  int clientFd = LoopbackUdpSocket(clientPort);
  // The first datagram opens the relayed path (a path that hears nothing from its client is freed
  // after a few seconds), before the direct round trips take their time.
  MedianRoundTrip(clientFd, path.port, 10);
  double direct = MedianRoundTrip(clientFd, hostPort, pings);
  // Runs of the two alternated, so that what the machine does meanwhile weighs on both alike.
  std::vector<double> relayCosts, plainCosts, relayTrips, plainTrips;
  for (int run = 0; run < runs; ++run) {
    uint64_t before = service.Counters().forwardedDatagrams;
    double cpu = CpuSeconds(relayThread);
    relayTrips.push_back(MedianRoundTrip(clientFd, path.port, pings));
    uint64_t forwarded = service.Counters().forwardedDatagrams - before;
    relayCosts.push_back(forwarded ? (CpuSeconds(relayThread) - cpu) * 1e6 / static_cast<double>(forwarded) : 0);

    before = plain.Forwarded();
    cpu = CpuSeconds(plain.Thread());
    plainTrips.push_back(MedianRoundTrip(clientFd, plain.Port(), pings));
    forwarded = plain.Forwarded() - before;
    plainCosts.push_back(forwarded ? (CpuSeconds(plain.Thread()) - cpu) * 1e6 / static_cast<double>(forwarded) : 0);
  }
  stop = true;
  relayThread.join();
  echo.join();

  double relayCost = Median(relayCosts), plainCost = Median(plainCosts);
  std::printf("pings per run:              %d, runs of each: %d\n", pings, runs);
  std::printf("median round trip, direct:  %.1f us\n", direct);
  std::printf("median round trip, relayed: %.1f us (+%.1f us)\n", Median(relayTrips), Median(relayTrips) - direct);
  std::printf("median round trip, plain:   %.1f us (+%.1f us)\n", Median(plainTrips), Median(plainTrips) - direct);
  std::printf("CPU per datagram, relay:    %.2f us (median of the runs)\n", relayCost);
  std::printf("CPU per datagram, plain:    %.2f us (a plain UDP forwarder)\n", plainCost);
  std::printf("relay / plain forwarder:    %.2f (goal at most 1.10)\n", plainCost > 0 ? relayCost / plainCost : 0.0);
  close(clientFd);
  close(hostFd);
  return 0;
}
