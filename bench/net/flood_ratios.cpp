// flood_ratios.cpp: how much an attacker on loopback slows players down, each as a ratio to its quiet
// value: a playing client's round trip to a host under 1,000 empty datagrams a second (and whether
// anybody was disconnected), and the latency of relayed traffic while four attackers send
// wrong-password joins to the relay. Bounded in time, 127.0.0.1 only; scripts/ratios runs it.
//
//   morkel_flood_ratios [flood seconds, default 20] [attack seconds, default 10]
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
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace morkel;
using namespace morkel::relay;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Takes a copy because nth_element reorders it. No samples give -1, which the callers pass on as
// "not measured"; an even count gives the higher of the two middle values.
double Median(std::vector<double> samples) {
  if (samples.empty()) return -1;
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
  return samples[samples.size() / 2];
}

// ---------------- a host under empty datagrams ----------------

struct HostRun {
  double medianRoundTrip = -1;  // milliseconds
  bool disconnected = false;
};

// A host serviced once a 16 ms frame echoes what its one client sends; the client pings it every
// 50 ms on the reliable channel for `seconds`, with `floodPerSecond` empty datagrams a second at the
// host's socket meanwhile.
HostRun PlayWithFlood(double seconds, int floodPerSecond) {
  HostRun run;
  auto host = CreateEnetTransport();
  // Port 0 lets the system pick a free port, so the real one has to be read back before the client
  // and the flooder can use it.
  if (!host->Listen("127.0.0.1", 0, 9)) return run;
  uint16_t port = host->LocalPort();
  std::atomic<bool> stop{false};
  std::atomic<bool> hostLost{false};
  // From here until the join, only this thread touches the host's transport; the rest of the
  // function learns of a lost client through the atomic flag.
  std::thread hostThread([&] {
    while (!stop) {
      std::vector<TransportEvent> events;
      host->Service(0, events);
      for (TransportEvent& event : events) {
        if (event.type == TransportEvent::Type::Disconnected) hostLost = true;
        if (event.type == TransportEvent::Type::Received) host->Send(event.peer, event.channel, event.data);
      }
      host->Flush(0);
      // The client sleeps as long between its passes, so even a quiet round trip includes waiting
      // for the next pass at both ends. The ratio compares two runs that both carry this cost.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  std::thread flooder([&] {
    // The quiet run passes 0: the thread ends at once and can still be joined like any other.
    if (floodPerSecond <= 0) return;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = LoopbackAddress(port);
    auto start = Clock::now();
    long sent = 0;
    while (!stop) {
      // The number due comes from the time elapsed, so a late wake-up is made good in a burst: at
      // 1000 a second, 2.5 s in, 2500 are due, and if 2490 have gone the loop sends 10.
      long due = static_cast<long>(Seconds(start) * floodPerSecond);
      for (; sent < due; ++sent) sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
  });

  auto client = CreateEnetTransport();
  // The id alone doesn't prove a connection. Pings wait for the Connected event, and a run that
  // never sees it is reported as disconnected.
  PeerId server = client->Connect("127.0.0.1", port).value_or(0);
  std::vector<double> samples;
  bool connected = false;
  auto start = Clock::now();
  auto lastPing = start;
  // The 2 extra seconds are for joining, and samples from them are dropped: a 5 s run lasts 7 s
  // and measures the last 5.
  while (Seconds(start) < seconds + 2) {
    std::vector<TransportEvent> events;
    client->Service(0, events);
    for (TransportEvent& event : events) {
      if (event.type == TransportEvent::Type::Connected) connected = true;
      if (event.type == TransportEvent::Type::Disconnected) run.disconnected = true;
      if (event.type == TransportEvent::Type::Received && event.data.size() == sizeof(double)) {
        // The ping carries its own send time, measured from the same start on the same clock, so
        // the echo needs no matching against a list of pings. The size check above keeps the copy
        // within the data.
        double sentAt = 0;
        std::memcpy(&sentAt, event.data.data(), sizeof sentAt);
        if (Seconds(start) > 2) samples.push_back((Seconds(start) - sentAt) * 1000);  // after joining
      }
    }
    // Tested once a pass, so the gap is rounded up to whole passes: three sleeps of 16 ms make 48,
    // and the ping usually goes on the fourth, near 64 ms.
    if (connected && Seconds(lastPing) >= 0.05) {
      lastPing = Clock::now();
      double now = Seconds(start);
      uint8_t bytes[sizeof(double)];
      std::memcpy(bytes, &now, sizeof now);
      client->Send(server, kReliableChannel, bytes);
    }
    client->Flush(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  // The host thread is joined while the client still exists, so tearing the client down can't be
  // counted as a lost player.
  stop = true;
  hostThread.join();
  flooder.join();
  run.medianRoundTrip = Median(samples);
  run.disconnected = run.disconnected || hostLost || !connected;
  return run;
}

// ---------------- the relay under wrong passwords ----------------

// Sends a request on a control transport and waits (up to 2 s) for the answer's body.
std::vector<uint8_t> Ask(Transport& transport, PeerId relay, MessageType type, const std::function<void(NetWriter&)>& body) {
  // Shared by all calls and not atomic, so Ask has to stay on one thread; the attackers number
  // their own requests.
  static uint32_t requestId = 0;
  uint32_t id = ++requestId;
  NetWriter packet;
  Header{type, id}.Write(packet);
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
      // Answers are matched by request id, and other events are dropped. The body is what follows
      // the header, copied out because the event dies with this pass.
      if (header.Read(reader) && header.requestId == id)
        return {event.data.begin() + static_cast<std::ptrdiff_t>(reader.Position()), event.data.end()};
    }
    transport.Flush(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // An empty body means that no matching answer came in time.
  return {};
}

// Waits about 0.2 s for the connection (100 passes of 2 ms) and returns the transport whether or
// not it came up. The caller must keep the transport as long as it uses the id in relay.
std::unique_ptr<Transport> ControlConnection(uint16_t relayPort, PeerId& relay) {
  auto control = CreateEnetTransport();
  relay = control->Connect("127.0.0.1", relayPort).value_or(0);
  for (int i = 0; i < 100; ++i) {
    std::vector<TransportEvent> events;
    control->Service(0, events);
    control->Flush(0);
    bool up = std::any_of(events.begin(), events.end(), [](const auto& e) { return e.type == TransportEvent::Type::Connected; });
    if (up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return control;
}

// Median relayed round trip (milliseconds) of 64-byte pings over `seconds`, each waiting up to 1 s.
double RelayedRoundTrip(int socketFd, uint16_t port, double seconds) {
  std::vector<double> samples;
  char payload[64] = {};
  sockaddr_in to = LoopbackAddress(port);
  auto start = Clock::now();
  while (Seconds(start) < seconds) {
    auto sent = Clock::now();
    sendto(socketFd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd pfd{socketFd, POLLIN, 0};
    // A ping without an answer adds no sample, so losses don't show in the median; each one uses
    // up a second of the run instead. If none is answered the result is -1.
    if (poll(&pfd, 1, 1000) <= 0) continue;
    char buffer[128];
    recv(socketFd, buffer, sizeof buffer, 0);
    samples.push_back(Seconds(sent) * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Median(samples);
}

// Times stay at -1 when the relay doesn't start or the join fails, and main then prints a ratio of
// -1.
struct RelayRun {
  double quiet = -1, attacked = -1;  // milliseconds
  uint64_t derivations = 0, refusedAttempts = 0;
};

// Runs the relay, an echoing host and the attackers as threads of this process. The open match
// carries the measured traffic and the locked one takes the wrong passwords, so the ratio shows
// what the guesses cost players of another match.
RelayRun RelayUnderAttack(double seconds, int attackers) {
  RelayRun run;
  Log log("relay");
  log.SetEcho(false);
  RelayService service(RelaySettings{.bindAddress = "127.0.0.1", .port = 0}, log);
  if (!service.Start()) return run;
  std::atomic<bool> stop{false};
  std::thread relayThread([&] {
    auto start = Clock::now();
    while (!stop) service.Poll(Seconds(start), 1);
  });
  uint16_t hostPort = 0;
  int hostFd = LoopbackUdpSocket(hostPort);
  std::thread echo([&] {
    char buffer[2048];
    while (!stop) {
      pollfd pfd{hostFd, POLLIN, 0};
      // The 10 ms limit lets the thread notice stop; a plain blocking receive would hang the join
      // once traffic ends.
      if (poll(&pfd, 1, 10) <= 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(hostFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size > 0) sendto(hostFd, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  });

  PeerId relay = 0;
  auto control = ControlConnection(service.Port(), relay);
  // Creates a match, then registers the echo socket's port as its host. The order matters, since
  // registering needs the network id from the first answer.
  auto created = [&](const std::string& password) {
    auto bytes = Ask(*control, relay, MessageType::CreateMatch,
                     [&](NetWriter& w) { CreateMatch{"m", 8, true, password, "", "", 0, 0}.Write(w); });
    NetReader reader(bytes);
    Answer answer;
    MatchInfo info;
    answer.Read(reader);
    info.Read(reader);
    Ask(*control, relay, MessageType::RegisterHost, [&](NetWriter& w) { RegisterHost{info.networkId, hostPort}.Write(w); });
    return info.networkId;
  };
  uint32_t open = created("");
  uint32_t locked = created("the real one");
  auto joinedBytes = Ask(*control, relay, MessageType::JoinMatch, [&](NetWriter& w) { JoinMatch{open, "", "", "", 0, 0}.Write(w); });
  NetReader joined(joinedBytes);
  Answer answer;
  MatchInfo path;
  answer.Read(joined);
  path.Read(joined);
  uint16_t clientPort = 0;
  int clientFd = LoopbackUdpSocket(clientPort);
  // Without a join there is no relay port to send to, so both measurements are skipped, but the
  // shutdown below still runs.
  if (answer.success) {
    // The quiet value gets half the time, measured first on the same socket and port: 10 s asked
    // means 5 s quiet and 10 s under attack.
    run.quiet = RelayedRoundTrip(clientFd, path.port, seconds / 2);
    std::atomic<bool> attacking{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < attackers; ++i)
      threads.emplace_back([&, i] {
        PeerId target = 0;
        auto attacker = ControlConnection(service.Port(), target);
        uint32_t id = 0;
        while (attacking) {  // as fast as the relay's request rate lets one connection
          NetWriter packet;
          Header{MessageType::JoinMatch, ++id}.Write(packet);
          // The attacker's number and the request id make each guess different: attacker 2's fifth
          // request sends "guess 2-5".
          JoinMatch{locked, "guess " + std::to_string(i) + "-" + std::to_string(id), "", "", 0, 0}.Write(packet);
          attacker->Send(target, kReliableChannel, packet.View());
          std::vector<TransportEvent> ignored;
          attacker->Service(0, ignored);
          attacker->Flush(0);
          // At most 20 guesses a second from each connection, so 80 from four.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
    run.attacked = RelayedRoundTrip(clientFd, path.port, seconds);
    // The threads hold references to locals of this block, so they must be joined before it ends.
    // The relay is still running then.
    attacking = false;
    for (std::thread& thread : threads) thread.join();
  }
  stop = true;
  relayThread.join();
  echo.join();
  // Read after the relay thread is joined, when nothing polls the service any more.
  run.derivations = service.Counters().keyDerivations;
  run.refusedAttempts = service.Counters().refusedPasswordAttempts;
  // The sockets are closed last, because the echo thread uses hostFd until its join.
  close(clientFd);
  close(hostFd);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // The limits bound the run whatever is passed: 500 becomes 60, and text that atof can't read
  // counts as 0 and becomes 1.
  double floodSeconds = std::clamp(argc > 1 ? std::atof(argv[1]) : 20.0, 1.0, 60.0);
  double attackSeconds = std::clamp(argc > 2 ? std::atof(argv[2]) : 10.0, 1.0, 60.0);

  HostRun quiet = PlayWithFlood(5, 0);
  HostRun flooded = PlayWithFlood(floodSeconds, 1000);
  std::printf("client round trip, quiet:                        %.2f ms\n", quiet.medianRoundTrip);
  std::printf("client round trip, 1000 empty datagrams/s, %2.0f s: %.2f ms  ratio %.2f  disconnected: %s\n",
              floodSeconds, flooded.medianRoundTrip,
              quiet.medianRoundTrip > 0 ? flooded.medianRoundTrip / quiet.medianRoundTrip : -1.0,
              quiet.disconnected || flooded.disconnected ? "yes" : "no");

  RelayRun relayed = RelayUnderAttack(attackSeconds, 4);
  std::printf("relayed round trip, quiet:                       %.3f ms\n", relayed.quiet);
  std::printf("relayed round trip, 4 wrong-password attackers:  %.3f ms  ratio %.2f\n", relayed.attacked,
              relayed.quiet > 0 ? relayed.attacked / relayed.quiet : -1.0);
  std::printf("key derivations: %llu, password attempts refused without one: %llu\n",
              static_cast<unsigned long long>(relayed.derivations),
              static_cast<unsigned long long>(relayed.refusedAttempts));
  // Only a lost or failed connection in the two host runs changes the exit code; the ratios and
  // the relay's figures are just printed.
  return quiet.disconnected || flooded.disconnected ? 1 : 0;
}
