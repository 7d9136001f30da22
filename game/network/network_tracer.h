// network_tracer.h: how many bytes this machine has sent, in total and in the last second, as one
// line on screen; the session object carries one. Off by default; F3 (or ShowGUI) shows it. The
// figures are measured while the transport runs, whether shown or not.
#pragma once

#include "runtime/core/core.h"
#include "runtime/input/input.h"

#include <cstdint>
#include <string>

namespace morkel {

class NetworkTracer : public Component {
  MORKEL_COMPONENT(NetworkTracer, Component)
 public:
  static constexpr KeyCode kToggleKey = KeyCode::F3;

  // The most recently started tracer of the current machine, or nullptr.
  static NetworkTracer* instance();
  // "Server Total byte (<full>):<full per second>byte/sec | User total byte (<user>):<user per
  // second>byte/sec".
  static std::string DetailText(uint64_t fullTotal, uint64_t fullPerSecond, uint64_t userTotal, uint64_t userPerSecond);

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnGUI() override;

  bool ShowGUI = false;
  uint64_t userbyteTmp = 0, totalbyteTmp = 0;
  uint64_t userbytePerSec = 0, totalbytePerSec = 0;
  double timeTmp = 0;
  std::string Detail;
};

}  // namespace morkel
