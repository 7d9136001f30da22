// canvas_events_test.cpp: canvas UI events headless: hit testing and its opt-outs, buttons bound to
// component operations in scene content, the drag-and-drop sequence (the drag icon out of the hits),
// scrolling areas, input fields and the keys they hold, panel animators and the on-screen joystick
// widgets.
#include "ui_test_support.h"

#include "runtime/input/sdl_input.h"
#include "runtime/ui/draw_list.h"

#include <SDL.h>

namespace morkel {
namespace {

// Drives canvas UI without a window: tests place widgets at known screen rectangles, queue
// pointer, key, wheel or finger input, and call Step to let the runtime handle it. Recorder
// components note the callbacks they get, and the tests compare those notes in order. This pointer
// is the channel between them: it aims at the running fixture's list, and is null outside a
// fixture's life. Most positions count from the bottom left of the screen, while finger events and
// draw commands count from the top.
std::vector<std::string>* eventLog = nullptr;

// Logs the pointer events it gets as "<object>:<event>".
class PointerRecorder : public Component,
                        public IPointerEnterHandler,
                        public IPointerExitHandler,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler {
  MORKEL_COMPONENT(PointerRecorder, Component)
 public:
  void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
  void OnPointerExit(PointerEventData&) override { Note("Exit"); }
  void OnPointerDown(PointerEventData&) override { Note("Down"); }
  void OnPointerUp(PointerEventData&) override { Note("Up"); }
  void OnPointerClick(PointerEventData&) override { Note("Click"); }

 protected:
  void Note(const char* what) {
    // Without a fixture the pointer is null and the event is dropped.
    if (eventLog) eventLog->push_back(Name() + ":" + what);
  }
};

// A drag source that moves the shared drag icon with the pointer, as an inventory cell does.
class DragSource : public PointerRecorder, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  MORKEL_COMPONENT(DragSource, PointerRecorder)
 public:
  void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
  void OnDrag(PointerEventData& data) override {
    Note("Drag");
    // Keeps the icon right under the pointer, where it can hide the drop target from hit tests. A
    // source with no icon set still logs its drag.
    if (GameObject* icon = dragIcon.Get()) icon->GetTransform().SetPosition({data.position.x, data.position.y, 0});
  }
  void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
  Ref<GameObject> dragIcon;
};

// Keeps what the drop event said about the dragged object, the object under the pointer and the
// press camera, so the test can look at them afterwards.
class DropTarget : public Component, public IDropHandler {
  MORKEL_COMPONENT(DropTarget, Component)
 public:
  void OnDrop(PointerEventData& data) override {
    if (eventLog) eventLog->push_back(Name() + ":Drop");
    dropped = data.pointerDrag;
    under = data.pointerCurrentRaycast.gameObject;
    camera = data.pressEventCamera;
  }
  Ref<GameObject> dropped;
  Ref<GameObject> under;
  // Starts as a dummy non-null address that is never followed, so finding null later proves that
  // OnDrop stored it.
  const Camera* camera = reinterpret_cast<const Camera*>(1);
};

// Operations bound from content, in its message table.
class MenuReceiver : public Component {
  MORKEL_COMPONENT(MenuReceiver, Component)
 public:
  void OnStartClicked() { calls.push_back("OnStartClicked"); }
  void Select(int index) { calls.push_back("Select " + std::to_string(index)); }
  void OpenPanelByName(std::string name) { calls.push_back("OpenPanelByName " + name); }
  // A missing label is written down as "null", so a reference that failed to resolve shows up in
  // the list instead of crashing.
  void CreateCharacter(Text* label) { calls.push_back(std::string("CreateCharacter ") + (label ? label->GetText() : "null")); }
  void SetServerIP(std::string ip) { calls.push_back("SetServerIP " + ip); }
  void Closed() { calls.push_back("Closed"); }
  std::vector<std::string> calls;
};

MORKEL_REGISTER_COMPONENT(PointerRecorder);
MORKEL_REGISTER_COMPONENT(DragSource);
MORKEL_REGISTER_COMPONENT(DropTarget);
// These strings are what the scene text gives as "message", so they must match it letter for
// letter.
MORKEL_REGISTER_COMPONENT(MenuReceiver, Receive("OnStartClicked", &MenuReceiver::OnStartClicked),
                          Receive("Select", &MenuReceiver::Select),
                          Receive("OpenPanelByName", &MenuReceiver::OpenPanelByName),
                          Receive("CreateCharacter", &MenuReceiver::CreateCharacter),
                          Receive("SetServerIP", &MenuReceiver::SetServerIP), Receive("Closed", &MenuReceiver::Closed));

class CanvasEventsTest : public UiTest {
 protected:
  CanvasEventsTest() : canvasObject_(runtime_.CreateGameObject("Canvas")) {
    canvasObject_.AddComponent<Canvas>();
    eventLog = &events_;
  }
  // events_ dies with the fixture, so the global pointer must not outlive it.
  ~CanvasEventsTest() override { eventLog = nullptr; }

  // A widget with an image covering `screen` (bottom-left origin), anchored at the canvas's corner.
  GameObject& Widget(const char* name, Rect screen, GameObject* parent = nullptr) {
    GameObject& object = runtime_.CreateGameObject(name, parent ? parent : &canvasObject_);
    auto& rect = object.AddComponent<RectTransform>();
    // With both anchors at one point, the size delta is the size itself, and the zero pivot makes
    // the anchored position the lower-left corner.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 0});
    rect.SetPivot({0, 0});
    rect.SetSizeDelta(screen.Size());
    Vec2 parentCorner{0, 0};
    if (parent) parentCorner = parent->GetComponent<RectTransform>()->ScreenRect().Position();
    // The position is relative to the parent, so the parent's corner is taken off. A child wanted
    // at (150, 150) inside a parent at (100, 100) gets (50, 50).
    rect.SetAnchoredPosition(screen.Position() - parentCorner);
    object.AddComponent<Image>();
    return object;
  }

  std::vector<std::string> TopHits(Vec2 point) {
    std::vector<std::string> names;
    // The results come topmost first, the order in which the tests list their names.
    for (const RaycastResult& hit : runtime_.Service<CanvasSystem>().RaycastAll(point)) names.push_back(hit.gameObject->Name());
    return names;
  }

  GameObject& canvasObject_;
  std::vector<std::string> events_;
};

TEST_F(CanvasEventsTest, HitTestingPicksTheTopWidgetAndSkipsThoseThatOptOut) {
  GameObject& a = Widget("A", {100, 100, 200, 200});
  Widget("C", {150, 150, 100, 100}, &a);  // child of A: drawn after it
  GameObject& b = Widget("B", {200, 200, 200, 200});  // later sibling of A: on top of both
  Step();
  // (220, 220) lies inside all three rectangles, while (120, 120) is inside A alone.
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(TopHits({120, 120}), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(TopHits({50, 50}).empty());

  // Takes only B's image out of hit testing; the object stays active and still draws.
  b.GetComponent<Image>()->SetRaycastTarget(false);
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"C", "A"}));

  a.AddComponent<CanvasGroup>().SetBlocksRaycasts(false);  // A and everything under it
  // B is still opted out from the step above, so with A's group off nothing is left to hit.
  EXPECT_TRUE(TopHits({220, 220}).empty());
  a.GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);

  b.GetTransform().SetAsFirstSibling();  // now drawn first, under A
  b.GetComponent<Image>()->SetRaycastTarget(true);
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"C", "A", "B"}));

  // C is a child of A and goes with it.
  a.SetActive(false);
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"B"}));

  // A canvas with a higher sort order is above, whatever the creation order.
  GameObject& popupCanvas = runtime_.CreateGameObject("Popup");
  popupCanvas.AddComponent<Canvas>().SetSortOrder(5);
  GameObject& dialog = runtime_.CreateGameObject("Dialog", &popupCanvas);
  dialog.AddComponent<Image>().GetRectTransform().SetSizeDelta({800, 600});
  // 10 beats the popup's 5, so B comes before the dialog although the popup canvas was created
  // later.
  canvasObject_.GetComponent<Canvas>()->SetSortOrder(10);
  Step();
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"B", "Dialog"}));
  // A disabled canvas takes its widgets out of the hits, though the dialog itself is still active.
  popupCanvas.GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(TopHits({220, 220}), (std::vector<std::string>{"B"}));
}

TEST_F(CanvasEventsTest, EnterExitAndClickFollowThePointer) {
  GameObject& panel = Widget("panel", {100, 100, 300, 300});
  panel.AddComponent<PointerRecorder>();
  GameObject& cell = Widget("cell", {150, 150, 50, 50}, &panel);
  cell.AddComponent<PointerRecorder>();
  PointerAt({120, 120});
  Step();
  // The pointer moves from the panel onto its child, so the panel counts as still entered and logs
  // no Exit.
  PointerAt({160, 160});
  Step();
  Tap();
  Step();
  // Outside both widgets; the exits run from the child up to its parent.
  PointerAt({500, 500});
  Step();
  // The panel has the same handlers, yet down, up and click go to the cell alone.
  EXPECT_EQ(events_, (std::vector<std::string>{"panel:Enter", "cell:Enter", "cell:Down", "cell:Up", "cell:Click",
                                               "cell:Exit", "panel:Exit"}));
  EXPECT_FALSE(runtime_.Service<CanvasSystem>().IsPointerOverGameObject());

  // Released over another widget than the one pressed: no click.
  events_.clear();
  PointerAt({160, 160});
  Button0(true);
  Step();
  // (300, 300) is still on the panel, so only the cell is left. Up goes to the cell because it
  // took the press, not to the widget now under the pointer.
  PointerAt({300, 300});
  Button0(false);
  Step();
  // Entering both at once goes from the widget under the pointer upwards.
  EXPECT_EQ(events_, (std::vector<std::string>{"cell:Enter", "panel:Enter", "cell:Down", "cell:Exit", "cell:Up"}));
}

TEST_F(CanvasEventsTest, ButtonsBoundInSceneContentCallTheirOperations) {
  // The four operations on Start cover no argument, an int, a string and an object reference. The
  // last one looks up the Text on Canvas/Name, which is why its call is recorded with "Ana".
  ASSERT_TRUE(runtime_.LoadSceneFromText("menu", R"({"objects": [
    {"name": "Managers", "components": [{"type": "MenuReceiver"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Start", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 100], "sizeDelta": [200, 50]},
        {"type": "Image", "color": [0.1, 0.1, 0.1, 0.8]},
        {"type": "Button", "onClick": [
          {"target": {"object": "Managers"}, "message": "OnStartClicked"},
          {"target": {"object": "Managers"}, "component": "MenuReceiver", "message": "Select", "argument": "int", "int": 2},
          {"target": {"object": "Managers"}, "message": "OpenPanelByName", "argument": "string", "string": "FindGame"},
          {"target": {"object": "Managers"}, "message": "CreateCharacter", "argument": "object",
           "object": {"object": "Canvas/Name"}, "objectComponent": "Text"}]}],
       "children": [{"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "Start"}]}]},
      {"name": "Name", "components": [{"type": "Text", "text": "Ana", "raycastTarget": false}]},
      {"name": "Broken", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [400, 100], "sizeDelta": [100, 50]},
        {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"object": "Managers"}, "message": "NoSuchOperation"}]}]}]}]})"));
  auto* receiver = runtime_.FindObjectOfType<MenuReceiver>();
  ASSERT_NE(receiver, nullptr);
  Step();
  PointerAt({150, 120});  // over the label, which passes the click to its button
  Tap();
  Step();
  // The operations run in the order in which the content lists them.
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"OnStartClicked", "Select 2", "OpenPanelByName FindGame",
                                                       "CreateCharacter Ana"}));
  Step(2);
  EXPECT_EQ(receiver->calls.size(), 4u);  // once per click

  // This lands on the Broken button, whose message no receiver knows. The click is logged as an
  // error and adds no call.
  PointerAt({420, 120});
  Tap();
  Step();
  EXPECT_TRUE(runtime_.GetLog().Contains("no component of 'Managers' receives 'NoSuchOperation'"));

  // A disabled button clicks nothing and shows its disabled tint.
  auto* start = runtime_.FindGameObject("Canvas/Start")->GetComponent<Button>();
  start->SetInteractable(false);
  PointerAt({150, 120});
  Tap();
  Step();
  EXPECT_EQ(receiver->calls.size(), 4u);
  EXPECT_EQ(start->TargetGraphic()->Tint(), Color(0.78f, 0.78f, 0.78f, 0.5f));
  // Press refuses as well while the button is disabled. Enabled again, it runs all four operations
  // without any pointer, taking the count from 4 to 8.
  EXPECT_FALSE(start->Press());
  start->SetInteractable(true);
  EXPECT_TRUE(start->Press());
  EXPECT_EQ(receiver->calls.size(), 8u);
}

// One setup of the drag icon. It blocks the drop only when its image takes hits, its group blocks
// them and it is not registered as the drag icon; any one of the three being otherwise lets the
// hit through.
struct DragCase {
  const char* name;
  bool iconRaycastTarget;
  bool iconGroupBlocks;
  bool iconRegistered;  // the canvas system's drag icon
  bool dropReachesTarget;
};

TEST_F(CanvasEventsTest, DragAndDropRunsBeginDragDropEnd) {
  const DragCase cases[] = {
      {"icon out of hit testing", false, true, false, true},
      {"icon in a group that lets hits through", true, false, false, true},
      {"the canvas system's drag icon", true, true, true, true},
      {"icon hiding the target", true, true, false, false},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one event list and one canvas, so each starts with a cleared list and its
    // own widgets.
    events_.clear();
    GameObject& root = Widget("root", {0, 0, 800, 600});
    // The root covers the whole area only to hold the case's widgets together, so its image is
    // kept out of the hits.
    root.GetComponent<Image>()->SetRaycastTarget(false);
    GameObject& source = Widget("source", {100, 100, 64, 64}, &root);
    auto& recorder = source.AddComponent<DragSource>();
    GameObject& target = Widget("target", {400, 100, 64, 64}, &root);
    auto& drop = target.AddComponent<DropTarget>();
    GameObject& icon = Widget("icon", {0, 0, 64, 64}, &root);  // last sibling: drawn on top
    icon.GetComponent<Image>()->SetRaycastTarget(c.iconRaycastTarget);
    icon.AddComponent<CanvasGroup>().SetBlocksRaycasts(c.iconGroupBlocks);
    recorder.dragIcon = &icon;
    // Passing null also clears the icon registered by the case before, which the last case depends
    // on.
    runtime_.Service<CanvasSystem>().SetDragIcon(c.iconRegistered ? &icon : nullptr);
    Step();

    PointerAt({120, 120});
    Step();
    Button0(true);
    Step();
    PointerAt({123, 120});  // under the drag threshold: no drag yet
    Step();
    EXPECT_EQ(events_, (std::vector<std::string>{"source:Enter", "source:Down"}));
    // Well past the threshold and inside the target, which spans x 400 to 464. The icon moves to
    // this point as well.
    PointerAt({420, 120});
    Step();
    Button0(false);
    Step();
    // Hover moves before the drag step of a frame, as the pointer leaves the source.
    std::vector<std::string> expected{"source:Enter", "source:Down", "source:Exit", "source:BeginDrag", "source:Drag",
                                      "source:Up"};
    if (c.dropReachesTarget) expected.push_back("target:Drop");
    // The end of the drag reaches the source even when no target took the drop.
    expected.push_back("source:EndDrag");
    EXPECT_EQ(events_, expected);
    if (c.dropReachesTarget) {
      EXPECT_EQ(drop.dropped.Get(), &source);
      EXPECT_EQ(drop.under.Get(), &target);
      // The camera field started as a non-null dummy, so this shows that the event carried no
      // camera.
      EXPECT_EQ(drop.camera, nullptr);
    }
    // The following Step runs a frame before the next case builds widgets with the same names in
    // the same places.
    Destroy(&root);
    Step();
  }
}

TEST_F(CanvasEventsTest, ScrollAreaClipsItsContentAndScrollsWithinItsLength) {
  GameObject& view = Widget("view", {100, 100, 200, 200});
  GameObject& content = runtime_.CreateGameObject("content", &view);
  auto& contentRect = content.AddComponent<RectTransform>();
  // The anchors stretch the content along the view's top edge, so a width delta of 0 means the
  // view's 200. The content is 500 high and hangs down from that edge.
  contentRect.SetAnchorMin({0, 1});
  contentRect.SetAnchorMax({1, 1});
  contentRect.SetPivot({0, 1});
  contentRect.SetSizeDelta({0, 500});
  auto& area = view.AddComponent<ScrollRect>();
  area.SetContent(&contentRect);
  // 350 units down the content: below the view's bottom edge until scrolled.
  GameObject& cell = Widget("cell", {120, -50, 50, 50}, &content);
  Step();
  // The point is inside the view but the cell is still far below it, so only the view is hit.
  EXPECT_EQ(TopHits({140, 270}), (std::vector<std::string>{"view"}));
  EXPECT_EQ(TopHits({140, -30}), (std::vector<std::string>{})) << "outside the view nothing under it is hit";

  struct Case {
    float notches;  // wheel notches, positive away from the user
    float offset;
  };
  // One notch scrolls 40 units, and the offset carries over from case to case: 80, then held at
  // the 500 - 200 = 300 limit, then 300 - 40 = 260, then held at 0.
  const Case cases[] = {{-2, 80}, {-100, 300}, {1, 260}, {100, 0}};
  PointerAt({200, 200});
  for (const Case& c : cases) {
    GetInput().AddScroll(c.notches);
    Step();
    EXPECT_FLOAT_EQ(area.Offset(), c.offset) << c.notches;
  }
  // The last case left the offset at 0, so this goes back to the lower limit of 300, and the cell
  // then spans y 250 to 300.
  GetInput().AddScroll(-100);
  Step();
  EXPECT_EQ(TopHits({140, 270}), (std::vector<std::string>{"cell", "view"})) << "scrolled 300 up into the view";
  PointerAt({500, 500});
  // Over the view this much scrolling would bring the offset back to 0.
  GetInput().AddScroll(100);
  Step();
  EXPECT_FLOAT_EQ(area.Offset(), 300) << "the wheel away from the view scrolls nothing";

  // Drawing clips the content to the view (y downwards from the top of the 600-pixel screen).
  DrawList list;
  runtime_.Service<CanvasSystem>().PrepareFrame(true, list);
  std::vector<Rect> clips;
  for (const DrawCommand& command : list.Commands())
    if (command.kind == DrawCommand::Kind::PushClip) clips.push_back(command.rect);
  // The view spans y 100 to 300 from the bottom, so its top edge is 600 - 300 = 300 from the top.
  EXPECT_EQ(clips, (std::vector<Rect>{Rect(100, 300, 200, 200)})) << "the cell's image";
  (void)cell;
}

TEST_F(CanvasEventsTest, ATextFieldKeepsTheKeysUntilTheFrameAfterItsEditEnds) {
  GameObject& fieldObject = Widget("field", {100, 100, 300, 40});
  auto& field = fieldObject.AddComponent<InputField>();
  std::vector<bool> escapeWhileTyping;
  auto& probe = runtime_.CreateGameObject("game").AddComponent<GuiProbe>();
  // Runs inside the frame, as game code would, and notes on each Escape press whether a text field
  // claims the keys.
  probe.onUpdate = [&] {
    if (GetInput().GetKeyDown(KeyCode::Escape)) escapeWhileTyping.push_back(TextFieldHasFocus(runtime_));
  };
  Step();
  EXPECT_FALSE(TextFieldHasFocus(runtime_));
  PointerAt({150, 120});
  Tap();
  Step();
  // The later checks make sense only if the tap really focused the field, so the test stops here
  // otherwise.
  ASSERT_TRUE(field.IsFocused());
  EXPECT_TRUE(TextFieldHasFocus(runtime_));
  Key(KeyCode::Escape);
  Step();
  EXPECT_FALSE(field.IsFocused()) << "Escape ends the edit";
  Key(KeyCode::Escape);
  Step();
  // During the first Escape the field still claimed the keys, although that same key ended its
  // edit. By the second one the claim was gone.
  EXPECT_EQ(escapeWhileTyping, (std::vector<bool>{true, false})) << "the first Escape was the field's";
  EXPECT_FALSE(TextFieldHasFocus(runtime_));
}

// Characters typed into a field of one content type, the text it should keep, and what it should
// display.
struct ContentTypeCase {
  ContentType type;
  const char* typed;
  const char* text;
  const char* shown;
};

TEST_F(CanvasEventsTest, InputFieldsFilterMaskAndReportEdits) {
  GameObject& fieldObject = Widget("field", {100, 100, 300, 40});
  GameObject& textObject = runtime_.CreateGameObject("text", &fieldObject);
  Text& shown = textObject.AddComponent<Text>();
  GameObject& placeholderObject = runtime_.CreateGameObject("placeholder", &fieldObject);
  Text& placeholder = placeholderObject.AddComponent<Text>();
  placeholder.SetText("Password");
  InputField& field = fieldObject.AddComponent<InputField>();
  field.SetTextComponent(&shown);
  field.SetPlaceholder(&placeholder);
  field.SetContentType(ContentType::Password);

  std::vector<std::string> changes, ends;
  field.OnValueChanged().AddListener([&](std::string text) { changes.push_back(text); });
  field.OnEndEdit().AddListener([&](std::string text) { ends.push_back(text); });
  Step();
  // The placeholder shows while the field is empty and goes once it holds text.
  EXPECT_TRUE(placeholder.Enabled());

  PointerAt({150, 120});
  Tap();
  Step();
  ASSERT_TRUE(field.IsFocused());
  GetInput().AddText("se");
  Step();
  GetInput().AddText("cret");
  Step();
  EXPECT_EQ(field.GetText(), "secret");
  EXPECT_EQ(shown.GetText(), "******");
  EXPECT_FALSE(placeholder.Enabled());
  // Each frame's typing gives one change, carrying the full text so far: "secret", not "cret".
  EXPECT_EQ(changes, (std::vector<std::string>{"se", "secret"}));
  Key(KeyCode::Backspace);
  Step();
  EXPECT_EQ(field.GetText(), "secre");
  // Changing the text is not ending the edit; only the Return below reports to the second event.
  EXPECT_TRUE(ends.empty());

  Key(KeyCode::Return);
  Step();
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"secre"}));
  // Without focus, typed text must not reach the field.
  GetInput().AddText("ignored");
  Step();
  EXPECT_EQ(field.GetText(), "secre");

  // A press elsewhere also ends an edit.
  PointerAt({150, 120});
  Tap();
  Step();
  ASSERT_TRUE(field.IsFocused());
  // This point is outside the field, which spans x 100 to 400 and y 100 to 140.
  PointerAt({600, 500});
  Tap();
  Step();
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends.size(), 2u);

  // Hidden while editing: the edit ends too.
  field.ActivateInputField();
  ASSERT_TRUE(field.IsFocused());
  fieldObject.SetActive(false);
  // No Step comes between, so the edit must end inside SetActive itself.
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends.size(), 3u);
  fieldObject.SetActive(true);

  // Filters drop single characters and keep the rest. In "a-1-2.5" only the leading minus survives
  // and the point goes, giving "-125"; the decimal type keeps the first point only, so "1.2.3x"
  // gives "1.23". Pin and password store the real text and mask just the display.
  const ContentTypeCase cases[] = {
      {ContentType::Standard, "a b!", "a b!", "a b!"},
      {ContentType::IntegerNumber, "a-1-2.5", "-125", "-125"},
      {ContentType::DecimalNumber, "1.2.3x", "1.23", "1.23"},
      {ContentType::Alphanumeric, "ab_1 2", "ab12", "ab12"},
      {ContentType::Name, "Zé da Silva3", "Zé da Silva", "Zé da Silva"},
      {ContentType::Pin, "12ab34", "1234", "****"},
      {ContentType::Password, "p4ss", "p4ss", "****"},
  };
  for (const ContentTypeCase& c : cases) {
    SCOPED_TRACE(c.typed);
    field.SetContentType(c.type);
    // Empties the field first, so that Type starts from nothing and not from the previous case's
    // text.
    field.SetText("");
    field.Type(c.typed);
    EXPECT_EQ(field.GetText(), c.text);
    EXPECT_EQ(field.DisplayText(), c.shown);
  }
  field.SetContentType(ContentType::Standard);
  // The limit holds for typing and for SetText alike: "abcdef" stops at "abc", and "wxyz" is cut
  // to "wxy".
  field.SetCharacterLimit(3);
  field.SetText("");
  field.Type("abcdef");
  EXPECT_EQ(field.GetText(), "abc");
  field.SetText("wxyz");
  EXPECT_EQ(field.GetText(), "wxy");
  // The listeners hold this test's locals; the field outlives them.
  field.OnValueChanged().RemoveAllListeners();
  field.OnEndEdit().RemoveAllListeners();
}

TEST_F(CanvasEventsTest, InputFieldValueChangesReachBoundOperationsWithTheText) {
  // The binding names no argument, so the operation gets the event's own value, the new text.
  ASSERT_TRUE(runtime_.LoadSceneFromText("connect", R"({"objects": [
    {"name": "Info", "components": [{"type": "MenuReceiver"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "IP", "components": [{"type": "InputField", "onValueChanged": [
        {"target": {"object": "Info"}, "message": "SetServerIP"}]}]}]}]})"));
  auto* field = runtime_.FindObjectOfType<InputField>();
  ASSERT_NE(field, nullptr);
  // Setting the text from code raises the event at once, without focus or a frame in between.
  field->SetText("127.0.0.1");
  field->SetText("127.0.0.1");  // unchanged: no event
  EXPECT_EQ(runtime_.FindObjectOfType<MenuReceiver>()->calls, (std::vector<std::string>{"SetServerIP 127.0.0.1"}));
}

TEST_F(CanvasEventsTest, PanelAnimatorOpensClosesAndCallsClosedAtTheEnd) {
  GameObject& panel = Widget("panel", {0, 0, 400, 300});
  auto& receiver = panel.AddComponent<MenuReceiver>();
  auto& animator = panel.AddComponent<PanelAnimator>();
  PanelAnimationController controller;
  controller.duration = 0.1f;
  controller.closedScale = 0.5f;
  animator.SetController(controller);
  // The test adds no CanvasGroup itself; it is there once the animator is set up, and it carries
  // the fade.
  CanvasGroup* group = panel.GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(animator.CurrentState(), PanelAnimator::State::Closed);
  EXPECT_EQ(group->Alpha(), 0);

  animator.SetBool("Open", true);
  // One frame is only part of the 0.1 second duration, so the alpha must lie strictly between its
  // two ends.
  Step();
  EXPECT_EQ(animator.CurrentState(), PanelAnimator::State::Opening);
  EXPECT_GT(group->Alpha(), 0);
  EXPECT_LT(group->Alpha(), 1);
  Step(6);
  EXPECT_EQ(animator.CurrentState(), PanelAnimator::State::Open);
  EXPECT_EQ(group->Alpha(), 1);
  EXPECT_EQ(panel.GetTransform().LocalScale(), Vec3(1, 1, 1));
  EXPECT_TRUE(receiver.calls.empty());

  animator.SetBool("Open", false);
  // Three frames are still inside the closing time, so "Closed" must not have been sent yet.
  Step(3);
  EXPECT_EQ(animator.CurrentState(), PanelAnimator::State::Closing);
  EXPECT_TRUE(receiver.calls.empty());
  Step(4);
  EXPECT_EQ(animator.CurrentState(), PanelAnimator::State::Closed);
  // The message reaches a receiver on the same object, and only once the animation is over.
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Closed"}));
  // The closed scale applies to x and y and leaves z at 1.
  EXPECT_EQ(panel.GetTransform().LocalScale(), Vec3(0.5f, 0.5f, 1));
  // Staying closed must not send the message again.
  Step(3);
  EXPECT_EQ(receiver.calls.size(), 1u);

  // Destroyed on disable and added again with the kept controller: it starts over from closed.
  PanelAnimationController kept = animator.Controller();
  Destroy(&animator);
  Step();
  EXPECT_EQ(group->Alpha(), 1);  // left without an animator, the panel shows
  auto& again = panel.AddComponent<PanelAnimator>();
  again.SetController(kept);
  EXPECT_EQ(again.CurrentState(), PanelAnimator::State::Closed);
  // Setting the controller puts the panel into its closed state straight away, with no Step in
  // between.
  EXPECT_EQ(group->Alpha(), 0);
  again.SetBool("Open", true);
  Step(8);
  EXPECT_EQ(again.CurrentState(), PanelAnimator::State::Open);
}

TEST_F(CanvasEventsTest, JoystickWidgetsWriteOnlyTheJoystickLayer) {
  GameObject& stickObject = Widget("stick", {100, 100, 200, 200});
  auto& stick = stickObject.AddComponent<VirtualJoystick>();
  GameObject& handleObject = runtime_.CreateGameObject("handle", &stickObject);
  auto& handle = handleObject.AddComponent<RectTransform>();
  stick.SetHandle(&handle);
  GameObject& jumpObject = Widget("jump", {600, 100, 80, 80});
  jumpObject.AddComponent<VirtualButton>();
  // A reference to the live layer, so each read below sees the values of the latest frame.
  const InputLayer& joystick = GetInput().Joystick();
  Step();

  PointerAt({250, 200});  // half the range to the right of the centre (200, 200)
  Button0(true);
  Step(2);  // written in the frame of the press, visible from the next one
  // The stick is 200 wide, which gives it a range of 100 from its centre; 50 to the right is 0.5.
  // The handle moves by the same 50 pixels.
  EXPECT_FLOAT_EQ(joystick.GetAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(joystick.GetAxis("Vertical"), 0);
  EXPECT_EQ(handle.AnchoredPosition(), Vec2(50, 0));
  EXPECT_EQ(GetInput().GetAxis("Horizontal"), 0);  // the touch-controls layer is untouched

  PointerAt({200, 500});  // far above: clamped to length 1
  Step(2);
  // 300 pixels above the centre would be 3 times the range, so the value is held at 1.
  EXPECT_FLOAT_EQ(joystick.GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(joystick.GetAxis("Vertical"), 1);
  // Letting go returns both axes and the handle to the centre.
  Button0(false);
  Step(2);
  EXPECT_FLOAT_EQ(joystick.GetAxis("Vertical"), 0);
  EXPECT_EQ(handle.AnchoredPosition(), Vec2(0, 0));

  PointerAt({640, 140});
  Button0(true);
  Step(2);
  // The button was given no name here, so "Jump" is what it writes by default. The main input must
  // not see it.
  EXPECT_TRUE(joystick.GetButton("Jump"));
  EXPECT_FALSE(GetInput().GetButton("Jump"));
  Button0(false);
  Step(2);
  EXPECT_FALSE(joystick.GetButton("Jump"));

  // A look pad reports each frame's drag movement, then 0.
  GameObject* padTemplate = runtime_.Templates().AddFromText("ui/Pad", R"({"name": "Pad", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
     "anchoredPosition": [400, 300], "sizeDelta": [300, 200]},
    {"type": "Image", "color": [1, 1, 1, 0.1]},
    {"type": "VirtualJoystick", "mode": "pad", "horizontalAxis": "Touch X", "verticalAxis": "Touch Y", "sensitivity": 0.5}]})");
  ASSERT_NE(padTemplate, nullptr);
  runtime_.Instantiate(*padTemplate, &canvasObject_);
  Step();
  PointerAt({500, 400});
  Button0(true);
  Step();
  PointerAt({510, 396});
  Step(2);  // moved in the first frame, visible in the second
  // The pointer moved by (10, -4), and the sensitivity of 0.5 halves that to (5, -2).
  EXPECT_FLOAT_EQ(joystick.GetAxis("Touch X"), 5);
  EXPECT_FLOAT_EQ(joystick.GetAxis("Touch Y"), -2);
  // The button is still down but the pointer rests, so the pad reports 0 and does not repeat its
  // last movement.
  Step(2);
  EXPECT_FLOAT_EQ(joystick.GetAxis("Touch X"), 0);
  Button0(false);
  Step();
}

// Fingers as the window reports them: normalised positions from the top-left corner.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, Vec2 screen) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = finger;
  event.tfinger.x = screen.x / kScreenWidth;
  // Turns y over, since the tests count from the bottom: on a 600-pixel screen, 150 becomes 1 -
  // 0.25 = 0.75.
  event.tfinger.y = 1 - screen.y / kScreenHeight;
  return event;
}

TEST_F(CanvasEventsTest, EachFingerIsAPointerOfItsOwn) {
  auto backend = std::make_unique<SdlInput>(runtime_);
  // Taken before the move below, which leaves `backend` empty; Input owns the object from there
  // on.
  SdlInput& sdl = *backend;
  GetInput().SetBackend(std::move(backend));
  Widget("stick", {50, 50, 200, 200}).AddComponent<VirtualJoystick>();
  Widget("fire", {600, 100, 100, 100}).AddComponent<VirtualButton>();
  const InputLayer& joystick = GetInput().Joystick();
  Step();

  // The stick's centre is (150, 150) with a range of 100, so 50 to the right should read 0.5.
  sdl.HandleEvent(GetInput(), Finger(SDL_FINGERDOWN, 7, {200, 150}));  // right of the stick's centre
  sdl.HandleEvent(GetInput(), Finger(SDL_FINGERDOWN, 9, {650, 150}));  // on the button
  Step(2);
  // Compared with a tolerance because the position went through a fraction of the screen and back.
  EXPECT_NEAR(joystick.GetAxis("Horizontal"), 0.5f, 1e-3);
  EXPECT_TRUE(joystick.GetButton("Jump"));

  // The stick follows its own finger while the other one lifts.
  sdl.HandleEvent(GetInput(), Finger(SDL_FINGERMOTION, 7, {150, 250}));
  // Both events fall in one frame, so lifting finger 9 must release the button without disturbing
  // the stick that finger 7 still holds.
  sdl.HandleEvent(GetInput(), Finger(SDL_FINGERUP, 9, {650, 150}));
  Step(2);
  EXPECT_NEAR(joystick.GetAxis("Horizontal"), 0, 1e-3);
  EXPECT_NEAR(joystick.GetAxis("Vertical"), 1, 1e-3);
  EXPECT_FALSE(joystick.GetButton("Jump"));

  // The mouse that the first finger also drives is not a pointer of its own any more.
  PointerAt({650, 150});
  // The press lands on the fire widget, so the button would go down if the mouse still counted as
  // a pointer.
  Button0(true);
  Step(2);
  EXPECT_FALSE(joystick.GetButton("Jump"));
  // The stick must recentre when its finger lifts, even though the mouse button is still held.
  sdl.HandleEvent(GetInput(), Finger(SDL_FINGERUP, 7, {150, 250}));
  Step(2);
  EXPECT_NEAR(joystick.GetAxis("Vertical"), 0, 1e-3);
}

}  // namespace
}  // namespace morkel
