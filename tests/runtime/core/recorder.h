// recorder.h: test components that write every lifecycle step they receive into a shared journal.
#pragma once

#include "runtime/core/core.h"

#include <string>
#include <vector>

namespace morkel::test {

std::vector<std::string>& Journal();

// Writes "<object>.<Hook>" for each step it receives.
class Recorder : public Component {
  MORKEL_COMPONENT(Recorder, Component)
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }
  void VisitFields(FieldVisitor& visitor) override { visitor.Field("Label", Label); }

  std::string Label;

 protected:
  void Note(const char* hook) { Journal().push_back((Label.empty() ? Name() : Label) + "." + hook); }
};

// The same, with its steps run before every other class's.
class EarlyRecorder : public Recorder {
  MORKEL_COMPONENT(EarlyRecorder, Recorder)
  MORKEL_EXECUTION_ORDER(-100)
};

// Journals the lines containing `needle` only.
std::vector<std::string> JournalWith(const std::string& needle);

}  // namespace morkel::test
