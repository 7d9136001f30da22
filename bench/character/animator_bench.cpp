// animator_bench.cpp: what the animator costs per character per frame. 100 characters (by default) of
// each shipped model — the players' presets, the zombie, the wolf — walk, run, shoot and crouch with
// parameters changing every frame; each animator steps its states, blends its layers, runs its joint
// pass and writes its model's pose. Prints the mean and the slowest frame per character.
//
//   morkel_animator_bench [--characters 100] [--frames 2000]
#include "runtime/anim/anim.h"
#include "runtime/core/core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace morkel;

struct Options {
  int characters = 100;
  int frames = 2000;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (arg == "--characters") options.characters = next();
    else if (arg == "--frames") options.frames = next();
    else {
      std::printf("usage: morkel_animator_bench [--characters N] [--frames N]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return options;
}

// `count` posed copies of the model of `templateId`: its Body and its animator, nothing else.
std::vector<Animator*> Crowd(Runtime& runtime, const std::string& templateId, int count) {
  GameObject* model = runtime.Templates().Get(templateId);
  Animator* source = model ? model->GetComponent<Animator>() : nullptr;
  GameObject* body = model ? model->Child("Body") : nullptr;
  if (!source || !body) {
    std::printf("%s: no animated model\n", templateId.c_str());
    std::exit(1);
  }
  std::vector<Animator*> crowd;
  for (int i = 0; i < count; ++i) {
    GameObject& character = runtime.CreateGameObject("Character");
    character.GetTransform().SetPosition(Vec3(static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10) * 2));
    runtime.Instantiate(*body, &character).SetName("Body");
    Animator& animator = character.AddComponent<Animator>();
    animator.SetController(source->Controller());
    animator.SetEnabled(false);  // stepped by the bench, not by the frame
    crowd.push_back(&animator);
  }
  return crowd;
}

void Measure(Runtime& runtime, const char* label, const std::string& templateId, const Options& options) {
  std::vector<Animator*> crowd = Crowd(runtime, templateId, options.characters);
  Random& random = runtime.GetRandom();
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(options.frames));
  const float dt = 1.0f / 60;
  for (int frame = 0; frame < options.frames; ++frame) {
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < crowd.size(); ++i) {
      Animator& animator = *crowd[i];
      float phase = static_cast<float>(frame + static_cast<int>(i) * 37) * dt;
      animator.SetFloat("Velocity", 4 + 4 * std::sin(phase * 0.3f));
      if (animator.HasParameter("BodyState")) animator.SetInteger("BodyState", (frame / 300 + static_cast<int>(i)) % 3 == 2 ? 1 : 0);
      if (animator.HasParameter("StateAnimation")) animator.SetInteger("StateAnimation", (frame / 200 + static_cast<int>(i)) % 2);
      if (random.Range(0, 90) == 0) animator.SetTrigger(animator.HasParameter("Shoot") ? "Shoot" : "Attacking");
      animator.Evaluate(dt);
    }
    frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  double total = 0;
  for (double f : frames) total += f;
  std::sort(frames.begin(), frames.end());
  double perCharacter = total / frames.size() / crowd.size();
  double p99 = frames[frames.size() * 99 / 100] / crowd.size();
  std::printf("%-8s %4zu characters: %6.2f us per character per frame (p99 frame %6.2f us per character)\n", label,
              crowd.size(), perCharacter, p99);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  Runtime runtime({.name = "bench", .randomSeed = 1, .echoLog = false});
  RuntimeScope scope(runtime);
  Measure(runtime, "player", "characters/Player", options);
  Measure(runtime, "zombie", "characters/Zombie", options);
  Measure(runtime, "wolf", "characters/Wolf", options);
  return 0;
}
