// object.cpp: identity and liveness of engine objects.
#include "runtime/core/object.h"

#include <atomic>

namespace morkel {

namespace {
std::atomic<uint64_t> nextInstanceId{1};
}

EngineObject::EngineObject() : liveness_(std::make_shared<Liveness>()), instanceId_(nextInstanceId++) {}

EngineObject::EngineObject(const EngineObject&) : EngineObject() {}

EngineObject::~EngineObject() { liveness_->alive = false; }

}  // namespace morkel
