// pose_showcase.cpp: building the posed models and holding their parameters.
#include "game/character/pose_showcase.h"

#include "runtime/anim/anim.h"

namespace morkel {

// Start builds one posed object per usable entry, runs its animator ahead, and records it with its
// entry index in posed. Update then writes the same parameters again through Apply, so the preroll
// and the live frames are driven alike. Because posed refers to Entries by index, entries must not
// be removed or reordered after Start.
MORKEL_REGISTER_COMPONENT(PoseShowcase);

void PoseParameter::VisitFields(FieldVisitor& v) {
  v.Field("Name", Name);
  v.Field("Type", Type);
  v.Field("Value", Value);
}

void PoseEntry::VisitFields(FieldVisitor& v) {
  v.Field("Template", Template);
  v.Field("Position", Position);
  v.Field("Heading", Heading);
  v.Field("Preroll", Preroll);
  v.Field("Freeze", Freeze);
  v.Field("Parameters", Parameters);
}

void PoseShowcase::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Entries", Entries);
}

void PoseShowcase::Apply(Animator& animator, const PoseEntry& entry, bool pullTriggers) {
  for (const PoseParameter& p : entry.Parameters) {
    // Types are matched by exact text, and an unknown one is ignored without a warning. For "int"
    // the fraction is cut off, so 2.9 becomes 2.
    if (p.Type == "float") animator.SetFloat(p.Name, p.Value);
    else if (p.Type == "int") animator.SetInteger(p.Name, static_cast<int>(p.Value));
    else if (p.Type == "bool") animator.SetBool(p.Name, p.Value != 0);
    else if (p.Type == "trigger" && pullTriggers) animator.SetTrigger(p.Name);
  }
}

void PoseShowcase::Start() {
  Runtime& runtime = Runtime::Current();
  for (size_t index = 0; index < Entries.size(); ++index) {
    const PoseEntry& entry = Entries[index];
    GameObject* model = runtime.Templates().Get(entry.Template);
    Animator* source = model ? model->GetComponent<Animator>() : nullptr;
    GameObject* body = model ? model->Child("Body") : nullptr;
    // The template needs both an Animator and a direct child called "Body". A skipped entry adds
    // nothing to posed, so positions in the two lists can differ.
    if (!source || !body) {
      LogWarning("PoseShowcase: '" + entry.Template + "' has no animated model; skipped");
      continue;
    }
    GameObject& posedObject = runtime.CreateGameObject(model->Name(), &GetGameObject());
    // Position and heading are relative to the showcase, so moving or turning it before Start
    // carries the whole arrangement along.
    posedObject.GetTransform().SetPosition(GetTransform().TransformPoint(entry.Position));
    posedObject.GetTransform().SetRotation(GetTransform().Rotation() * Euler(0, entry.Heading, 0));
    runtime.Instantiate(*body, &posedObject).SetName("Body");
    Animator& animator = posedObject.AddComponent<Animator>();
    animator.SetController(source->Controller());
    constexpr float kStep = 1.0f / 60;
    // Runs whole steps only, so a Preroll of 0.01 still advances a full 1/60 second; zero or less
    // runs none.
    for (float t = 0; t < entry.Preroll; t += kStep) {
      // Set before every step, as Update does each frame, so triggers are pulled repeatedly during
      // the preroll too.
      Apply(animator, entry, true);
      animator.Evaluate(kStep);
    }
    // Comes after the preroll, which has to play at normal speed to reach the pose.
    if (entry.Freeze) animator.SetSpeed(0);
    posed.push_back({index, &animator});
  }
}

void PoseShowcase::Update() {
  // Animators that no longer exist are skipped.
  for (const Posed& one : posed)
    if (Animator* animator = one.animator.Get()) Apply(*animator, Entries[one.entry], true);
}

}  // namespace morkel
