// runtime.cpp: one simulated machine: the frame, scenes, objects and their destruction.
#include "runtime/core/runtime.h"

#include "runtime/core/lifecycle.h"
#include "runtime/core/scheduler.h"
#include "runtime/core/templates.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace morkel {

namespace {
// Drives one runtime's frames and owns its scenes, objects and facilities. Step advances the
// clock, then runs phase hooks, component steps and routines in a fixed order, and destroys
// objects last. Scene loads and destructions are normally only recorded when asked for, then
// carried out at one set point of the frame, so running hooks do not lose objects under them. This
// thread-local pointer tells code which runtime it runs in; RuntimeScope sets it around the entry
// points that may run component code.
thread_local Runtime* currentRuntime = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed, so differences between two
  // readings stay meaningful.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string ResolveContentDir(const std::string& given) {
  // The explicit option wins, then a non-empty environment variable, then the built-in default.
  if (!given.empty()) return given;
  if (const char* env = std::getenv("MORKEL_CONTENT_DIR"); env && *env) return env;
  return MORKEL_DEFAULT_CONTENT_DIR;
}

std::vector<StandardFacilities::Entry>& StandardMakers() {
  // A function-local static is built on first use, so entries can be added during static
  // initialization, whichever source file is initialized first.
  static std::vector<StandardFacilities::Entry> makers;
  return makers;
}

}  // namespace

bool StandardFacilities::Add(int rank, Maker make) {
  auto& makers = StandardMakers();
  // upper_bound places a new entry after those of equal rank: adding rank 10 to ranks 10, 20 puts
  // it between them, so ties keep the order in which they were added.
  auto at = std::upper_bound(makers.begin(), makers.end(), rank,
                             [](int wanted, const Entry& entry) { return wanted < entry.rank; });
  makers.insert(at, Entry{rank, make});
  return true;
}

const std::vector<StandardFacilities::Entry>& StandardFacilities::All() { return StandardMakers(); }

Log& CurrentLog() {
  // Inside a RuntimeScope lines go to that runtime's log; anywhere else they go to one log shared
  // by the process.
  if (currentRuntime) return currentRuntime->GetLog();
  static Log processLog;
  return processLog;
}

// Scopes nest: each remembers the runtime that was current before it and puts it back, so one
// runtime can call into another and return correctly.
RuntimeScope::RuntimeScope(Runtime& runtime) : previous_(currentRuntime) { currentRuntime = &runtime; }
RuntimeScope::~RuntimeScope() { currentRuntime = previous_; }

Runtime& Runtime::Current() {
  // Callers must be inside a RuntimeScope on this thread; code that may run outside one uses
  // CurrentOrNull.
  assert(currentRuntime && "no runtime is being stepped");
  return *currentRuntime;
}

Runtime* Runtime::CurrentOrNull() { return currentRuntime; }

// A randomSeed of 0 asks for a seed from the system's random device; any other value makes the
// random sequence repeatable.
Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      contentDir_(ResolveContentDir(options_.contentDir)),
      log_(options_.name),
      random_(options_.randomSeed ? options_.randomSeed : std::random_device{}()),
      templates_(std::make_unique<TemplateStore>(*this)),
      lifecycle_(std::make_unique<Lifecycle>(*this)),
      scheduler_(std::make_unique<Scheduler>(*this)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      startWall_(WallSeconds()) {
  // Current() must already answer with this runtime while the facilities below are being made.
  RuntimeScope scope(*this);
  log_.SetEcho(options_.echoLog);
  if (options_.captureLog) log_.SetCapture(true);
  if (!options_.logPath.empty()) log_.OpenFile(options_.logPath);
  clock_.fixedDeltaTime = options_.fixedDeltaTime;
  // Runs in rank order, so a facility's maker can rely on those of lower rank having run.
  for (const StandardFacilities::Entry& entry : StandardFacilities::All()) entry.make(*this);
}

Runtime::~Runtime() {
  RuntimeScope scope(*this);
  // Component hooks run here, while the scheduler, templates and facilities they may use still
  // exist; the lines after it then release those in turn.
  Shutdown();
  scheduler_->Clear();
  persistent_.reset();
  scenes_.clear();
  templates_.reset();
  // Newest first; each leaves the index before it goes, so a facility's destructor never finds one
  // that is already gone.
  while (!serviceOrder_.empty()) {
    std::unique_ptr<Facility> last = std::move(serviceOrder_.back());
    serviceOrder_.pop_back();
    std::erase_if(services_, [&](const auto& entry) { return entry.second == last.get(); });
    last.reset();
  }
}

void Runtime::Shutdown() {
  // The destructor calls this too, so after an explicit Shutdown the second call must do nothing.
  if (shutDown_) return;
  RuntimeScope scope(*this);
  shutDown_ = true;
  quitting_ = true;
  lifecycle_->RunApplicationQuit();
  // Shutdown hooks still find the scenes' objects; Closed hooks run once the scenes and persistent
  // objects have been torn down.
  RunPhaseHooks(FramePhase::Shutdown);
  UnloadScenes();
  for (const auto& root : persistent_->roots_) lifecycle_->TearDown(*root);
  persistent_->roots_.clear();
  RunPhaseHooks(FramePhase::Closed);
}

// ---------------- the frame ----------------

void Runtime::Step(double frameTime) {
  RuntimeScope scope(*this);
  // Done before the clock moves, so a scene is swapped between frames and its objects get a whole
  // frame from the start.
  PerformPendingSceneLoad();

  // A negative frame time counts as 0 and a long stall is cut to the maximum: with a maximum of
  // 0.1, a frame of 0.5 s advances game time by 0.1 s.
  clock_.deltaTime = std::clamp(frameTime, 0.0, clock_.maximumDeltaTime);
  clock_.time += clock_.deltaTime;
  clock_.frameCount++;
  clock_.realtimeSinceStartup = WallSeconds() - startWall_;

  RunPhaseHooks(FramePhase::Input);
  RunPhaseHooks(FramePhase::AfterInput);
  lifecycle_->RunStarts();
  RunFixedSteps();
  // Run a second time because fixed steps may have created or enabled components, which must get
  // Start before their first Update.
  lifecycle_->RunStarts();
  lifecycle_->RunUpdate();
  scheduler_->ResumeAfterUpdate();
  scheduler_->RunInvocations();
  lifecycle_->RunLateUpdate();
  RunPhaseHooks(FramePhase::Render);
  RunPhaseHooks(FramePhase::Gui);
  scheduler_->ResumeEndOfFrame();

  // Delayed requests that have come due become ordinary ones, handled just below. A target that
  // has died meanwhile yields null, fails both casts and is skipped.
  for (const ObjectRef& due : scheduler_->TakeDueDestructions()) {
    if (auto* object = dynamic_cast<GameObject*>(due.GetObject())) Destroy(object);
    else if (auto* component = dynamic_cast<Component*>(due.GetObject())) Destroy(component);
  }
  // Comes after the last routines of the frame, so an object asked to go stays usable until here,
  // and the Commit hooks no longer see it.
  ProcessDestructions();
  RunPhaseHooks(FramePhase::Commit);
  RunPhaseHooks(FramePhase::EndOfFrame);
}

void Runtime::RunFixedSteps() {
  // Time left over is carried to the next frame: with steps of 0.02 s, a 0.05 s frame runs two and
  // keeps 0.01 s. fixedDeltaTime must be above zero, since the loop ends only by subtracting it.
  fixedAccumulator_ += clock_.deltaTime;
  // Frame and fixed times are sums of decimal steps; a small tolerance keeps a 0.02 s frame at
  // exactly one fixed step of 0.02 s.
  constexpr double kTolerance = 1e-9;
  while (fixedAccumulator_ + kTolerance >= clock_.fixedDeltaTime) {
    fixedAccumulator_ -= clock_.fixedDeltaTime;
    clock_.fixedTime += clock_.fixedDeltaTime;
    clock_.inFixedStep = true;
    RunPhaseHooks(FramePhase::FixedStep);
    lifecycle_->RunFixedUpdate();
    scheduler_->ResumeAfterFixedStep();
    clock_.inFixedStep = false;
  }
  // The tolerance can let a step run slightly early and leave a tiny negative rest; dropping it
  // stops such rests from adding up.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

Runtime::HookId Runtime::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
  // Phase hooks and scene-loaded handlers share this counter, which lets RemovePhaseHook take an
  // id of either kind.
  HookId id = nextHookId_++;
  phaseHooks_.push_back({id, phase, std::move(hook)});
  return id;
}

void Runtime::RemovePhaseHook(HookId id) {
  std::erase_if(phaseHooks_, [&](const PhaseHook& hook) { return hook.id == id; });
  std::erase_if(sceneLoadedHandlers_, [&](const auto& handler) { return handler.first == id; });
}

void Runtime::RunPhaseHooks(FramePhase phase) {
  // Hooks are copied first, so one may add or remove hooks while running. The change takes effect
  // from the next pass: a hook removed now still runs in this one.
  std::vector<std::function<void()>> hooks;
  for (const PhaseHook& hook : phaseHooks_)
    if (hook.phase == phase) hooks.push_back(hook.hook);
  for (auto& hook : hooks) {
    try {
      hook();
    } catch (const std::exception& error) {
      log_.Error(std::string("Exception in a frame hook: ") + error.what());
    }
  }
}

// ---------------- scenes ----------------

void Runtime::LoadScene(std::string_view name) {
  // Only the latest request counts: this one drops an asynchronous load, even one already staged,
  // and LoadSceneAsync likewise drops a name waiting here.
  pendingScene_ = std::string(name);
  pendingLoad_.reset();
  stagedScene_.reset();
}

std::shared_ptr<SceneLoad> Runtime::LoadSceneAsync(std::string_view name) {
  pendingScene_.clear();
  stagedScene_.reset();
  pendingLoad_ = std::make_shared<SceneLoad>();
  pendingLoad_->sceneName = std::string(name);
  return pendingLoad_;
}

namespace {
std::unique_ptr<Scene> ReadSceneNamed(Runtime& runtime, const std::string& name) {
  std::string file = runtime.ContentDir() + "/scenes/" + name + ".json";
  std::string text;
  // Scene names can come from the server: they name files under scenes/ and nothing else.
  bool plain = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos &&
               name.find('\\') == std::string::npos;
  // The name is tested first, so a name with a slash, a backslash or ".." never reaches the file
  // system.
  if (!plain || !ReadTextFile(file, text)) {
    runtime.GetLog().Error("Scene '" + name + "' couldn't be loaded: no scene of that name");
    return nullptr;
  }
  return ReadScene(runtime, name, file, text);
}
}  // namespace

void Runtime::PerformPendingSceneLoad() {
  if (!pendingScene_.empty()) {
    // Cleared before loading, so that a LoadScene call made by the new scene's Awake or by a
    // handler stays pending for the next frame.
    std::string name = std::exchange(pendingScene_, "");
    LoadSceneNow(name);
    return;
  }
  if (!pendingLoad_) return;
  // An asynchronous load takes two frames: the first reads the scene and reports 0.9 while the old
  // one keeps running, the next swaps it in. A failed read sets both failed and isDone, so a
  // caller waiting on isDone is released.
  if (!stagedScene_) {
    stagedScene_ = ReadSceneNamed(*this, pendingLoad_->sceneName);
    if (!stagedScene_) {
      pendingLoad_->failed = true;
      pendingLoad_->isDone = true;
      pendingLoad_.reset();
      return;
    }
    pendingLoad_->progress = 0.9f;
    return;
  }
  // Taken out of the member first, so that a load requested during activation is not lost; the
  // local pointer keeps the handle valid for the last two updates.
  std::shared_ptr<SceneLoad> load = std::exchange(pendingLoad_, nullptr);
  ActivateScene(std::move(stagedScene_));
  load->progress = 1;
  load->isDone = true;
}

bool Runtime::LoadSceneNow(std::string_view name) {
  RuntimeScope scope(*this);
  // Read in full before anything is unloaded: when it fails, the current scene stays as it was.
  auto scene = ReadSceneNamed(*this, std::string(name));
  return scene && ActivateScene(std::move(scene));
}

bool Runtime::LoadSceneFromText(std::string_view name, std::string_view json) {
  RuntimeScope scope(*this);
  // The name in angle brackets stands where a file path would, since this text comes from no file.
  auto scene = ReadScene(*this, std::string(name), "<" + std::string(name) + ">", json);
  return scene && ActivateScene(std::move(scene));
}

bool Runtime::ActivateScene(std::unique_ptr<Scene> scene) {
  UnloadScenes();
  Scene& active = *scene;
  // The front of the list is the active scene, the one ActiveScene and ActiveSceneName answer
  // with.
  scenes_.insert(scenes_.begin(), std::move(scene));
  clock_.sceneLoadTime = clock_.time;
  // A separate list, because an Awake may create new roots and so change active.roots_; those go
  // live through AddRoot instead.
  std::vector<GameObject*> roots;
  for (const auto& root : active.roots_) {
    root->scene_ = &active;
    roots.push_back(root.get());
  }
  GoLive(roots);
  // The name and the handler list are copied because a handler may add or remove handlers, or load
  // another scene and so destroy this one.
  std::string sceneName = active.Name();
  auto handlers = sceneLoadedHandlers_;
  for (auto& [id, handler] : handlers) handler(sceneName);
  return true;
}

void Runtime::UnloadScenes() {
  for (auto& scene : scenes_) {
    // Weak handles, because a hook run by one TearDown may destroy another root; those are then
    // skipped.
    std::vector<Ref<GameObject>> roots;
    for (const auto& root : scene->roots_) roots.emplace_back(root.get());
    for (const auto& root : roots)
      if (root) lifecycle_->TearDown(*root);
  }
  // The objects are freed only after each scene's hooks have run, so OnDestroy can still reach
  // other objects.
  scenes_.clear();
  destroyQueue_.clear();
}

const std::string& Runtime::ActiveSceneName() const {
  static const std::string none;
  return scenes_.empty() ? none : scenes_.front()->Name();
}

std::vector<std::string> Runtime::SceneNames() const {
  std::vector<std::string> names;
  std::error_code error;
  // With an error code passed, a missing folder gives an empty list instead of an exception.
  // Directory order is unspecified, hence the sort below.
  for (const auto& entry : std::filesystem::directory_iterator(contentDir_ + "/scenes", error))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

Runtime::HookId Runtime::AddSceneLoadedHandler(std::function<void(const std::string&)> handler) {
  HookId id = nextHookId_++;
  sceneLoadedHandlers_.emplace_back(id, std::move(handler));
  return id;
}

Scene& Runtime::ActiveScene() {
  // Lets objects be created before any scene is loaded: they go into an unnamed scene made on
  // demand.
  if (scenes_.empty()) scenes_.push_back(std::make_unique<Scene>(""));
  return *scenes_.front();
}

// ---------------- objects ----------------

void Runtime::GoLive(GameObject& root) { GoLive(std::vector<GameObject*>{&root}); }

void Runtime::GoLive(const std::vector<GameObject*>& roots) {
  // Flagging covers all the trees before any component wakes, so an Awake in the first root can
  // already find objects of the last.
  for (GameObject* root : roots) MarkLive(*root);
  lifecycle_->GoLive(roots);
}

void Runtime::MarkLive(GameObject& object) {
  object.runtime_ = this;
  object.live_ = true;
  // A copy of a template becomes an ordinary object here; Destroy, for one, ignores anything still
  // marked as a template.
  object.template_ = false;
  for (const auto& child : object.Children()) MarkLive(*child);
}

GameObject& Runtime::CreateGameObject(std::string name, GameObject* parent) {
  RuntimeScope scope(*this);
  auto object = std::make_unique<GameObject>(std::move(name));
  if (parent) return parent->AdoptChild(std::move(object));
  return AddRoot(std::move(object));
}

GameObject& Runtime::AddRoot(std::unique_ptr<GameObject> object) {
  Scene& scene = ActiveScene();
  GameObject& result = *object;
  // The scene and the ownership are settled before GoLive, since an Awake run there may look the
  // object up or ask for its destruction.
  result.scene_ = &scene;
  scene.roots_.push_back(std::move(object));
  GoLive(result);
  return result;
}

GameObject& Runtime::Instantiate(const GameObject& original) {
  RuntimeScope scope(*this);
  return AddRoot(CloneTree(original));
}

GameObject& Runtime::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  RuntimeScope scope(*this);
  auto copy = CloneTree(original);
  if (!parent) {
    // A root has no parent transform, so its local placement is also its world placement.
    copy->GetTransform().SetLocalPosition(position);
    copy->GetTransform().SetLocalRotation(rotation);
    return AddRoot(std::move(copy));
  }
  // Placed in world space under the parent before its creation steps run.
  Transform& parentTransform = parent->GetTransform();
  // Turns the world position into the parent's space: under an unrotated, unscaled parent at (10,
  // 0, 0), a position of (12, 0, 0) becomes (2, 0, 0).
  copy->GetTransform().SetLocalPosition(parentTransform.InverseTransformPoint(position));
  // Chosen so that the parent's rotation times this one gives the requested world rotation.
  copy->GetTransform().SetLocalRotation(Inverse(parentTransform.Rotation()) * rotation);
  return parent->AdoptChild(std::move(copy));
}

GameObject& Runtime::Instantiate(const GameObject& original, GameObject* parent) {
  RuntimeScope scope(*this);
  if (!parent) return Instantiate(original);
  return parent->AdoptChild(CloneTree(original));
}

void Runtime::Destroy(GameObject* object, double delay) {
  // Null, dead and template objects are ignored. For the rest this only records a request: the
  // object stays alive until ProcessDestructions.
  if (!object || !object->IsAlive() || object->IsTemplate()) return;
  if (delay > 0) {
    // Due in game time, not wall time. destroyRequested_ stays unset, so a Destroy without delay
    // can still come first.
    scheduler_->DestroyLater(*object, clock_.time + delay);
    return;
  }
  if (object->destroyRequested_) return;
  // Set before the message goes out, so a receiver that calls Destroy on the same object returns
  // at once instead of recursing.
  object->destroyRequested_ = true;
  destroyQueue_.emplace_back(object);
  object->SendMessage("OnDestroying");
}

void Runtime::Destroy(Component* component, double delay) {
  if (!component || !component->IsAlive() || component->GetGameObject().IsTemplate()) return;
  if (delay > 0) {
    scheduler_->DestroyLater(*component, clock_.time + delay);
    return;
  }
  if (component->destroyRequested_) return;
  component->destroyRequested_ = true;
  destroyQueue_.emplace_back(component);
}

void Runtime::ProcessDestructions() {
  // A destruction's hooks may destroy more; those go in the same pass.
  while (!destroyQueue_.empty()) {
    // Moved to a local list so that requests made by hooks go into the member without disturbing
    // this loop.
    std::vector<ObjectRef> queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (const ObjectRef& ref : queue) {
      EngineObject* target = ref.GetObject();
      // A target can already be gone: if a parent and its child are both queued, releasing the
      // parent destroys the child too.
      if (!target) continue;
      if (auto* object = dynamic_cast<GameObject*>(target)) {
        lifecycle_->TearDown(*object);
        // The hooks just run may have destroyed the object, so it is checked again before being
        // released.
        if (!ref.GetObject()) continue;
        Release(*object);
      } else if (auto* component = dynamic_cast<Component*>(target)) {
        lifecycle_->TearDown(*component);
        GameObject& owner = component->GetGameObject();
        std::erase_if(owner.components_, [&](const auto& c) { return c.get() == component; });
      }
    }
  }
}

void Runtime::Release(GameObject& object) {
  if (GameObject* parent = object.parent_) {
    // The parent's list owns the object, so erasing the entry deletes it with its whole subtree;
    // the reference must not be used afterwards.
    std::erase_if(parent->children_, [&](const auto& child) { return child.get() == &object; });
    return;
  }
  for (auto* scene : AllScenes())
    if (std::erase_if(scene->roots_, [&](const auto& root) { return root.get() == &object; })) return;
}

std::vector<Scene*> Runtime::AllScenes() const {
  std::vector<Scene*> all;
  for (const auto& scene : scenes_) all.push_back(scene.get());
  // The persistent scene comes last, so searches meet the loaded scene's objects first.
  all.push_back(persistent_.get());
  return all;
}

void Runtime::DontDestroyOnLoad(GameObject* object) {
  if (!object || !object->IsLive()) return;
  // The whole tree moves, whichever of its objects was given, because scenes own only roots.
  GameObject& root = object->Root();
  Scene* scene = root.GetScene();
  if (!scene || scene == persistent_.get()) return;
  auto it = std::find_if(scene->roots_.begin(), scene->roots_.end(), [&](const auto& r) { return r.get() == &root; });
  if (it == scene->roots_.end()) return;
  // Ownership is taken out before the entry is erased; otherwise the erase would delete the
  // object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  scene->roots_.erase(it);
  owned->scene_ = persistent_.get();
  persistent_->roots_.push_back(std::move(owned));
}

// ---------------- finding ----------------

namespace {
bool VisitActive(GameObject& object, const std::function<bool(GameObject&)>& visit) {
  // An inactive object hides its whole subtree, yet returns true so that the walk goes on with its
  // siblings; false ends the entire search.
  if (!object.ActiveSelf()) return true;
  if (!visit(object)) return false;
  // Goes by index and rereads the size each time, because a visit may add children and invalidate
  // iterators.
  for (size_t i = 0; i < object.Children().size(); ++i)
    if (!VisitActive(*object.Children()[i], visit)) return false;
  return true;
}
}  // namespace

void Runtime::ForEachActiveObject(const std::function<bool(GameObject&)>& visit) const {
  for (Scene* scene : AllScenes())
    for (size_t i = 0; i < scene->roots_.size(); ++i)
      if (!VisitActive(*scene->roots_[i], visit)) return;
}

std::vector<GameObject*> Runtime::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> result;
  ForEachActiveObject([&](GameObject& object) {
    if (object.CompareTag(tag)) result.push_back(&object);
    return true;
  });
  return result;
}

GameObject* Runtime::FindGameObjectWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  ForEachActiveObject([&](GameObject& object) {
    if (object.CompareTag(tag)) found = &object;
    return found == nullptr;
  });
  return found;
}

GameObject* Runtime::FindGameObject(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  // For "a/b/c" this is "a", matched against active objects at any depth, and "b/c" is looked up
  // below each match. Without a slash it is the whole name.
  std::string_view first = nameOrPath.substr(0, slash);
  GameObject* found = nullptr;
  ForEachActiveObject([&](GameObject& object) {
    if (object.Name() != first) return true;
    if (slash == std::string_view::npos) found = &object;
    else if (GameObject* child = object.Child(nameOrPath.substr(slash + 1)); child && child->ActiveInHierarchy())
      found = child;
    // A match on the first part whose child is missing or inactive does not end the search;
    // another object of the same name may still have it.
    return found == nullptr;
  });
  return found;
}

}  // namespace morkel
