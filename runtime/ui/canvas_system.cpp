// canvas_system.cpp: the canvas system: root canvases in drawing order, layout, the walk that draws
// and hit-tests graphics, and the pointer's event sequence (hover, press, drag, release, selection).
#include "runtime/core/lifecycle.h"
#include "runtime/input/input.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/canvas_internal.h"
#include "runtime/ui/gui.h"
#include "runtime/ui/ui_events.h"
#include "runtime/ui/ui_platform.h"
#include "runtime/ui/scroll_rect.h"
#include "runtime/ui/widgets.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace morkel {
namespace {

// Serves the canvases on two paths: ProcessPointer, hooked in after input, lays them out and turns
// the mouse or the fingers into Samples for Update, while PrepareFrame lays them out again and
// records their graphics into a DrawList. Hit tests and drawing both go through Walk, so they
// share one order and one set of clip rules. Update keeps a PointerState per pointer id and runs
// press, hover, drag and release in that order. Events reach components through Execute, and
// objects remembered between events are held as Ref and fetched again with Get.
constexpr double kDoubleClickSeconds = 0.3;

// What the walk carries down a branch: the alpha and hit-test switch of the canvas groups above, and
// the screen rectangle (bottom-left origin) the scrolling areas above clip it to.
struct Branch {
  float alpha = 1;
  bool raycasts = true;
  // `clip` means something only while this is set; without it the branch is unbounded.
  bool clipped = false;
  Rect clip;
};

// Visits the graphics under `object` in drawing order with what their branch allows. `skipHits` (the
// drag icon) and everything under it take no hits.
template <class Visit>
void Walk(GameObject& object, Branch branch, bool isRoot, const GameObject* skipHits, Visit&& visit) {
  if (!object.ActiveSelf()) return;
  // `branch` is a copy, so changes here reach this object and its children but not its siblings.
  // Alphas multiply: 0.5 above and 0.5 here give 0.5 * 0.5 = 0.25, or 0.5 if this group ignores
  // its parents.
  for (CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
    if (!group->Enabled()) continue;
    if (group->IgnoreParentGroups()) {
      branch.alpha = 1;
      branch.raycasts = true;
    }
    branch.alpha *= group->Alpha();
    branch.raycasts = branch.raycasts && group->BlocksRaycasts();
  }
  if (&object == skipHits) branch.raycasts = false;
  // A disabled nested canvas hides its whole branch. The root is exempt because RootCanvases has
  // already filtered it.
  if (!isRoot)
    if (Canvas* nested = object.GetComponent<Canvas>(); nested && !nested->Enabled()) return;
  // The object's own graphics come before its children, so children draw over them, and before the
  // clip below is set, so a scrolling area does not clip its own background.
  for (Graphic* graphic : object.GetComponents<Graphic>())
    if (graphic->Enabled()) visit(*graphic, branch);
  if (ScrollRect* area = object.GetComponent<ScrollRect>(); area && area->Enabled()) {
    Rect own = area->GetRectTransform().ScreenRect();
    // Nested areas can only narrow the clip, which may end up empty; PrepareFrame checks for that.
    branch.clip = branch.clipped ? branch.clip.Intersect(own) : own;
    branch.clipped = true;
  }
  for (const auto& child : object.Children()) Walk(*child, branch, false, skipHits, visit);
}

// Applies parents before their children, so a child is placed after its parent has settled.
// Inactive branches are left untouched.
void LayoutTree(GameObject& object) {
  if (!object.ActiveSelf()) return;
  if (RectTransform* rect = object.GetComponent<RectTransform>()) rect->Apply();
  for (const auto& child : object.Children()) LayoutTree(*child);
}

// Whether `component` takes the event named by `hook` ("OnPointerDown" for "pointerDown"): an event
// trigger only for the events it lists.
bool Accepts(Component& component, std::string_view hook) {
  auto* trigger = dynamic_cast<EventTrigger*>(&component);
  if (!trigger) return true;
  // Drops the leading "On", so a hook must have at least two characters or substr throws.
  std::string event(hook.substr(2));
  if (!event.empty()) event[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(event[0])));
  return trigger->Handles(event);
}

// Tests the same conditions as Execute, so HandlerOf stops at an object where Execute will find
// something to call.
template <class Handler>
bool HasHandler(GameObject& object, std::string_view hook) {
  for (const auto& component : object.Components())
    if (dynamic_cast<Handler*>(component.get()) && component->IsActiveAndEnabled() && Accepts(*component, hook)) return true;
  return false;
}

// The first object from `object` upwards with an enabled handler of that kind.
template <class Handler>
GameObject* HandlerOf(GameObject* object, std::string_view hook) {
  for (; object; object = object->Parent())
    if (object->ActiveInHierarchy() && HasHandler<Handler>(*object, hook)) return object;
  return nullptr;
}

// Calls `call` on every enabled handler of that kind on `object`; false when there was none.
template <class Handler, class Call>
bool Execute(Runtime& runtime, GameObject* object, const char* hook, Call&& call) {
  if (!object || !object->ActiveInHierarchy()) return false;
  // Works from a snapshot, because a handler may add components to the object while the loop runs;
  // one added now waits for the next event.
  std::vector<Component*> components;
  for (const auto& component : object->Components()) components.push_back(component.get());
  bool handled = false;
  for (Component* component : components) {
    auto* handler = dynamic_cast<Handler*>(component);
    if (!handler || !component->IsActiveAndEnabled() || !Accepts(*component, hook)) continue;
    handled = true;
    runtime.GetLifecycle().Call(*component, hook, [&] { call(*handler); });
  }
  return handled;
}

// Pointer events, by handler kind.
#define MORKEL_POINTER_EVENT(Handler, Method)                                                  \
  bool Send##Method(Runtime& runtime, GameObject* object, PointerEventData& data) {           \
    return Execute<Handler>(runtime, object, #Method, [&](Handler& h) { h.Method(data); });  \
  }
// Each line defines a SendOn... function whose hook string is the method's own name, which is also
// what Accepts matches event triggers against. A null object is allowed: Execute then returns
// false, so callers pass on HandlerOf results unchecked.
MORKEL_POINTER_EVENT(IPointerEnterHandler, OnPointerEnter)
MORKEL_POINTER_EVENT(IPointerExitHandler, OnPointerExit)
MORKEL_POINTER_EVENT(IPointerDownHandler, OnPointerDown)
MORKEL_POINTER_EVENT(IPointerUpHandler, OnPointerUp)
MORKEL_POINTER_EVENT(IPointerClickHandler, OnPointerClick)
MORKEL_POINTER_EVENT(IInitializePotentialDragHandler, OnInitializePotentialDrag)
MORKEL_POINTER_EVENT(IBeginDragHandler, OnBeginDrag)
MORKEL_POINTER_EVENT(IDragHandler, OnDrag)
MORKEL_POINTER_EVENT(IEndDragHandler, OnEndDrag)
MORKEL_POINTER_EVENT(IDropHandler, OnDrop)
#undef MORKEL_POINTER_EVENT

}  // namespace

struct CanvasSystem::PointerState {
  PointerEventData data;
  // The object under the pointer and all its ancestors, deepest first, as UpdateHover last left
  // them.
  std::vector<Ref<GameObject>> hovered;
  Ref<GameObject> lastPress;  // for counting repeated clicks
  // True from Press until Release or CancelPress, even when the press hit nothing and
  // data.pointerPress is null.
  bool pressed = false;
};

// One frame's input for one pointer. `down` and `up` may both be set when a click fits inside a
// single frame.
struct CanvasSystem::Sample {
  Vec2 position{0, 0};
  bool down = false;  // went down this frame
  bool up = false;    // went up this frame
  bool held = false;
};

CanvasSystem::CanvasSystem(Runtime& runtime) : runtime_(runtime) {
  runtime.Service<Gui>();  // its Gui phase hook lays the canvases out and draws them
  hook_ = runtime.AddPhaseHook(FramePhase::AfterInput, [this] { ProcessPointer(); });
}

// The hook captures `this`, so it must not outlive the system.
CanvasSystem::~CanvasSystem() { runtime_.RemovePhaseHook(hook_); }

// Creates the state on first use; id -1 is the mouse, other ids are fingers. The unique_ptr keeps
// a returned reference in place when more pointers are added.
CanvasSystem::PointerState& CanvasSystem::StateOf(int64_t pointerId) {
  std::unique_ptr<PointerState>& state = pointers_[pointerId];
  if (!state) {
    state = std::make_unique<PointerState>();
    state->data.pointerId = pointerId;
  }
  return *state;
}

// An unknown id gets a shared blank value and adds no entry, unlike StateOf.
const PointerEventData& CanvasSystem::Pointer(int64_t pointerId) const {
  static const PointerEventData none;
  auto found = pointers_.find(pointerId);
  return found == pointers_.end() ? none : found->second->data;
}

// Registering a canvas twice has no further effect, so it is never drawn or hit twice.
void CanvasSystem::Register(Canvas& canvas) {
  for (const Ref<Canvas>& known : canvases_)
    if (known.Get() == &canvas) return;
  canvases_.emplace_back(canvas);
  // Placed at once, so that widgets made before the next frame already sit where they show.
  if (canvas.IsRootCanvas()) PlaceRoot(canvas);
}

// Also sweeps out references whose canvas is already gone.
void CanvasSystem::Unregister(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& known) { return !known || known.Get() == &canvas; });
}

std::vector<Canvas*> CanvasSystem::RootCanvases() const {
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* canvas = ref.Get();
    if (canvas && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) roots.push_back(canvas);
  }
  // The sort must be stable: canvases of equal order keep their registration order, so the later
  // one draws on top and RaycastAll meets it first.
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->SortOrder() < b->SortOrder(); });
  return roots;
}

// Centres the canvas on the screen, (960, 540) for 1920 x 1080, without rotation. Each value is
// written only when it differs, so a canvas already in place causes no setter calls.
void CanvasSystem::PlaceRoot(Canvas& canvas) {
  UiScreen screen = UiScreenSize(runtime_);
  float scale = canvas.EffectiveScale();
  Transform& transform = canvas.GetTransform();
  Vec3 centre{static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f, 0};
  if (transform.Position() != centre) transform.SetPosition(centre);
  if (transform.Rotation() != Identity()) transform.SetRotation(Identity());
  Vec3 scaled{scale, scale, 1};
  if (transform.LocalScale() != scaled) transform.SetLocalScale(scaled);
  // Its own fields read as the screen too: no anchors, centred pivot, the canvas size as its size.
  if (RectTransform* rect = canvas.GetComponent<RectTransform>()) {
    if (rect->Pivot() != Vec2{0.5f, 0.5f}) rect->SetPivot({0.5f, 0.5f});
    if (rect->AnchorMin() != Vec2{0, 0}) rect->SetAnchorMin({0, 0});
    if (rect->AnchorMax() != Vec2{0, 0}) rect->SetAnchorMax({0, 0});
    if (rect->SizeDelta() != canvas.Size()) rect->SetSizeDelta(canvas.Size());
  }
}

void CanvasSystem::LayoutAll() {
  for (Canvas* canvas : RootCanvases()) {
    PlaceRoot(*canvas);
    // Starts at the children, since PlaceRoot has already set the root's own rectangle.
    for (const auto& child : canvas->GetGameObject().Children()) LayoutTree(*child);
  }
}

// Returns hits topmost first, the reverse of drawing order both across and within canvases. If a
// canvas visits A, B and C and only A and C are hit, the result is C with depth 3, then A with
// depth 1. Group alpha plays no part, so a fully faded graphic can still be hit unless its group
// stops raycasts.
std::vector<RaycastResult> CanvasSystem::RaycastAll(Vec2 screenPoint) {
  std::vector<RaycastResult> results;
  std::vector<Canvas*> roots = RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* canvas = *it;
    std::vector<RaycastResult> hits;
    int depth = 0;
    Walk(canvas->GetGameObject(), Branch{}, true, dragIcon_.Get(), [&](Graphic& graphic, const Branch& branch) {
      // Counted before the rejections, so depth is the position in the walk and not among the
      // hits.
      ++depth;
      if (!branch.raycasts || !graphic.RaycastTarget() || !graphic.Contains(screenPoint)) return;
      if (branch.clipped && !branch.clip.Contains(screenPoint)) return;
      RaycastResult hit;
      hit.gameObject = &graphic.GetGameObject();
      hit.graphic = &graphic;
      hit.screenPosition = screenPoint;
      RectTransformUtility::ScreenPointToWorldPointInRectangle(graphic.GetRectTransform(), screenPoint, nullptr,
                                                               hit.worldPosition);
      hit.sortingOrder = canvas->SortOrder();
      hit.depth = depth;
      hits.push_back(std::move(hit));
    });
    results.insert(results.end(), hits.rbegin(), hits.rend());
  }
  return results;
}

// Tells whether any pointer hit a graphic in the latest ProcessPointer; a locked cursor leaves it
// false.
bool CanvasSystem::IsPointerOverGameObject() const { return overUi_; }

bool TextFieldHasFocus(Runtime& runtime) {
  CanvasSystem* system = runtime.FindService<CanvasSystem>();
  return system && system->TextFieldHasFocus();
}

void CanvasSystem::SetSelected(GameObject* object) {
  GameObject* previous = selected_.Get();
  if (previous == object) return;
  // Stored before the events go out, so handlers see the new selection and a nested call for the
  // same object returns at once. Null clears the selection.
  selected_ = object;
  Execute<IDeselectHandler>(runtime_, previous, "OnDeselect", [](IDeselectHandler& h) { h.OnDeselect(); });
  Execute<ISelectHandler>(runtime_, object, "OnSelect", [](ISelectHandler& h) { h.OnSelect(); });
}

void CanvasSystem::PrepareFrame(bool drawing, DrawList& out) {
  // Runs even when nothing is drawn, so rectangles stay current.
  LayoutAll();
  if (!drawing) return;
  UiScreen screen = UiScreenSize(runtime_);
  for (Canvas* canvas : RootCanvases()) {
    // Passes no object to skip: the drag icon is left out of hit tests but is still drawn.
    Walk(canvas->GetGameObject(), Branch{}, true, nullptr, [&](Graphic& graphic, const Branch& branch) {
      if (branch.alpha <= 0) return;
      if (branch.clipped) {
        // On a screen 1080 high, a clip at y 100 with height 200 has its top at 300, which becomes
        // 1080 - 300 = 780 in the drawer's space. Push and pop surround each graphic, so no clip
        // carries over to the next one.
        if (branch.clip.width <= 0 || branch.clip.height <= 0) return;
        // The drawer's pixels run downwards from the top.
        out.PushClip(Rect(branch.clip.x, static_cast<float>(screen.height) - branch.clip.YMax(), branch.clip.width,
                          branch.clip.height));
      }
      CanvasDrawContext context{out, branch.alpha, static_cast<float>(screen.height), runtime_.GetClock().time};
      runtime_.GetLifecycle().Call(graphic, "Draw", [&] { graphic.Draw(context); });
      if (branch.clipped) out.PopClip();
    });
  }
}

// ---------------- the pointer ----------------

bool CanvasSystem::FieldBeingEdited() const {
  GameObject* selected = selected_.Get();
  InputField* field = selected ? selected->GetComponent<InputField>() : nullptr;
  return field && field->IsFocused();
}

// A field that loses focus during pointer handling still counts until the next ProcessPointer, so
// input of that same frame is still treated as typing.
bool CanvasSystem::TextFieldHasFocus() const { return editingAtFrameStart_ || FieldBeingEdited(); }

void CanvasSystem::ProcessPointer() {
  // A runtime that runs no GUI frame (a dedicated host) shows no canvas: nothing to lay out or point at.
  if (!runtime_.Service<Gui>().Enabled()) return;
  Input& input = runtime_.GetInput();
  // Must be read before any pointer event, because Press can move the selection away from the
  // field.
  editingAtFrameStart_ = FieldBeingEdited();
  LayoutAll();
  overUi_ = false;
  // A locked cursor points at nothing: open presses end without a click, and hovered objects get
  // their exit.
  if (input.CursorLocked()) {
    for (auto& [id, state] : pointers_) {
      if (state->pressed) CancelPress(*state);
      UpdateHover(*state, nullptr);
      state->data.pointerCurrentRaycast = {};
    }
    return;
  }
  const std::vector<TouchPoint>* fingers =
      input.TouchSeen() && input.Backend() ? input.Backend()->Fingers() : nullptr;
  if (!fingers) {
    Update(StateOf(-1), Sample{.position = input.MousePosition(), .down = input.GetMouseButtonDown(0),
                               .up = input.GetMouseButtonUp(0), .held = input.GetMouseButton(0)});
    return;
  }
  // Touch control: one pointer per finger; the mouse (driven by the first finger as well) is let go.
  if (auto mouse = pointers_.find(-1); mouse != pointers_.end()) {
    if (mouse->second->pressed) CancelPress(*mouse->second);
    UpdateHover(*mouse->second, nullptr);
    pointers_.erase(mouse);
  }
  // Ids are collected first because the next loop erases from the map being searched here.
  std::vector<int64_t> lifted;
  for (const auto& entry : pointers_) {
    int64_t id = entry.first;
    bool present = std::any_of(fingers->begin(), fingers->end(),
                               [&](const TouchPoint& touch) { return touch.finger == id; });
    if (!present) lifted.push_back(id);
  }
  for (int64_t id : lifted) {
    PointerState& state = *pointers_[id];
    // A lifted finger has no position any more, so it is released where it was last seen and can
    // still click there. The exit follows before its state is dropped.
    Update(state, Sample{.position = state.data.position, .up = true});
    UpdateHover(state, nullptr);
    pointers_.erase(id);
  }
  for (const TouchPoint& touch : *fingers) {
    // Has to be asked before StateOf, which creates the entry and would make every finger look
    // known.
    bool fresh = !pointers_.contains(touch.finger);
    Update(StateOf(touch.finger), Sample{.position = touch.position, .down = fresh, .held = true});
  }
}

void CanvasSystem::Update(PointerState& state, const Sample& sample) {
  PointerEventData& pointer = state.data;
  pointer.delta = sample.position - pointer.position;
  pointer.position = sample.position;
  pointer.used = false;
  std::vector<RaycastResult> hits = RaycastAll(sample.position);
  RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
  pointer.pointerCurrentRaycast = hit;
  overUi_ = overUi_ || hit.IsValid();
  if (sample.down) {
    // A second down without a release between them closes the old press first, so its handlers
    // still get their up event.
    if (state.pressed) Release(state, hit);
    Press(state, hit);
  }
  UpdateHover(state, hit.gameObject.Get());
  if (state.pressed) Drag(state);
  // `!held` ends a press whose up was not reported. With down and up in one frame, Press and
  // Release both run in this call and a click can still result.
  if (state.pressed && (sample.up || !sample.held)) Release(state, hit);
}

void CanvasSystem::Press(PointerState& state, const RaycastResult& hit) {
  PointerEventData& pointer = state.data;
  GameObject* target = hit.gameObject.Get();
  pointer.eligibleForClick = true;
  // Update measured this from the previous position, which for a new finger is no real movement;
  // zero keeps Drag from starting in the same frame.
  pointer.delta = {0, 0};
  pointer.dragging = false;
  // Reset before OnInitializePotentialDrag goes out below, where a handler may turn it off to drag
  // from the first movement.
  pointer.useDragThreshold = true;
  pointer.pressPosition = pointer.position;
  pointer.pointerPressRaycast = hit;
  pointer.pressEventCamera = nullptr;
  SetSelected(HandlerOf<ISelectHandler>(target, "OnSelect"));
  UpdateHover(state, target);

  GameObject* downHandler = HandlerOf<IPointerDownHandler>(target, "OnPointerDown");
  SendOnPointerDown(runtime_, downHandler, pointer);
  // Without a down handler the nearest click handler takes the press, so an object that only
  // handles clicks can still be clicked.
  GameObject* press = downHandler ? downHandler : HandlerOf<IPointerClickHandler>(target, "OnPointerClick");
  double now = runtime_.GetClock().time;
  // The gap runs from press to press, so a chain can go on: presses on one object at 1.00, 1.20
  // and 1.45 s count 1, 2 and 3, while a gap of 0.3 s or more starts again at 1.
  bool repeat = press && state.lastPress.Get() == press && now - pointer.clickTime < kDoubleClickSeconds;
  pointer.clickCount = repeat ? pointer.clickCount + 1 : 1;
  pointer.clickTime = now;
  state.lastPress = press;
  pointer.pointerPress = press;
  pointer.rawPointerPress = target;
  // May be an ancestor of the pressed object, such as a scrolling area around a button; Drag sorts
  // out which of them keeps the gesture.
  pointer.pointerDrag = HandlerOf<IDragHandler>(target, "OnDrag");
  SendOnInitializePotentialDrag(runtime_, pointer.pointerDrag.Get(), pointer);
  state.pressed = true;
}

void CanvasSystem::Drag(PointerState& state) {
  PointerEventData& pointer = state.data;
  GameObject* dragged = pointer.pointerDrag.Get();
  if (!dragged) return;
  bool moving = pointer.delta.x != 0 || pointer.delta.y != 0;
  if (!pointer.dragging) {
    // Measured in a straight line from the press position, not along the path travelled. Once
    // dragging has begun, returning inside the threshold does not stop it.
    bool past = !pointer.useDragThreshold || Magnitude(pointer.position - pointer.pressPosition) >= kDragThreshold;
    if (!moving || !past) return;
    SendOnBeginDrag(runtime_, dragged, pointer);
    pointer.dragging = true;
  }
  // A drag of another object than the pressed one ends that press without a click.
  if (pointer.pointerPress && pointer.pointerPress.Get() != dragged) {
    SendOnPointerUp(runtime_, pointer.pointerPress.Get(), pointer);
    pointer.eligibleForClick = false;
    pointer.pointerPress = nullptr;
    pointer.rawPointerPress = nullptr;
  }
  // The frame that begins a drag also gets here, so OnBeginDrag is followed at once by the first
  // OnDrag.
  if (moving) SendOnDrag(runtime_, dragged, pointer);
}

void CanvasSystem::Release(PointerState& state, const RaycastResult& hit) {
  PointerEventData& pointer = state.data;
  GameObject* target = hit.gameObject.Get();
  pointer.pointerCurrentRaycast = hit;
  SendOnPointerUp(runtime_, pointer.pointerPress.Get(), pointer);
  GameObject* clickHandler = HandlerOf<IPointerClickHandler>(target, "OnPointerClick");
  // A click needs the release to resolve to the object that took the press. Drop is tried only
  // when there is no click, and it precedes OnEndDrag while pointerDrag is still set, so the drop
  // handler can read what was dragged.
  if (pointer.pointerPress && pointer.pointerPress.Get() == clickHandler && pointer.eligibleForClick)
    SendOnPointerClick(runtime_, clickHandler, pointer);
  else if (pointer.dragging && pointer.pointerDrag)
    SendOnDrop(runtime_, HandlerOf<IDropHandler>(target, "OnDrop"), pointer);
  if (pointer.dragging && pointer.pointerDrag) SendOnEndDrag(runtime_, pointer.pointerDrag.Get(), pointer);
  pointer.eligibleForClick = false;
  pointer.pointerPress = nullptr;
  pointer.rawPointerPress = nullptr;
  pointer.dragging = false;
  pointer.pointerDrag = nullptr;
  state.pressed = false;
  // Evaluated again because the handlers above may have moved the target to another parent.
  UpdateHover(state, target);
}

// Ends a press with up and end-drag events but no click or drop, so handlers that saw the start
// also see the end.
void CanvasSystem::CancelPress(PointerState& state) {
  PointerEventData& pointer = state.data;
  SendOnPointerUp(runtime_, pointer.pointerPress.Get(), pointer);
  if (pointer.dragging && pointer.pointerDrag) SendOnEndDrag(runtime_, pointer.pointerDrag.Get(), pointer);
  pointer.eligibleForClick = false;
  pointer.pointerPress = nullptr;
  pointer.rawPointerPress = nullptr;
  pointer.dragging = false;
  pointer.pointerDrag = nullptr;
  state.pressed = false;
}

// Sends exits and enters only for the difference between the old and new ancestor chains. Moving
// from button A to button B in one panel exits A and enters B, while the panel gets neither. A
// null target exits everything.
void CanvasSystem::UpdateHover(PointerState& state, GameObject* target) {
  PointerEventData& pointer = state.data;
  std::vector<GameObject*> chain;
  for (GameObject* object = target; object; object = object->Parent()) chain.push_back(object);
  std::vector<Ref<GameObject>> previous = std::move(state.hovered);
  state.hovered.clear();
  for (const Ref<GameObject>& ref : previous) {
    GameObject* object = ref.Get();
    if (object && std::find(chain.begin(), chain.end(), object) == chain.end())
      SendOnPointerExit(runtime_, object, pointer);
  }
  // Changed between the two loops: exit handlers still read the old object, enter handlers the new
  // one.
  pointer.pointerEnter = target;
  for (GameObject* object : chain) {
    bool known = std::any_of(previous.begin(), previous.end(), [&](const Ref<GameObject>& ref) { return ref.Get() == object; });
    if (!known) SendOnPointerEnter(runtime_, object, pointer);
    state.hovered.emplace_back(object);
  }
}

}  // namespace morkel
