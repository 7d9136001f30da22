// relay_service.cpp: match requests over the control port and the datagram paths of online matches.
#include "apps/morkel-relay/relay_service.h"

#include "apps/morkel-relay/enet_datagram.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace morkel::relay {

namespace {
// Answers match requests and forwards game datagrams, all from Poll on the caller's thread. Each
// round waits on the control and path sockets together, forwards what arrived, serves control when
// due and then expires what is over. A request passes the rate limit and Dispatch to reach its
// handler; private creates and joins go through derivations_ and finish in a callback during a
// later control round. Matches own their paths, and any change to the set of paths sets
// pathsChanged_, which makes Forward rebuild its socket tables before using them.
constexpr size_t kMaxDatagram = 65536;
constexpr int kForwardBudget = 512;        // datagrams read from one path socket in one round
constexpr double kAttemptWindow = 60;      // seconds over which a source's password attempts count
constexpr double kRecentFailure = 60;      // a source that failed this recently waits behind the others
constexpr double kControlInterval = 0.01;  // seconds between control rounds while its socket is quiet
constexpr double kExpiryInterval = 0.1;    // seconds between looks for what is over

// Cuts the port off at the last colon; text without a colon is kept whole.
std::string IpOf(const std::string& peerAddress) { return peerAddress.substr(0, peerAddress.rfind(':')); }

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A UDP socket bound to a free port of `bindAddress`; -1 when none can be made.
int OpenUdp(const std::string& bindAddress, uint16_t& port) {
  // Non-blocking, because ForwardFrom reads until nothing is left and would otherwise hang the
  // whole service on an empty socket.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system pick a port; getsockname then tells which one it was.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool NameMatches(const std::string& name, const std::string& filter) {
  if (filter.empty()) return true;
  auto lower = [](std::string text) {
    // The character is taken as unsigned because tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  // A match passes when the filter occurs anywhere in its name, whatever the case: "duel" finds
  // "Friday Duel".
  return lower(name).find(lower(filter)) != std::string::npos;
}
}  // namespace

RelayService::RelayService(RelaySettings settings, Log& log)
    : settings_(std::move(settings)),
      log_(log),
      buffer_(kMaxDatagram),
      derivations_(settings_.derivationsPerSecond, settings_.maxQueuedDerivations) {
  // The wildcard address is no destination a client could send to, so a concrete one takes its
  // place.
  if (settings_.publicAddress.empty())
    settings_.publicAddress = settings_.bindAddress == "0.0.0.0" ? "127.0.0.1" : settings_.bindAddress;
}

RelayService::~RelayService() {
  for (auto& [id, match] : matches_)
    for (auto& path : match.paths) ClosePath(*path);
  if (control_) control_->Close();
}

bool RelayService::Start() {
  TransportLimits limits;
  limits.handshakeTimeout = settings_.handshakeTimeout;
  control_ = CreateEnetTransport(limits);
  std::string bind = settings_.bindAddress == "0.0.0.0" ? "" : settings_.bindAddress;
  if (!control_->Listen(bind, settings_.port, settings_.maxControlPeers)) {
    log_.Error("relay: cannot listen on port " + std::to_string(settings_.port));
    // Without a transport, Poll returns at once and Port gives 0.
    control_.reset();
    return false;
  }
  return true;
}

uint16_t RelayService::Port() const { return control_ ? control_->LocalPort() : 0; }

size_t RelayService::PathCount() const {
  size_t count = 0;
  for (const auto& [id, match] : matches_) count += match.paths.size();
  return count;
}

void RelayService::Poll(double now, int waitMilliseconds) {
  if (!control_) return;
  // Kept for code that is given no time of its own, such as the derivation callbacks, TakeAttempt
  // and PriorityOf.
  now_ = now;
  int wait = 0;
  // The wait ends when the next control round is due. With 3.2 ms to go and 5 allowed it is 4:
  // rounding down would wake too early and then spin with waits of 0.
  if (now < nextControl_) wait = std::min(waitMilliseconds, static_cast<int>(std::ceil((nextControl_ - now) * 1000)));
  // Datagrams go first, and the result tells whether the control socket has something to read,
  // which brings its round forward.
  bool controlReadable = Forward(now, std::max(wait, 0));
  if (controlReadable || now >= nextControl_) ServiceControl(now);
  if (now >= nextExpiry_) {
    Expire(now);
    nextExpiry_ = now + kExpiryInterval;
  }
}

void RelayService::ServiceControl(double now) {
  counters_.controlRounds++;
  std::vector<TransportEvent> events;
  control_->Service(now, events);
  for (const TransportEvent& event : events) HandleControl(event, now);
  // Runs after the requests and before the flush, so answers from finished derivations leave in
  // the same round as the direct ones.
  derivations_.Poll(now);
  control_->Flush(now);
  nextControl_ = now + kControlInterval;
}

// ---------------- control ----------------

void RelayService::HandleControl(const TransportEvent& event, double now) {
  switch (event.type) {
    case TransportEvent::Type::Connected:
      // A new peer starts with a full bucket of two seconds' worth of requests: 20 when 10 a
      // second are allowed.
      peers_[event.peer] = Peer{IpOf(control_->PeerAddress(event.peer)), 2 * settings_.requestsPerSecond, now, {}};
      break;
    case TransportEvent::Type::Disconnected:
      ForgetPeer(event.peer, "its host left");
      break;
    case TransportEvent::Type::Received:
      HandleRequest(event.peer, event.data, now);
      break;
  }
}

void RelayService::ForgetPeer(PeerId peer, const char* why) {
  // The ids are collected first because EndMatch erases from matches_, which must not happen while
  // the loop walks it.
  std::vector<uint32_t> hosted;
  for (const auto& [id, match] : matches_)
    if (match.host == peer) hosted.push_back(id);
  for (uint32_t id : hosted) EndMatch(id, why);
  peers_.erase(peer);
}

bool RelayService::TakeToken(Peer& peer, double now) {
  double burst = 2 * settings_.requestsPerSecond;
  // At 10 requests a second, 0.3 s adds 3 tokens, up to the burst of 20. The refill is kept even
  // when the request is then refused, so fractions add up over several calls.
  peer.tokens = std::min(burst, peer.tokens + (now - peer.lastRefill) * settings_.requestsPerSecond);
  peer.lastRefill = now;
  if (peer.tokens < 1) return false;
  peer.tokens -= 1;
  return true;
}

template <class M>
void RelayService::Send(PeerId peer, uint32_t requestId, const M& message) {
  NetWriter packet;
  WritePacket(packet, requestId, message);
  control_->Send(peer, kReliableChannel, packet.View());
}

void RelayService::Refuse(PeerId peer, const Header& request, const std::string& reason) {
  counters_.refusedRequests++;
  NetWriter packet;
  // When WriteRefusal yields no packet nothing is sent, though the refusal has been counted.
  if (WriteRefusal(packet, request, reason)) control_->Send(peer, kReliableChannel, packet.View());
}

void RelayService::Refuse(const Incoming& incoming, MessageType request, const std::string& reason) {
  Refuse(incoming.peer, Header{request, incoming.requestId}, reason);
}

void RelayService::Drop(PeerId peerId, Peer& peer, const std::string& why, double now) {
  counters_.malformedRequests++;
  log_.Warning("relay: dropped a request from " + peer.ip + ": " + why);
  peer.malformedTimes.push_back(now);
  while (!peer.malformedTimes.empty() && peer.malformedTimes.front() <= now - 1.0) peer.malformedTimes.pop_front();
  // Only the last second's bad requests are still in the queue here. With a limit of 5, the sixth
  // within a second ends the connection.
  if (peer.malformedTimes.size() <= static_cast<size_t>(settings_.malformedPerSecond)) return;
  log_.Warning("relay: disconnecting " + peer.ip + ": more than " + std::to_string(settings_.malformedPerSecond) +
               " bad requests in a second");
  counters_.disconnectedPeers++;
  control_->Disconnect(peerId);  // reports no Disconnected event of its own
  // Erases the entry that `peer` refers to, so the log lines come before it and nothing may use
  // `peer` after it.
  ForgetPeer(peerId, "its host was disconnected");
}

void RelayService::HandleRequest(PeerId peerId, std::span<const uint8_t> data, double now) {
  auto peer = peers_.find(peerId);
  // Events are handled in batches: a peer disconnected by one of them may still have requests
  // further on in the same batch.
  if (peer == peers_.end()) return;
  NetReader reader(data);
  Header header;
  if (!header.Read(reader)) {
    counters_.refusedRequests++;
    return Drop(peerId, peer->second, std::string("header: ") + reader.Error(), now);  // nothing to answer
  }
  // Checked before the body is read, so requests over the rate cost no more than their header.
  if (!TakeToken(peer->second, now)) return Refuse(peerId, header, "too many requests");
  std::string why;
  if (Dispatch(header, reader, *this, Incoming{peerId, header.requestId, now}, why)) return;
  // The refusal goes out first, because Drop may disconnect the peer and erase its entry.
  Refuse(peerId, header, "malformed request");
  Drop(peerId, peer->second, why, now);
}

RelayService::Match* RelayService::FindMatch(uint32_t id) {
  auto it = matches_.find(id);
  return it == matches_.end() ? nullptr : &it->second;
}

void RelayService::OnCreateMatch(const Incoming& incoming, const CreateMatch& create) {
  auto refuse = [&](const std::string& reason) { Refuse(incoming, MessageType::CreateMatch, reason); };
  if (create.name.empty() || create.name.size() > settings_.maxNameLength)
    return refuse("match name must be 1 to " + std::to_string(settings_.maxNameLength) + " bytes");
  if (create.password.size() > settings_.maxPasswordLength) return refuse("password too long");
  if (create.size < 1 || create.size > settings_.maxMatchSize)
    return refuse("match size must be 1 to " + std::to_string(settings_.maxMatchSize));
  if (matches_.size() >= settings_.maxMatches) return refuse("the relay holds too many matches");
  // Players choose a match by its name: two of one name could not be told apart.
  if (NameTaken(create.name)) return refuse("a match named \"" + create.name + "\" exists already");
  if (create.password.empty()) return AddMatch(incoming, create, std::nullopt);

  // A password is hashed on the derivation thread; the match is made when the hash is back.
  if (!TakeAttempt(incoming, MessageType::CreateMatch)) return;
  // Shared between the two callbacks, which run after this function has returned. The worker
  // touches only this result and its own copies, never the service's state.
  auto hash = std::make_shared<std::optional<PasswordHash>>();
  bool queued = derivations_.Submit(
      PriorityOf(peers_[incoming.peer].ip),
      [hash, password = create.password, iterations = settings_.pbkdf2Iterations] {
        *hash = HashPassword(password, iterations);
      },
      [this, hash, incoming, create] {
        // The host may have left while the hash was made. Without this check AddMatch would look
        // it up with operator[] and so create an empty peer.
        if (!peers_.count(incoming.peer)) return;
        auto refuse = [&](const std::string& reason) { Refuse(incoming, MessageType::CreateMatch, reason); };
        // There is no hash when the random source or the derivation failed; the match is refused
        // rather than made without its password.
        if (!*hash) return refuse("the relay cannot keep a password now");
        if (matches_.size() >= settings_.maxMatches) return refuse("the relay holds too many matches");
        // Another match may have taken the name while the password was hashed.
        if (NameTaken(create.name)) return refuse("a match named \"" + create.name + "\" exists already");
        AddMatch(incoming, create, *hash);
      });
  if (!queued) refuse("the relay is busy");
}

bool RelayService::NameTaken(const std::string& name) const {
  for (const auto& [id, held] : matches_)
    if (held.listing.name == name) return true;
  return false;
}

void RelayService::AddMatch(const Incoming& incoming, const CreateMatch& create, std::optional<PasswordHash> password) {
  Match match;
  match.listing = {nextMatchId_++, create.name, 1, static_cast<int>(create.size), !create.password.empty(),
                   create.advertise};
  match.host = incoming.peer;
  match.hostIp = peers_[incoming.peer].ip;
  // Uses now_ rather than the request's time: for a private match this may run well after the
  // request came in, and the host would start with part of its heartbeat time used up.
  match.lastHeartbeat = now_;
  match.dedicated = create.dedicated;
  match.CountPlayers();
  match.password = std::move(password);
  // Taken before the match is moved into the map.
  uint32_t id = match.listing.networkId;
  log_.Info("relay: match " + std::to_string(id) + " \"" + match.listing.name + "\" created for " +
            std::to_string(match.listing.maxSize) + (match.listing.isPrivate ? " (private)" : ""));
  matches_.emplace(id, std::move(match));
  Send(incoming.peer, incoming.requestId,
       MatchCreated{{true, ""}, {settings_.publicAddress, 0, create.requestDomain, id}});
}

void RelayService::OnListMatches(const Incoming& incoming, const ListMatches& list) {
  MatchList answer{{true, ""}, {}};
  // Widened before multiplying, so that a high page number cannot wrap round to an early one.
  uint64_t skip = static_cast<uint64_t>(list.page) * list.pageSize;
  for (const auto& [id, match] : matches_) {
    // A host that has not registered its game port cannot be reached yet, so its match stays out
    // of the list.
    if (!match.listing.advertise || match.hostGamePort == 0) continue;
    if (list.dropPrivate && match.listing.isPrivate) continue;
    if (!NameMatches(match.listing.name, list.nameFilter)) continue;
    // Pages count from 0, and only matches that passed the filters are skipped: page 2 of size 10
    // passes over the first 20 of them.
    if (skip > 0) {
      --skip;
      continue;
    }
    answer.matches.push_back(match.listing);
    if (answer.matches.size() == list.pageSize) break;
  }
  Send(incoming.peer, incoming.requestId, answer);
}

void RelayService::RefuseJoin(const Incoming& incoming, uint32_t networkId, const std::string& reason) {
  auto peer = peers_.find(incoming.peer);
  log_.Info("relay: refused a join of match " + std::to_string(networkId) + " from " +
            (peer == peers_.end() ? std::string("a gone peer") : peer->second.ip) + ": " + reason);
  Refuse(incoming, MessageType::JoinMatch, reason);
}

void RelayService::OnJoinMatch(const Incoming& incoming, const JoinMatch& join) {
  auto refuse = [&](const std::string& reason) { RefuseJoin(incoming, join.networkId, reason); };
  // What costs nothing first: the match, its room, whether it has a password at all.
  Match* match = FindMatch(join.networkId);
  if (!match || match->hostGamePort == 0) return refuse("no such match");
  if (match->listing.currentSize >= match->listing.maxSize) return refuse("the match is full");
  if (!match->password) return AddPath(incoming, join);

  if (!TakeAttempt(incoming, MessageType::JoinMatch)) return;
  std::string ip = peers_[incoming.peer].ip;
  // Starts as false, so only a completed and successful check lets the client in.
  auto verdict = std::make_shared<bool>(false);
  bool queued = derivations_.Submit(
      PriorityOf(ip),
      [verdict, stored = *match->password, password = join.password] { *verdict = VerifyPassword(stored, password); },
      [this, verdict, incoming, join, ip] {
        // Nobody is left to answer, and a path opened now would have no client.
        if (!peers_.count(incoming.peer)) return;
        auto refuse = [&](const std::string& reason) { RefuseJoin(incoming, join.networkId, reason); };
        if (!*verdict) {
          // PriorityOf reads this: further password work from the same address waits behind that
          // of other sources for a while.
          sources_[ip].lastFailure = now_;
          return refuse("wrong password");
        }
        Match* match = FindMatch(join.networkId);  // it may have ended or filled meanwhile
        if (!match) return refuse("no such match");
        if (match->listing.currentSize >= match->listing.maxSize) return refuse("the match is full");
        AddPath(incoming, join);
      });
  if (!queued) refuse("the relay is busy");
}

bool RelayService::TakeAttempt(const Incoming& incoming, MessageType request) {
  // Counted by address, so several connections from one machine share the allowance, as do private
  // creates and joins.
  Source& source = sources_[peers_[incoming.peer].ip];
  while (!source.attempts.empty() && source.attempts.front() <= now_ - kAttemptWindow) source.attempts.pop_front();
  // A negative setting would turn into a huge number in the cast; clamped to 0 it refuses every
  // attempt. Refused attempts are not added, so a source gets in again as its older ones pass out
  // of the window.
  if (source.attempts.size() >= static_cast<size_t>(std::max(settings_.passwordAttemptsPerMinute, 0))) {
    counters_.refusedPasswordAttempts++;
    Refuse(incoming, request, "too many password attempts");
    return false;
  }
  source.attempts.push_back(now_);
  return true;
}

Derivations::Priority RelayService::PriorityOf(const std::string& ip) const {
  auto it = sources_.find(ip);
  // A failure at second 100 puts the source behind until second 160. The lookup uses find so that
  // asking about an unknown address adds no entry.
  bool failedLately = it != sources_.end() && now_ - it->second.lastFailure < kRecentFailure;
  return failedLately ? Derivations::Priority::Behind : Derivations::Priority::First;
}

void RelayService::AddPath(const Incoming& incoming, const JoinMatch& join) {
  auto refuse = [&](const std::string& reason) { Refuse(incoming, MessageType::JoinMatch, reason); };
  // Not checked for null: both callers have just found the match and seen that it has room, and
  // callers must keep doing so.
  Match* match = FindMatch(join.networkId);
  auto path = OpenPath(peers_[incoming.peer].ip, now_);
  if (!path) return refuse("the relay cannot open a path now");

  // Copied now because `path` is empty once it has been moved into the match.
  uint16_t clientPort = path->clientPort;
  log_.Info("relay: a client joined match " + std::to_string(join.networkId) + " through port " +
            std::to_string(clientPort));
  match->paths.push_back(std::move(path));
  match->CountPlayers();
  pathsChanged_ = true;
  Send(incoming.peer, incoming.requestId,
       MatchJoined{{true, ""}, {settings_.publicAddress, clientPort, join.requestDomain, join.networkId}});
}

void RelayService::OnRegisterHost(const Incoming& incoming, const RegisterHost& registration) {
  auto refuse = [&](const std::string& reason) { Refuse(incoming, MessageType::RegisterHost, reason); };
  Match* match = FindMatch(registration.networkId);
  // The sender must be the connection that created the match; an unknown match and somebody else's
  // get the same refusal.
  if (!match || match->host != incoming.peer) return refuse("no such match of yours");
  if (registration.gamePort == 0) return refuse("no game port");
  match->hostGamePort = registration.gamePort;
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(registration.gamePort);
  // The host is reached at the address its control connection came from. Only the port is its own
  // choice, so it cannot direct the traffic to another machine.
  if (inet_pton(AF_INET, match->hostIp.c_str(), &host.sin_addr) == 1) match->hostAddress = host;
  else match->hostAddress.reset();  // not IPv4: nothing reaches it
  // Registering counts as a sign of life, like a heartbeat.
  match->lastHeartbeat = incoming.now;
  Send(incoming.peer, incoming.requestId, HostRegistered{{true, ""}});
}

void RelayService::OnHeartbeat(const Incoming& incoming, const Heartbeat& heartbeat) {
  if (Match* match = FindMatch(heartbeat.networkId); match && match->host == incoming.peer)
    match->lastHeartbeat = incoming.now;
}

void RelayService::OnDropMatch(const Incoming& incoming, const DropMatch& drop) {
  if (Match* match = FindMatch(drop.networkId); match && match->host == incoming.peer)
    EndMatch(drop.networkId, "its host ended it");
}

// ---------------- relayed paths ----------------

std::unique_ptr<RelayService::Path> RelayService::OpenPath(const std::string& joinerIp, double now) {
  auto path = std::make_unique<Path>();
  // Not kept: the host learns this port from the source of the datagrams it receives. With a
  // socket for each path, every client looks to the host like a separate endpoint.
  uint16_t hostSidePort = 0;
  path->clientSocket = OpenUdp(settings_.bindAddress, path->clientPort);
  path->hostSocket = OpenUdp(settings_.bindAddress, hostSidePort);
  if (path->clientSocket < 0 || path->hostSocket < 0) {
    // One of the two may have opened; ClosePath skips the one that is still -1.
    ClosePath(*path);
    return nullptr;
  }
  path->joinerIp = joinerIp;
  // An address that is not IPv4 becomes one no sender has, so the path is never claimed and ends
  // with the first-packet timeout.
  if (inet_pton(AF_INET, joinerIp.c_str(), &path->joinerAddress) != 1) path->joinerAddress.s_addr = INADDR_NONE;
  path->opened = now;
  path->lastActivity = now;
  return path;
}

void RelayService::ClosePath(Path& path) {
  if (path.clientSocket >= 0) close(path.clientSocket);
  if (path.hostSocket >= 0) close(path.hostSocket);
  // Marks both as closed, so a second call cannot close a descriptor number the system has since
  // given to something else.
  path.clientSocket = path.hostSocket = -1;
}

bool RelayService::Forward(double now, int waitMilliseconds) {
  if (pathsChanged_) {
    // Entry 0 is the control socket and has an empty slot. The two tables run in parallel, so an
    // index into one is valid for the other, and the loop over paths starts at 1.
    pollFds_.assign(1, pollfd{control_->SocketHandle(), POLLIN, 0});
    pollSlots_.assign(1, Slot{nullptr, nullptr, false});
    for (auto& [id, match] : matches_)
      for (auto& path : match.paths) {
        pollFds_.push_back({path->clientSocket, POLLIN, 0});
        pollSlots_.push_back({&match, path.get(), true});
        pollFds_.push_back({path->hostSocket, POLLIN, 0});
        pollSlots_.push_back({&match, path.get(), false});
      }
    pathsChanged_ = false;
  }
  for (pollfd& fd : pollFds_) fd.revents = 0;
  // A timeout gives 0, and a failure, for instance a wait interrupted by a signal, gives less.
  // Both count as nothing to read; control still gets its turn by the clock.
  if (poll(pollFds_.data(), pollFds_.size(), waitMilliseconds) <= 0) return false;
  for (size_t i = 1; i < pollFds_.size(); ++i)
    if (pollFds_[i].revents & POLLIN) ForwardFrom(i, now);
  return pollFds_[0].revents & POLLIN;
}

void RelayService::ForwardFrom(size_t index, double now) {
  // The slot's pointers hold throughout the round, since forwarding neither adds nor closes paths.
  const Slot& slot = pollSlots_[index];
  Path& path = *slot.path;
  Match& match = *slot.match;
  const int fd = pollFds_[index].fd;
  // Drained within a budget: a flooded path cannot hold the others, nor the control port, back.
  for (int read = 0; read < kForwardBudget; ++read) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t size = recvfrom(fd, buffer_.data(), buffer_.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Ends the loop when the socket has been emptied, which a non-blocking read reports as an
    // error.
    if (size < 0) break;
    if (size == 0) continue;  // no game sends an empty datagram: neither forwarded nor activity
    if (slot.towardsHost) {
      if (!path.client) {
        if (from.sin_addr.s_addr != path.joinerAddress.s_addr) continue;  // only the joiner may open its path
        // The first datagram from the joiner's address fixes the endpoint, port included, because
        // the game's port is not known beforehand. From then on other ports of that address are
        // ignored too.
        path.client = from;
      }
      if (!SameEndpoint(from, *path.client) || !match.hostAddress) continue;
      sendto(path.hostSocket, buffer_.data(), static_cast<size_t>(size), 0,
             reinterpret_cast<const sockaddr*>(&*match.hostAddress), sizeof *match.hostAddress);
    } else {
      // Towards the client, only datagrams from the registered host endpoint pass, and none before
      // the client has sent something and so shown where it is.
      if (!path.client || !match.hostAddress || !SameEndpoint(from, *match.hostAddress)) continue;
      sendto(path.clientSocket, buffer_.data(), static_cast<size_t>(size), 0,
             reinterpret_cast<const sockaddr*>(&*path.client), sizeof *path.client);
    }
    // Reached only by datagrams that were accepted, in either direction, so strays cannot keep an
    // idle path open.
    path.lastActivity = now;
    if (!path.leftAt && CarriesDisconnect({buffer_.data(), static_cast<size_t>(size)})) {
      // Noted once. The path stays open for kLeaveGrace longer, so the rest of the disconnect
      // exchange can still pass.
      path.leftAt = now;
      match.CountPlayers();
      log_.Info("relay: a client left match " + std::to_string(match.listing.networkId) + " (port " +
                std::to_string(path.clientPort) + ")");
    }
    counters_.forwardedDatagrams++;
    counters_.forwardedBytes += static_cast<uint64_t>(size);
  }
}

void RelayService::Expire(double now) {
  std::vector<uint32_t> silent;
  for (auto& [id, match] : matches_) {
    if (now - match.lastHeartbeat > settings_.heartbeatTimeout) {
      // Ended after the loop, because EndMatch erases from the map being walked. Their paths need
      // no look here, as EndMatch closes them.
      silent.push_back(id);
      continue;
    }
    std::erase_if(match.paths, [&](const std::unique_ptr<Path>& path) {
      bool silent = !path->client && now - path->opened > settings_.firstPacketTimeout;
      bool gone = path->leftAt && now - *path->leftAt > kLeaveGrace;
      // A path goes for any of three reasons: its client never sent anything, it left and the
      // grace is over, or no traffic has passed for too long.
      if (!silent && !gone && now - path->lastActivity <= settings_.pathIdleTimeout) return false;
      ClosePath(*path);
      pathsChanged_ = true;
      return true;
    });
    match.CountPlayers();
  }
  for (uint32_t id : silent) EndMatch(id, "its host stopped answering");
  // A source is forgotten once its newest attempt has left the window and its last failure no
  // longer affects priority. Dropping it changes no decision and keeps the map from growing with
  // every address seen.
  std::erase_if(sources_, [&](const auto& entry) {
    const Source& source = entry.second;
    return (source.attempts.empty() || source.attempts.back() <= now - kAttemptWindow) &&
           now - source.lastFailure >= kRecentFailure;
  });
}

void RelayService::EndMatch(uint32_t id, const char* why) {
  auto it = matches_.find(id);
  if (it == matches_.end()) return;
  for (auto& path : it->second.paths) ClosePath(*path);
  // The polling tables still name the closed sockets and the match about to be erased, so they
  // must be rebuilt before the next poll.
  pathsChanged_ = true;
  log_.Info("relay: match " + std::to_string(id) + " ended: " + why);
  matches_.erase(it);
}

}  // namespace morkel::relay
