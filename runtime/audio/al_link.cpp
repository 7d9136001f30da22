// al_link.cpp: where the OpenAL back-end's entry points are kept.
#include "runtime/audio/al_calls.h"

#include <cassert>

namespace morkel::al {
namespace {

Calls installed;
bool hasCalls = false;

}  // namespace

bool Install(const Calls& calls) {
  installed = calls;
  hasCalls = true;
  return true;
}

const Calls* Installed() { return hasCalls ? &installed : nullptr; }

const Calls& Get() {
  assert(hasCalls && "no OpenAL back-end is linked in");
  return installed;
}

}  // namespace morkel::al
