// fuzz_main.cpp: the libFuzzer entry of one target, chosen at build time by MORKEL_FUZZ_TARGET.
#include "tests/fuzz/fuzz_targets.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morkel::fuzz;
  static FuzzFunction run = [] {
    for (const FuzzTarget& target : kFuzzTargets)
      if (std::strcmp(target.name, MORKEL_FUZZ_TARGET) == 0) return target.run;
    return static_cast<FuzzFunction>(nullptr);
  }();
  return run ? run(data, size) : 0;
}
