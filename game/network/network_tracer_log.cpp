// network_tracer_log.cpp: the traffic log's lines and file.
#include "game/network/network_tracer_log.h"

#include "runtime/net/net.h"
#include "runtime/ui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace morkel {

// Logs the network's sent-byte totals once a second while the transport runs, and sums up the
// costliest message kinds when the program quits. Start fixes the file name, and later lines go to
// that same name in Folder, so Folder must be set before Start and left alone afterwards. Update
// derives the per-second counts from the previous totals, tracks their extremes and builds one
// line, which Append writes and OnGUI draws.
MORKEL_REGISTER_COMPONENT(NetworkTracerLog);

// With the 12-hour clock and no AM/PM mark, starts at 03:07 and 15:07 on one day give the same
// name, ending in ".03.07.log". The file is opened to append, so the later run adds to the earlier
// lines instead of erasing them.
std::string NetworkTracerLog::FileName(std::time_t at) {
  std::tm local{};
  localtime_r(&at, &local);
  char text[64];
  std::strftime(text, sizeof text, "NetworkBPS_%Y.%m.%d.%I.%M.log", &local);
  return text;
}

std::string NetworkTracerLog::LineText(double seconds, uint64_t fullTotal, uint64_t fullMin, uint64_t fullMax,
                                       uint64_t userTotal, uint64_t userMin, uint64_t userMax) {
  char text[256];
  // Seconds are rounded to the nearest whole one, so 75.6 prints as 00000076. The casts make the
  // arguments match %lld and %llu on platforms where the 64-bit types are plain long.
  std::snprintf(text, sizeof text, "%08lld: Full: %llu (%llu/%llu) ... User: %llu (%llu/%llu)",
                static_cast<long long>(std::llround(seconds)), static_cast<unsigned long long>(fullTotal),
                static_cast<unsigned long long>(fullMin), static_cast<unsigned long long>(fullMax),
                static_cast<unsigned long long>(userTotal), static_cast<unsigned long long>(userMin),
                static_cast<unsigned long long>(userMax));
  return text;
}

void NetworkTracerLog::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Folder", Folder);
}

std::string NetworkTracerLog::FilePath() const {
  return Folder.empty() ? TW_Filename : (std::filesystem::path(Folder) / TW_Filename).string();
}

void NetworkTracerLog::Start() {
  TW_Filename = FileName(std::time(nullptr));
  // Opened only to create the file and report a bad path at once; the stream closes again when
  // Start returns.
  std::ofstream file(FilePath(), std::ios::app);
  if (!file && !failureReported_) {
    failureReported_ = true;
    LogError("traffic log: cannot open '" + FilePath() + "'; no traffic is logged there");
  }
}

// Reopens the file for each line, so a line is handed over when the call ends and no stream stays
// open between frames. After a failure later lines are still tried, but failureReported_, shared
// with Start, keeps the error to one message.
bool NetworkTracerLog::Append(const std::string& line) {
  std::ofstream file(FilePath(), std::ios::app);
  if (file) file << line << '\n';
  if (file) return true;
  if (!failureReported_) {
    failureReported_ = true;
    LogError("traffic log: cannot write '" + FilePath() + "'; no traffic is logged there");
  }
  return false;
}

void NetworkTracerLog::Update() {
  Network* network = Runtime::Current().FindService<Network>();
  if (!network || !network->TransportStarted()) return;
  const uint64_t full = network->FullBytesSent(), user = network->UserBytesSent();
  const double now = Time::Now();
  if (now < timeTmp + 1.0) return;
  timeTmp = now;
  FullBPS = full - PrevFullBytesCount;
  PrevFullBytesCount = full;
  UserBPS = user - PrevUserBytesCount;
  PrevUserBytesCount = user;
  // A low of 0 stands for none yet, so the first non-zero count replaces it: counts of 0, 500 and
  // 300 leave low at 300 and high at 500.
  auto track = [](uint64_t count, uint64_t& low, uint64_t& high) {
    if (count < low || low == 0) low = count;
    if (count > high) high = count;
  };
  track(FullBPS, FullBPSMin, FullBPSMax);
  track(UserBPS, UserBPSMin, UserBPSMax);
  LogText = LineText(now, full, FullBPSMin, FullBPSMax, user, UserBPSMin, UserBPSMax);
  Append(LogText);
}

void NetworkTracerLog::OnGUI() {
  Network* network = Runtime::Current().FindService<Network>();
  if (!network || !network->TransportStarted() || LogText.empty()) return;
  // A copy of the skin's label style, so the size and alignment set here do not reach other
  // labels.
  GUIStyle style = GUI::Skin().label;
  style.fontSize = 16;
  style.alignment = TextAnchor::UpperLeft;
  GUI::Label(Rect(5, 5, static_cast<float>(GUI::ScreenWidth() / 2), 100), LogText, style);
}

void NetworkTracerLog::OnApplicationQuit() {
  Network* network = Runtime::Current().FindService<Network>();
  if (!network) return;
  std::vector<MessageCounter> kinds;
  for (const auto& [key, counter] : network->MessagesSent()) kinds.push_back(counter);
  // Most bytes first; kinds with equal bytes go by name, so the order does not depend on how the
  // counters are stored. The sort must come before the cut to kSummaryKinds, which would otherwise
  // drop arbitrary kinds.
  std::sort(kinds.begin(), kinds.end(), [](const MessageCounter& a, const MessageCounter& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.name < b.name;
  });
  if (kinds.size() > kSummaryKinds) kinds.resize(kSummaryKinds);
  for (const MessageCounter& kind : kinds)
    LogInfo("traffic: " + kind.name + " " + std::to_string(kind.count) + " messages, " + std::to_string(kind.bytes) +
            " bytes");
}

NetworkTracerLog& InstallTrafficLog(Runtime& runtime, const std::string& folder) {
  RuntimeScope scope(runtime);
  GameObject& holder = runtime.CreateGameObject("NetworkTracerLog");
  runtime.DontDestroyOnLoad(&holder);
  NetworkTracerLog& log = holder.AddComponent<NetworkTracerLog>();
  // Set after the component is added, so Start, which opens the file in Folder, has to run later
  // than this line.
  log.Folder = folder;
  return log;
}

}  // namespace morkel
