// prefs_writer.cpp: a helper program for the preference store tests. It opens a store and commits
// frame after frame (see prefs_frames.h), printing "committed N" after each successful commit.
//
//   morkel_prefs_writer <path> <last frame>   (last frame 0: never stop)
//
// It resumes after the last frame the store holds. With a last frame it then writes "tail" without
// a commit of its own and exits normally, so the store's destructor must commit it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/log.h"
#include "runtime/prefs/prefs.h"
#include "tests/runtime/prefs/prefs_frames.h"

int main(int argc, char** argv) {
  using namespace morkel;
  using namespace morkel::prefs_test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <path> <last frame, 0 for never>\n", argv[0]);
    return 2;
  }
  Log log("writer");
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(argv[1], log);
  if (!store) return 1;
  int last = std::atoi(argv[2]);
  for (int frame = store->GetInt("frame") + 1; last == 0 || frame <= last; ++frame) {
    store->SetInt("frame", frame);
    for (int index = 0; index < kKeysPerFrame; ++index) store->SetString(FrameKey(frame, index), FrameValue(frame, index));
    store->DeleteKey(MarkerKey(frame - 1));
    store->SetFloat(MarkerKey(frame), MarkerValue(frame));
    store->EndFrame();
    if (store->PendingCount() != 0) return 1;
    std::printf("committed %d\n", frame);
    std::fflush(stdout);
  }
  store->SetString("tail", "written at exit");
  return 0;
}
