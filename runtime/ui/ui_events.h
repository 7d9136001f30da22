// ui_events.h: canvas UI events: pointer event data, the handler interfaces components implement,
// and widget events that call component operations bound in scene data.
//
// Handlers. A component receives pointer events by implementing the interfaces below next to
// Component (class DragItem : public Component, public IBeginDragHandler, public IDragHandler, ...).
// Only enabled components of active objects are called, through the lifecycle (an escaping exception is
// logged and contained). Enter and exit go to every object from the hit graphic up to the nearest
// object the pointer stays over; the other events go to the first object up from the hit graphic that
// has a handler of their kind.
//
// Sequence of one press: PointerDown (and InitializePotentialDrag on the drag handler) -> once the
// pointer has moved kDragThreshold pixels (or at once when the drag handler clears useDragThreshold):
// BeginDrag then Drag, and Drag on every later movement -> on release: PointerUp on the pressed object,
// then PointerClick when it is released over the object it was pressed on (and the press did not turn
// into a drag of another object), otherwise Drop on the object under the pointer when dragging; then
// EndDrag. A press and release within one frame count as a click.
//
// Bindings in content. A widget event lists persistent calls:
//   "onClick": [{"target": {"object": "Canvas/Menu"}, "component": "PanelsManager",
//                "message": "OpenPanelByName", "argument": "string", "string": "FindGame"}]
// "target" is the object; "component" (optional) limits the call to components of that class (its
// own class name, not a base's); "message" is an operation of that class's message table; "argument"
// is "" (the event's own value when it has one, such as an input field's text, else none), "none",
// "int" (value in "int", passed as an int), "float" ("float"), "string" ("string"), "bool" ("bool") or
// "object" ("object": an object reference; with "objectComponent" that component of it is passed,
// else the object itself). A missing target or receiver is logged and the other calls still run.
#pragma once

#include "runtime/core/component.h"
#include "runtime/core/fields.h"
#include "runtime/core/game_object.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace morkel {

class Camera;
class Graphic;
class RectTransform;

struct RaycastResult {
  Ref<GameObject> gameObject;  // the graphic's object
  Ref<Graphic> graphic;
  Vec2 screenPosition{0, 0};
  Vec3 worldPosition{0, 0, 0};
  int sortingOrder = 0;  // the canvas's sort order
  int depth = 0;         // drawing position within its canvas (higher is on top)
  bool IsValid() const { return static_cast<bool>(gameObject); }
  // The rectangle under the pointer; null when nothing was hit.
  RectTransform* Rect() const;
};

struct PointerEventData {
  int64_t pointerId = -1;    // -1: the mouse, else the finger's id
  int button = 0;
  Vec2 position{0, 0};       // screen pixels, bottom-left origin
  Vec2 delta{0, 0};          // movement since the previous pointer update
  Vec2 pressPosition{0, 0};
  Ref<GameObject> pointerEnter;    // the object the pointer is over
  Ref<GameObject> pointerPress;    // the object that took the press
  Ref<GameObject> rawPointerPress; // the graphic's object under the press
  Ref<GameObject> pointerDrag;     // the object being dragged (the drag source)
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  const Camera* pressEventCamera = nullptr;  // null on overlay canvases
  const Camera* enterEventCamera = nullptr;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = 0;
  bool used = false;
  void Use() { used = true; }
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& eventData) = 0;
};
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

// One authored call of a widget event (see the top of this file for the content form).
struct PersistentCall {
  Ref<GameObject> target;
  std::string component;
  std::string message;
  std::string argument;
  int64_t intArgument = 0;
  float floatArgument = 0;
  std::string stringArgument;
  bool boolArgument = false;
  Ref<GameObject> objectArgument;
  std::string objectComponent;

  void VisitFields(FieldVisitor& v);
};

// Runs `calls` in order for the widget `owner`; `eventValue` is the event's own value (null when it has
// none). Each receiver runs through the lifecycle, so a failure stays inside it.
void InvokePersistentCalls(Component& owner, const char* eventName, const std::vector<PersistentCall>& calls,
                           const std::any* eventValue);

// A widget event: its authored calls (copied with the widget and listed in its fields) and listeners
// added in code (not copied: an instantiated widget starts without them). Invoke runs the authored
// calls first, then the listeners in the order they were added.
template <class... Args>
class UIEvent {
  static_assert(sizeof...(Args) <= 1, "widget events carry no value or one");

 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  ListenerId AddListener(Listener listener) {
    listeners_->push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void RemoveListener(ListenerId id) {
    std::erase_if(*listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void RemoveAllListeners() { listeners_->clear(); }
  std::vector<PersistentCall>& Persistent() { return persistent_; }
  size_t ListenerCount() const { return listeners_->size(); }

  void Invoke(Component& owner, const char* eventName, Args... args) {
    if constexpr (sizeof...(Args) == 1) {
      std::any value(args...);
      InvokePersistentCalls(owner, eventName, persistent_, &value);
    } else {
      InvokePersistentCalls(owner, eventName, persistent_, nullptr);
    }
    auto listeners = *listeners_;  // a listener may add or remove listeners
    for (auto& entry : listeners) entry.second(args...);
  }

 private:
  std::vector<PersistentCall> persistent_;
  Transient<std::vector<std::pair<ListenerId, Listener>>> listeners_;
  ListenerId nextId_ = 1;
};

// Calls bound in content for any pointer event of its object. Field "triggers": a list of
// {"event": "pointerEnter" | "pointerExit" | "pointerDown" | "pointerUp" | "pointerClick" | "beginDrag"
//  | "drag" | "endDrag" | "drop", "calls": [persistent calls]}.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler {
  MORKEL_COMPONENT(EventTrigger, Component)
 public:
  struct Entry {
    std::string event;
    std::vector<PersistentCall> calls;
    void VisitFields(FieldVisitor& v);
  };
  std::vector<Entry>& Triggers() { return triggers_; }
  // True when an entry lists `event` ("pointerDown"...); the others pass the event on to the parents.
  bool Handles(std::string_view event) const;

  void OnPointerEnter(PointerEventData&) override { Run("pointerEnter"); }
  void OnPointerExit(PointerEventData&) override { Run("pointerExit"); }
  void OnPointerDown(PointerEventData&) override { Run("pointerDown"); }
  void OnPointerUp(PointerEventData&) override { Run("pointerUp"); }
  void OnPointerClick(PointerEventData&) override { Run("pointerClick"); }
  void OnBeginDrag(PointerEventData&) override { Run("beginDrag"); }
  void OnDrag(PointerEventData&) override { Run("drag"); }
  void OnEndDrag(PointerEventData&) override { Run("endDrag"); }
  void OnDrop(PointerEventData&) override { Run("drop"); }
  void VisitFields(FieldVisitor& v) override;

 private:
  void Run(const char* event);
  std::vector<Entry> triggers_;
};

}  // namespace morkel
