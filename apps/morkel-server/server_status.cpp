// server_status.cpp: the dedicated server's status line.
#include "apps/morkel-server/server_status.h"

#include "runtime/net/network.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace morkel {

namespace {
std::atomic<bool> statusSignalled{false};
void OnStatusSignal(int) { statusSignalled = true; }

std::string Bytes(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  else std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// Reads what waits on standard input without blocking; true when a whole "status" line came.
bool StatusAsked(std::string& pending, bool& inputOpen) {
  bool asked = false;
  while (inputOpen) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || !(input.revents & (POLLIN | POLLHUP))) break;
    char buffer[256];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      inputOpen = false;  // closed (or /dev/null): nothing more to read
      break;
    }
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      asked |= line == "status";
    }
    if (pending.size() > 4096) pending.clear();  // no line that long is a request
  }
  return asked;
}
}  // namespace

std::string FormatStatus(const ServerStatus& status) {
  auto seconds = static_cast<long long>(status.uptime);
  char uptime[32];
  std::snprintf(uptime, sizeof uptime, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return "status: players " + std::to_string(status.players) + "/" + std::to_string(status.maxPlayers) + ", match " +
         status.match + ", uptime " + uptime + ", traffic in " + Bytes(status.bytesIn) + ", out " +
         Bytes(status.bytesOut);
}

ServerStatus ReadStatus(Runtime& runtime, const std::string& match, double uptime) {
  ServerStatus status{.match = match, .uptime = uptime};
  Network* network = runtime.FindService<Network>();
  if (!network) return status;
  if (network->ServerActive()) {
    NetworkConnection* own = network->LocalConnection();
    for (NetworkConnection* connection : network->Connections()) status.players += connection != own;
    status.maxPlayers = network->MaxConnections() - (own ? 1 : 0);
  }
  for (const auto& [kind, counter] : network->MessagesReceived()) status.bytesIn += counter.bytes;
  status.bytesOut = network->FullBytesSent();
  return status;
}

void InstallStatusRequests(Runtime& runtime, std::string match) {
  std::signal(SIGUSR1, OnStatusSignal);
  auto started = std::chrono::steady_clock::now();
  runtime.AddPhaseHook(FramePhase::EndOfFrame, [&runtime, match = std::move(match), started, pending = std::string(),
                                                inputOpen = true]() mutable {
    bool asked = StatusAsked(pending, inputOpen);
    asked |= statusSignalled.exchange(false);
    if (!asked) return;
    double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string line = FormatStatus(ReadStatus(runtime, match, uptime));
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    runtime.GetLog().Info(line);
  });
}

}  // namespace morkel
