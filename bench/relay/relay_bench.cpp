// relay_bench.cpp: what the relay costs, in one run: the relay's CPU time per forwarded datagram and
// the round-trip time a relayed path adds to a direct one, for UDP ping-pong on 127.0.0.1.
//
//   build/bench/bench/relay/morkel_relay_bench [pings]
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
#include <thread>
#include <vector>

namespace {

using namespace morkel;
using namespace morkel::relay;
using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Median round trip in microseconds of `pings` datagrams of 64 bytes sent to `port`.
double MedianRoundTrip(int socketFd, uint16_t port, int pings) {
  std::vector<double> samples;
  char payload[64] = {};
  sockaddr_in to = LoopbackAddress(port);
  for (int i = 0; i < pings; ++i) {
    auto start = Clock::now();
    sendto(socketFd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd pfd{socketFd, POLLIN, 0};
    if (poll(&pfd, 1, 1000) <= 0) continue;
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
  Log log("relay");
  log.SetEcho(false);
  RelayService service(RelaySettings{.bindAddress = "127.0.0.1", .port = 0, .requestsPerSecond = 1000}, log);
  if (!service.Start()) return 1;

  std::atomic<bool> stop{false};
  std::atomic<bool> measuring{false};
  std::atomic<double> relayCpu{0};
  std::thread relayThread([&] {
    auto start = Clock::now();
    double cpuStart = 0;
    bool counted = false;
    while (!stop) {
      if (measuring && !counted) {
        cpuStart = ThreadCpuSeconds();
        counted = true;
      }
      service.Poll(std::chrono::duration<double>(Clock::now() - start).count(), 1);
    }
    relayCpu = ThreadCpuSeconds() - cpuStart;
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

  uint16_t clientPort = 0;
  int clientFd = LoopbackUdpSocket(clientPort);
  double direct = MedianRoundTrip(clientFd, hostPort, pings);
  uint64_t forwardedBefore = service.Counters().forwardedDatagrams;
  measuring = true;
  double relayed = MedianRoundTrip(clientFd, path.port, pings);
  stop = true;
  relayThread.join();
  echo.join();
  uint64_t forwarded = service.Counters().forwardedDatagrams - forwardedBefore;

  std::printf("pings per path:             %d\n", pings);
  std::printf("median round trip, direct:  %.1f us\n", direct);
  std::printf("median round trip, relayed: %.1f us (+%.1f us)\n", relayed, relayed - direct);
  std::printf("datagrams forwarded:        %llu\n", static_cast<unsigned long long>(forwarded));
  std::printf("relay CPU per datagram:     %.2f us (relay thread CPU over the relayed pings)\n",
              forwarded ? relayCpu.load() * 1e6 / static_cast<double>(forwarded) : 0.0);
  close(clientFd);
  close(hostFd);
  return 0;
}
