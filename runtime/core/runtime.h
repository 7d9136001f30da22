// runtime.h: one simulated machine: its scenes, clocks, random generator, preference store, input,
// log and facilities (physics, network, GUI...). Several runtimes can live in one process; each frame
// of one runs with it as the current runtime, and the game's statics resolve to that one.
//
// Frame order (headless and windowed alike):
//   pending scene load -> [Input hooks: the frame's input] -> [AfterInput hooks: network receive] -> Start of new components ->
//   fixed steps ([FixedStep hooks: physics] then FixedUpdate, then routines waiting for it) ->
//   Start of components enabled since -> Update -> routines and invocations due -> LateUpdate ->
//   [Render hooks] -> [Gui hooks: GUI passes] -> end-of-frame routines -> deferred destruction ->
//   [Commit hooks: preference store commit] -> [EndOfFrame hooks: network flush].
//
// The input and the preference store are facilities every runtime has: their facilities add makers
// (StandardFacilities) that each runtime runs when it is built, before any other facility is made, so
// they are destroyed last.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/random.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace morkel {

class Input;
class PreferenceStore;
class TemplateStore;
class Scheduler;
class Lifecycle;

struct RuntimeOptions {
  std::string name{};      // prefixes log lines ("host", "client1"); empty for the programs
  std::string contentDir{};  // empty: $MORKEL_CONTENT_DIR, else the source tree's content/
  std::string prefsPath = ":memory:";
  std::string logPath{};   // also write the log to this file
  uint32_t randomSeed = 0;  // 0: seeded from the clock
  double fixedDeltaTime = 0.02;
  bool captureLog = false;
  bool echoLog = true;
};

// Shutdown hooks run after OnApplicationQuit, Closed hooks once every scene is unloaded.
enum class FramePhase { Input, AfterInput, FixedStep, Render, Gui, Commit, EndOfFrame, Shutdown, Closed };

// A facility owned by a runtime and made on first use (physics world, network peer, GUI...). Facilities
// are destroyed after every object, in the reverse order of their creation.
class Facility {
 public:
  virtual ~Facility() = default;
};

// Makers of the facilities every runtime has (in rank order, lowest first), added from the static
// initialisers of the facilities that provide them.
class StandardFacilities {
 public:
  using Maker = void (*)(Runtime& runtime);
  struct Entry {
    int rank;
    Maker make;
  };
  static bool Add(int rank, Maker make);
  static const std::vector<Entry>& All();
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime being stepped. Asserts when there is none; CurrentOrNull for code that may run outside.
  static Runtime& Current();
  static Runtime* CurrentOrNull();

  // Runs one frame of `frameTime` seconds (clamped to the clock's maximum).
  void Step(double frameTime);
  // Asks the program to stop after this frame; Shutdown() then runs the quit steps.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  bool IsQuitting() const { return quitting_; }
  // OnApplicationQuit on every live component, then every scene is unloaded. Idempotent.
  void Shutdown();

  const RuntimeOptions& Options() const { return options_; }
  const std::string& ContentDir() const { return contentDir_; }
  Log& GetLog() { return log_; }
  Clock& GetClock() { return clock_; }
  const Clock& GetClock() const { return clock_; }
  Random& GetRandom() { return random_; }
  // The standard facilities (their headers give the types).
  template <class T = Input> T& GetInput() { return Standard<T>(); }
  template <class T = PreferenceStore> T& Prefs() { return Standard<T>(); }
  TemplateStore& Templates() { return *templates_; }

  // ---- facilities and per-runtime statics ----
  template <class T>
  T& Service() {
    auto it = services_.find(std::type_index(typeid(T)));
    if (it != services_.end()) return static_cast<T&>(*it->second);
    auto made = std::make_unique<T>(*this);
    T& result = *made;
    services_.emplace(std::type_index(typeid(T)), made.get());
    serviceOrder_.push_back(std::move(made));
    return result;
  }
  template <class T>
  T* FindService() {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Takes a facility made elsewhere (a standard facility with a factory of its own). Asserts when one
  // of the type is already there.
  template <class T>
  T& Provide(std::unique_ptr<T> made) {
    assert(made && !FindService<T>());
    T& result = *made;
    services_.emplace(std::type_index(typeid(T)), made.get());
    serviceOrder_.push_back(std::move(made));
    return result;
  }
  // A standard facility; asserts when its facility is not linked in.
  template <class T>
  T& Standard() {
    T* found = FindService<T>();
    assert(found && "a standard facility is missing");
    return *found;
  }
  using HookId = uint64_t;
  HookId AddPhaseHook(FramePhase phase, std::function<void()> hook);
  void RemovePhaseHook(HookId id);

  // ---- scenes ----
  // Loads the named scene as the only scene at the start of the next frame.
  void LoadScene(std::string_view name);
  // Loads over the next frames; the handle reports progress.
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
  // Loads now (start-up and tests). False (logged) when the scene cannot be read.
  bool LoadSceneNow(std::string_view name);
  // Loads a scene given as content text under `name` (tests).
  bool LoadSceneFromText(std::string_view name, std::string_view json);
  const std::string& ActiveSceneName() const;
  std::vector<std::string> SceneNames() const;  // the scenes under content/scenes, sorted
  HookId AddSceneLoadedHandler(std::function<void(const std::string& sceneName)> handler);
  const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return scenes_; }

  // ---- objects ----
  // A new, empty, active object at the root of the active scene (or under `parent`); live at once.
  GameObject& CreateGameObject(std::string name = "GameObject", GameObject* parent = nullptr);
  // A copy of `original` (a template or any object) placed before its creation steps run.
  GameObject& Instantiate(const GameObject& original);
  GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, GameObject* parent);
  // Destroys at the end of this frame, or once `delay` seconds have passed.
  void Destroy(GameObject* object, double delay = 0);
  void Destroy(Component* component, double delay = 0);
  void DontDestroyOnLoad(GameObject* object);

  // ---- finding (active objects of the loaded scenes, in scene order, depth first) ----
  template <class T> T* FindObjectOfType() const {
    T* found = nullptr;
    ForEachActiveObject([&](GameObject& object) {
      found = object.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T> std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> result;
    ForEachActiveObject([&](GameObject& object) {
      for (T* found : object.GetComponents<T>()) result.push_back(found);
      return true;
    });
    return result;
  }
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  GameObject* FindGameObjectWithTag(std::string_view tag) const;
  // The first active object with this name, or a path "Root/Child".
  GameObject* FindGameObject(std::string_view nameOrPath) const;
  // Visits active objects until `visit` returns false.
  void ForEachActiveObject(const std::function<bool(GameObject&)>& visit) const;

  // ---- internals shared by the core's own files ----
  Lifecycle& GetLifecycle() { return *lifecycle_; }
  Scheduler& GetScheduler() { return *scheduler_; }
  void RunPhaseHooks(FramePhase phase);
  // Flags the tree under `root` live in this runtime and runs its creation steps (the tree is already
  // owned by a live parent or a loaded scene).
  void GoLive(GameObject& root);
  void GoLive(const std::vector<GameObject*>& roots);

 private:
  friend class Lifecycle;
  friend class Scheduler;
  friend class RuntimeScope;

  void PerformPendingSceneLoad();
  bool ActivateScene(std::unique_ptr<Scene> scene);
  void UnloadScenes();
  Scene& ActiveScene();
  void RunFixedSteps();
  void ProcessDestructions();
  void Release(GameObject& object);  // frees a torn-down object
  GameObject& AddRoot(std::unique_ptr<GameObject> object);
  void MarkLive(GameObject& object);
  std::vector<Scene*> AllScenes() const;  // loaded scenes, then the persistent one

  RuntimeOptions options_;
  std::string contentDir_;
  Log log_;
  Clock clock_;
  Random random_;
  std::unique_ptr<TemplateStore> templates_;
  std::unique_ptr<Lifecycle> lifecycle_;
  std::unique_ptr<Scheduler> scheduler_;
  std::map<std::type_index, Facility*> services_;
  std::vector<std::unique_ptr<Facility>> serviceOrder_;

  struct PhaseHook {
    HookId id;
    FramePhase phase;
    std::function<void()> hook;
  };
  std::vector<PhaseHook> phaseHooks_;
  std::vector<std::pair<HookId, std::function<void(const std::string&)>>> sceneLoadedHandlers_;
  HookId nextHookId_ = 1;

  std::vector<std::unique_ptr<Scene>> scenes_;  // the active scene first; the persistent one last
  std::unique_ptr<Scene> persistent_;
  std::string pendingScene_;
  std::shared_ptr<SceneLoad> pendingLoad_;
  std::unique_ptr<Scene> stagedScene_;  // an asynchronous load read and waiting to go live
  std::vector<ObjectRef> destroyQueue_;
  double fixedAccumulator_ = 0;
  bool quitRequested_ = false;
  bool quitting_ = false;
  bool shutDown_ = false;
  double startWall_ = 0;
};

// Makes `runtime` the current runtime for the scope (tests that set up objects between frames).
class RuntimeScope {
 public:
  explicit RuntimeScope(Runtime& runtime);
  ~RuntimeScope();
  RuntimeScope(const RuntimeScope&) = delete;
  RuntimeScope& operator=(const RuntimeScope&) = delete;

 private:
  Runtime* previous_;
};

// ---- the game's static access, resolved to the current runtime ----
inline GameObject& Instantiate(const GameObject& original) { return Runtime::Current().Instantiate(original); }
inline GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr) {
  return Runtime::Current().Instantiate(original, position, rotation, parent);
}
inline GameObject& Instantiate(const GameObject& original, GameObject* parent) {
  return Runtime::Current().Instantiate(original, parent);
}
inline void Destroy(GameObject* object, double delay = 0) { Runtime::Current().Destroy(object, delay); }
inline void Destroy(Component* component, double delay = 0) { Runtime::Current().Destroy(component, delay); }
template <class T> T* FindObjectOfType() { return Runtime::Current().FindObjectOfType<T>(); }
template <class T> std::vector<T*> FindObjectsOfType() { return Runtime::Current().FindObjectsOfType<T>(); }

}  // namespace morkel
