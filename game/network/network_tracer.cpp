// network_tracer.cpp: the on-screen byte counts.
#include "game/network/network_tracer.h"

#include "runtime/input/input.h"
#include "runtime/net/net.h"
#include "runtime/ui/gui.h"

namespace morkel {

// Turns the network's running totals of sent bytes into per-second figures by subtracting the
// totals kept at the previous sample. Start records the component in a slot of the current
// runtime, where instance() looks it up; Update takes the samples and builds the text that OnGUI
// draws.
MORKEL_REGISTER_COMPONENT(NetworkTracer);

namespace {

// Held by the runtime instead of a static, so each runtime has its own latest tracer.
struct TracerSlot : Facility {
  explicit TracerSlot(Runtime&) {}
  Ref<NetworkTracer> latest;
};

}  // namespace

NetworkTracer* NetworkTracer::instance() {
  TracerSlot* slot = Runtime::Current().FindService<TracerSlot>();
  return slot ? slot->latest.Get() : nullptr;
}

std::string NetworkTracer::DetailText(uint64_t fullTotal, uint64_t fullPerSecond, uint64_t userTotal,
                                      uint64_t userPerSecond) {
  return "Server Total byte (" + std::to_string(fullTotal) + "):" + std::to_string(fullPerSecond) +
         "byte/sec | User total byte (" + std::to_string(userTotal) + "):" + std::to_string(userPerSecond) +
         "byte/sec";
}

void NetworkTracer::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("ShowGUI", ShowGUI);
}

void NetworkTracer::Start() { Runtime::Current().Service<TracerSlot>().latest = this; }

void NetworkTracer::Update() {
  // Read before the transport check, so the key works with no session running too.
  if (Runtime::Current().GetInput().GetKeyDown(kToggleKey)) ShowGUI = !ShowGUI;
  Network* network = Runtime::Current().FindService<Network>();
  if (!network || !network->TransportStarted()) {
    Detail.clear();
    return;
  }
  const uint64_t user = network->UserBytesSent(), full = network->FullBytesSent();
  const double now = Time::Now();
  // The difference covers the whole gap since the last sample: totals of 3800 and then 5000 bytes
  // show 1200. The stored totals and the time must move together, or the next difference would
  // cover a different span.
  if (now >= timeTmp + 1.0) {
    userbytePerSec = user - userbyteTmp;
    totalbytePerSec = full - totalbyteTmp;
    userbyteTmp = user;
    totalbyteTmp = full;
    timeTmp = now;
  }
  // The text is for the screen: built only while it is shown.
  if (ShowGUI) Detail = DetailText(full, totalbytePerSec, user, userbytePerSec);
}

void NetworkTracer::OnGUI() {
  if (ShowGUI) GUILayout::Label(Detail);
}

}  // namespace morkel
