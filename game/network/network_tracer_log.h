// network_tracer_log.h: the traffic log: once a second, the bytes this machine has sent so far with
// the running lowest and highest per-second counts, as one line appended to
// "NetworkBPS_<yyyy.MM.dd.hh.mm>.log" (local time at start, hour on the 12-hour clock) in Folder.
// The lines are written by the frame step, so a host without a GUI frame writes them too; the last
// one also shows on screen. A program has one only when asked for it (--traffic-log DIR).
//
// Line: "<seconds of game time, 8 digits>: Full: <full total> (<min>/<max>) ... User: <user total>
// (<min>/<max>)". A minimum of 0 means none yet. A file that cannot be opened is reported once.
#pragma once

#include "runtime/core/core.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace morkel {

class NetworkTracerLog : public Component {
  MORKEL_COMPONENT(NetworkTracerLog, Component)
 public:
  static constexpr size_t kSummaryKinds = 8;

  // The file's name for the local time `at`.
  static std::string FileName(std::time_t at);
  static std::string LineText(double seconds, uint64_t fullTotal, uint64_t fullMin, uint64_t fullMax,
                              uint64_t userTotal, uint64_t userMin, uint64_t userMax);

  void VisitFields(FieldVisitor& v) override;
  // Names the file and creates it (or opens it to append).
  void Start() override;
  void Update() override;
  void OnGUI() override;
  // Says in the log what the bytes went on: "traffic: <kind> <count> messages, <bytes> bytes" for the
  // kinds of message that took the most.
  void OnApplicationQuit() override;

  // The file's path: Folder (the current directory when empty) and TW_Filename.
  std::string FilePath() const;

  std::string Folder;
  std::string TW_Filename;
  uint64_t PrevFullBytesCount = 0, PrevUserBytesCount = 0;
  uint64_t FullBPS = 0, UserBPS = 0;
  uint64_t FullBPSMin = 0, FullBPSMax = 0, UserBPSMin = 0, UserBPSMax = 0;
  std::string LogText;
  double timeTmp = 0;

 private:
  // Appends `line` to the file; false when it cannot be opened (said once).
  bool Append(const std::string& line);
  bool failureReported_ = false;
};

// Adds a traffic log writing into `folder` to `runtime`, on an object that outlives scene changes.
NetworkTracerLog& InstallTrafficLog(Runtime& runtime, const std::string& folder);

}  // namespace morkel
