// prefs_runtime.cpp: every runtime's preference store: opened at the path its options give when the
// runtime is built, committed at the end of every frame and saved once the runtime has closed.
#include "runtime/prefs/prefs.h"

#include <cassert>

namespace morkel {

namespace {

void OpenStore(Runtime& runtime) {
  Log& log = runtime.GetLog();
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(runtime.Options().prefsPath, log);
  if (!store) {
    log.Error("preferences: falling back to a store in memory; nothing will be saved");
    store = PreferenceStore::Open(":memory:", log);
  }
  assert(store);
  PreferenceStore& opened = runtime.Provide(std::move(store));
  runtime.AddPhaseHook(FramePhase::Commit, [&opened] { opened.EndFrame(); });
  runtime.AddPhaseHook(FramePhase::Closed, [&opened] { opened.Save(); });
}

// First of the standard facilities: the log of every later one may already write to it.
const bool registered = StandardFacilities::Add(0, OpenStore);

}  // namespace

}  // namespace morkel
