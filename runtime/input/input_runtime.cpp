// input_runtime.cpp: every runtime's input: made when the runtime is built, and turned into the
// frame's input at the start of every frame (the Input phase, before anything reads it).
#include "runtime/input/input.h"

namespace morkel {

namespace {

void MakeInput(Runtime& runtime) {
  Input& input = runtime.Provide(std::make_unique<Input>());
  runtime.AddPhaseHook(FramePhase::Input, [&runtime, &input] { input.BeginFrame(runtime.GetClock().time); });
}

const bool registered = StandardFacilities::Add(1, MakeInput);

}  // namespace

}  // namespace morkel
