// gpu_link.cpp: the GL context generation and the GPU back-end's installed calls.
#include "runtime/render/gpu_link.h"

namespace morkel::gpu {
namespace {

uint64_t currentGeneration = 0;
uint64_t lastGeneration = 0;
Calls installed;
bool hasCalls = false;

}  // namespace

uint64_t Generation() { return currentGeneration; }

uint64_t BeginContext() {
  currentGeneration = ++lastGeneration;
  return currentGeneration;
}

void EndContext() { currentGeneration = 0; }

bool Install(const Calls& calls) {
  installed = calls;
  hasCalls = true;
  return true;
}

const Calls* Current() { return hasCalls && currentGeneration != 0 ? &installed : nullptr; }

}  // namespace morkel::gpu
