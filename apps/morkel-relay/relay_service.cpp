// relay_service.cpp: match requests over the control port and the datagram paths of online matches.
#include "apps/morkel-relay/relay_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace morkel::relay {

namespace {
constexpr size_t kMaxDatagram = 65536;

std::string IpOf(const std::string& peerAddress) { return peerAddress.substr(0, peerAddress.rfind(':')); }

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

std::string IpText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// A UDP socket bound to a free port of `bindAddress`; -1 when none can be made.
int OpenUdp(const std::string& bindAddress, uint16_t& port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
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
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  return lower(name).find(lower(filter)) != std::string::npos;
}
}  // namespace

RelayService::RelayService(RelaySettings settings, Log& log)
    : settings_(std::move(settings)), log_(log), buffer_(kMaxDatagram) {
  if (settings_.publicAddress.empty())
    settings_.publicAddress = settings_.bindAddress == "0.0.0.0" ? "127.0.0.1" : settings_.bindAddress;
}

RelayService::~RelayService() {
  for (auto& [id, match] : matches_)
    for (auto& path : match.paths) ClosePath(*path);
  if (control_) control_->Close();
}

bool RelayService::Start() {
  control_ = CreateEnetTransport();
  std::string bind = settings_.bindAddress == "0.0.0.0" ? "" : settings_.bindAddress;
  if (!control_->Listen(bind, settings_.port, settings_.maxControlPeers)) {
    log_.Error("relay: cannot listen on port " + std::to_string(settings_.port));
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
  std::vector<TransportEvent> events;
  control_->Service(now, events);
  for (const TransportEvent& event : events) HandleControl(event, now);
  Forward(now, events.empty() ? waitMilliseconds : 0);
  Expire(now);
  control_->Flush(now);
}

// ---------------- control ----------------

void RelayService::HandleControl(const TransportEvent& event, double now) {
  switch (event.type) {
    case TransportEvent::Type::Connected:
      peers_[event.peer] = Peer{IpOf(control_->PeerAddress(event.peer)), 2 * settings_.requestsPerSecond, now};
      break;
    case TransportEvent::Type::Disconnected: {
      std::vector<uint32_t> hosted;
      for (const auto& [id, match] : matches_)
        if (match.host == event.peer) hosted.push_back(id);
      for (uint32_t id : hosted) EndMatch(id, "its host left");
      peers_.erase(event.peer);
      break;
    }
    case TransportEvent::Type::Received:
      HandleRequest(event.peer, event.data, now);
      break;
  }
}

bool RelayService::TakeToken(Peer& peer, double now) {
  double burst = 2 * settings_.requestsPerSecond;
  peer.tokens = std::min(burst, peer.tokens + (now - peer.lastRefill) * settings_.requestsPerSecond);
  peer.lastRefill = now;
  if (peer.tokens < 1) return false;
  peer.tokens -= 1;
  return true;
}

void RelayService::Send(PeerId peer, MessageType type, uint32_t requestId, const NetWriter& body) {
  NetWriter packet;
  Header{type, requestId}.Write(packet);
  packet.WriteRaw(body.View());
  control_->Send(peer, kReliableChannel, packet.View());
}

void RelayService::Refuse(PeerId peer, const Header& request, const std::string& reason) {
  counters_.refusedRequests++;
  NetWriter body;
  Answer{false, reason}.Write(body);
  switch (request.type) {
    case MessageType::CreateMatch:
      MatchInfo{}.Write(body);
      Send(peer, MessageType::MatchCreated, request.requestId, body);
      break;
    case MessageType::ListMatches:
      WriteMatchList(body, {});
      Send(peer, MessageType::MatchList, request.requestId, body);
      break;
    case MessageType::JoinMatch:
      MatchInfo{}.Write(body);
      Send(peer, MessageType::MatchJoined, request.requestId, body);
      break;
    case MessageType::RegisterHost:
      Send(peer, MessageType::HostRegistered, request.requestId, body);
      break;
    default:
      break;  // heartbeats and drops have no answer
  }
}

void RelayService::HandleRequest(PeerId peerId, std::span<const uint8_t> data, double now) {
  auto peer = peers_.find(peerId);
  if (peer == peers_.end()) return;
  NetReader reader(data);
  Header header;
  if (!header.Read(reader)) {
    counters_.refusedRequests++;
    return;  // not even a request: nothing to answer
  }
  if (!TakeToken(peer->second, now)) return Refuse(peerId, header, "too many requests");
  switch (header.type) {
    case MessageType::CreateMatch: return OnCreate(peerId, header.requestId, reader, now);
    case MessageType::ListMatches: return OnList(peerId, header.requestId, reader);
    case MessageType::JoinMatch: return OnJoin(peerId, header.requestId, reader, now);
    case MessageType::RegisterHost: return OnRegister(peerId, header.requestId, reader, now);
    case MessageType::Heartbeat: return OnHeartbeat(peerId, reader, now);
    case MessageType::DropMatch: return OnDrop(peerId, reader);
    default: return Refuse(peerId, header, "not a request");
  }
}

RelayService::Match* RelayService::FindMatch(uint32_t id) {
  auto it = matches_.find(id);
  return it == matches_.end() ? nullptr : &it->second;
}

void RelayService::OnCreate(PeerId peer, uint32_t requestId, NetReader& reader, double now) {
  Header request{MessageType::CreateMatch, requestId};
  CreateMatch create;
  if (!create.Read(reader)) return Refuse(peer, request, "malformed request");
  if (create.name.empty() || create.name.size() > settings_.maxNameLength)
    return Refuse(peer, request, "match name must be 1 to " + std::to_string(settings_.maxNameLength) + " bytes");
  if (create.password.size() > settings_.maxPasswordLength) return Refuse(peer, request, "password too long");
  if (create.size < 1 || create.size > settings_.maxMatchSize)
    return Refuse(peer, request, "match size must be 1 to " + std::to_string(settings_.maxMatchSize));
  if (matches_.size() >= settings_.maxMatches) return Refuse(peer, request, "the relay holds too many matches");

  Match match;
  match.id = nextMatchId_++;
  match.name = create.name;
  match.maxSize = create.size;
  match.advertise = create.advertise;
  match.host = peer;
  match.hostIp = peers_[peer].ip;
  match.lastHeartbeat = now;
  if (!create.password.empty()) {
    match.password = HashPassword(create.password, settings_.pbkdf2Iterations);
    if (!match.password) return Refuse(peer, request, "the relay cannot keep a password now");
  }
  log_.Info("relay: match " + std::to_string(match.id) + " \"" + match.name + "\" created for " +
            std::to_string(match.maxSize) + (match.password ? " (private)" : ""));

  NetWriter body;
  Answer{true, ""}.Write(body);
  MatchInfo{settings_.publicAddress, 0, create.requestDomain, match.id}.Write(body);
  matches_.emplace(match.id, std::move(match));
  Send(peer, MessageType::MatchCreated, requestId, body);
}

void RelayService::OnList(PeerId peer, uint32_t requestId, NetReader& reader) {
  Header request{MessageType::ListMatches, requestId};
  ListMatches list;
  if (!list.Read(reader)) return Refuse(peer, request, "malformed request");
  if (list.pageSize == 0 || list.pageSize > kMaxPageSize)
    return Refuse(peer, request, "page size must be 1 to " + std::to_string(kMaxPageSize));
  std::vector<MatchSnapshot> page;
  uint64_t skip = static_cast<uint64_t>(list.page) * list.pageSize;
  for (const auto& [id, match] : matches_) {
    if (!match.advertise || match.hostGamePort == 0) continue;
    if (list.dropPrivate && match.password) continue;
    if (!NameMatches(match.name, list.nameFilter)) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    page.push_back({match.id, match.name, match.CurrentSize(), static_cast<int32_t>(match.maxSize),
                    match.password.has_value()});
    if (page.size() == list.pageSize) break;
  }
  NetWriter body;
  Answer{true, ""}.Write(body);
  WriteMatchList(body, page);
  Send(peer, MessageType::MatchList, requestId, body);
}

void RelayService::OnJoin(PeerId peer, uint32_t requestId, NetReader& reader, double now) {
  Header request{MessageType::JoinMatch, requestId};
  JoinMatch join;
  if (!join.Read(reader)) return Refuse(peer, request, "malformed request");
  Match* match = FindMatch(join.networkId);
  if (!match || match->hostGamePort == 0) return Refuse(peer, request, "no such match");
  if (match->password && !VerifyPassword(*match->password, join.password))
    return Refuse(peer, request, "wrong password");
  if (match->CurrentSize() >= static_cast<int32_t>(match->maxSize)) return Refuse(peer, request, "the match is full");
  auto path = OpenPath(peers_[peer].ip, now);
  if (!path) return Refuse(peer, request, "the relay cannot open a path now");

  NetWriter body;
  Answer{true, ""}.Write(body);
  MatchInfo{settings_.publicAddress, path->clientPort, join.requestDomain, match->id}.Write(body);
  log_.Info("relay: a client joined match " + std::to_string(match->id) + " through port " +
            std::to_string(path->clientPort));
  match->paths.push_back(std::move(path));
  Send(peer, MessageType::MatchJoined, requestId, body);
}

void RelayService::OnRegister(PeerId peer, uint32_t requestId, NetReader& reader, double now) {
  Header request{MessageType::RegisterHost, requestId};
  RegisterHost registration;
  if (!registration.Read(reader)) return Refuse(peer, request, "malformed request");
  Match* match = FindMatch(registration.networkId);
  if (!match || match->host != peer) return Refuse(peer, request, "no such match of yours");
  if (registration.gamePort == 0) return Refuse(peer, request, "no game port");
  match->hostGamePort = registration.gamePort;
  match->lastHeartbeat = now;
  NetWriter body;
  Answer{true, ""}.Write(body);
  Send(peer, MessageType::HostRegistered, requestId, body);
}

void RelayService::OnHeartbeat(PeerId peer, NetReader& reader, double now) {
  MatchId heartbeat;
  if (!heartbeat.Read(reader)) return;
  if (Match* match = FindMatch(heartbeat.networkId); match && match->host == peer) match->lastHeartbeat = now;
}

void RelayService::OnDrop(PeerId peer, NetReader& reader) {
  MatchId drop;
  if (!drop.Read(reader)) return;
  if (Match* match = FindMatch(drop.networkId); match && match->host == peer) EndMatch(drop.networkId, "its host ended it");
}

// ---------------- relayed paths ----------------

std::unique_ptr<RelayService::Path> RelayService::OpenPath(const std::string& joinerIp, double now) {
  auto path = std::make_unique<Path>();
  uint16_t hostSidePort = 0;
  path->clientSocket = OpenUdp(settings_.bindAddress, path->clientPort);
  path->hostSocket = OpenUdp(settings_.bindAddress, hostSidePort);
  if (path->clientSocket < 0 || path->hostSocket < 0) {
    ClosePath(*path);
    return nullptr;
  }
  path->joinerIp = joinerIp;
  path->lastActivity = now;
  return path;
}

void RelayService::ClosePath(Path& path) {
  if (path.clientSocket >= 0) close(path.clientSocket);
  if (path.hostSocket >= 0) close(path.hostSocket);
  path.clientSocket = path.hostSocket = -1;
}

void RelayService::Forward(double now, int waitMilliseconds) {
  struct Slot {
    Match* match;
    Path* path;
    bool towardsHost;
  };
  std::vector<pollfd> fds;
  std::vector<Slot> slots;
  for (auto& [id, match] : matches_)
    for (auto& path : match.paths) {
      fds.push_back({path->clientSocket, POLLIN, 0});
      slots.push_back({&match, path.get(), true});
      fds.push_back({path->hostSocket, POLLIN, 0});
      slots.push_back({&match, path.get(), false});
    }
  if (fds.empty()) {
    if (waitMilliseconds > 0) poll(nullptr, 0, waitMilliseconds);
    return;
  }
  if (poll(fds.data(), fds.size(), waitMilliseconds) <= 0) return;

  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    Slot& slot = slots[i];
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t size = recvfrom(fds[i].fd, buffer_.data(), buffer_.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size < 0) break;
      Path& path = *slot.path;
      if (slot.towardsHost) {
        if (!path.client) {
          if (IpText(from) != path.joinerIp) continue;  // only the joiner may open its path
          path.client = from;
        }
        if (!SameEndpoint(from, *path.client)) continue;
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(slot.match->hostGamePort);
        if (inet_pton(AF_INET, slot.match->hostIp.c_str(), &host.sin_addr) != 1) continue;
        sendto(path.hostSocket, buffer_.data(), static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&host), sizeof host);
      } else {
        if (!path.client || IpText(from) != slot.match->hostIp || ntohs(from.sin_port) != slot.match->hostGamePort)
          continue;
        sendto(path.clientSocket, buffer_.data(), static_cast<size_t>(size), 0,
               reinterpret_cast<sockaddr*>(&*path.client), sizeof *path.client);
      }
      path.lastActivity = now;
      counters_.forwardedDatagrams++;
      counters_.forwardedBytes += static_cast<uint64_t>(size);
    }
  }
}

void RelayService::Expire(double now) {
  std::vector<uint32_t> silent;
  for (auto& [id, match] : matches_) {
    if (now - match.lastHeartbeat > settings_.heartbeatTimeout) {
      silent.push_back(id);
      continue;
    }
    std::erase_if(match.paths, [&](const std::unique_ptr<Path>& path) {
      if (now - path->lastActivity <= settings_.pathIdleTimeout) return false;
      ClosePath(*path);
      return true;
    });
  }
  for (uint32_t id : silent) EndMatch(id, "its host stopped answering");
}

void RelayService::EndMatch(uint32_t id, const char* why) {
  auto it = matches_.find(id);
  if (it == matches_.end()) return;
  for (auto& path : it->second.paths) ClosePath(*path);
  log_.Info("relay: match " + std::to_string(id) + " ended: " + why);
  matches_.erase(it);
}

}  // namespace morkel::relay
