// gui_test.cpp: the immediate-mode GUI headless: passes and events, buttons, text fields and focus,
// the Return hand-over to a chat field, groups, depth, scroll views, automatic layout and skins.
#include "ui_test_support.h"

namespace morkel {
namespace {

using GuiTest = UiTest;

// PressButton looks the caption up among the drawn buttons, so a Step has to run first, and a
// caption that was never drawn returns false.
TEST_F(GuiTest, RecorderPressesAButtonAndItClicksOnce) {
  int clicks = 0;
  Probe([&] {
    if (GUI::Button({100, 100, 260, 50}, "Resume")) ++clicks;
    GUI::Button({100, 200, 260, 50}, "Disconnect");
  });
  Step();
  ASSERT_NE(gui_->Find(GuiDrawKind::Button, "Resume"), nullptr);
  EXPECT_EQ(gui_->Find(GuiDrawKind::Button, "Resume")->rect, Rect(100, 100, 260, 50));
  EXPECT_FALSE(gui_->PressButton("Quit"));
  ASSERT_TRUE(gui_->PressButton("Resume"));
  EXPECT_EQ(clicks, 0);  // queued for the next frame
  Step();
  EXPECT_EQ(clicks, 1);
  // Three further frames show that the queued press is used up by the one frame that handled it.
  Step(3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, ButtonClicksWhenPressedAndReleasedOverIt) {
  int clicks = 0;
  int clickPasses = 0;
  Probe([&] {
    if (GUI::Button({100, 100, 200, 50}, "Buy")) {
      ++clicks;
      // Button marks the event as used before it returns true, so the probe reads Used here and no
      // longer MouseUp.
      clickPasses += Event::Current().type == EventType::Used ? 1 : 0;
    }
  });
  // The button spans x 100 to 300 and y 100 to 150, so this point lies on it.
  PointerAtGui({150, 120});
  Step();
  Button0(true);
  Step();
  EXPECT_EQ(clicks, 0);  // pressed, not yet released
  Button0(false);
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clickPasses, 1);  // reported in the pass that handled (and used) the MouseUp

  // Pressed on it and released elsewhere: no click.
  Button0(true);
  Step();
  PointerAtGui({500, 500});
  Button0(false);
  Step();
  EXPECT_EQ(clicks, 1);

  // Pressed elsewhere and released over it: no click either.
  Button0(true);
  Step();
  // The press went down at (500, 500), where the block above left the pointer. Only the release
  // happens over the button.
  PointerAtGui({150, 120});
  Button0(false);
  Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(GuiTest, LowerDepthIsInFrontForDrawingAndClicks) {
  int front = 0, back = 0, later = 0, earlier = 0;
  Probe([&] {
    // SetDepth holds for the controls that follow it until the next call, so "front", "earlier"
    // and "later" all share depth 0.
    GUI::SetDepth(0);
    if (GUI::Button({100, 100, 200, 100}, "front")) ++front;
    GUI::SetDepth(1);  // drawn later but behind
    if (GUI::Button({150, 120, 200, 100}, "back")) ++back;
    GUI::SetDepth(0);
    if (GUI::Button({400, 300, 100, 100}, "earlier")) ++earlier;
    if (GUI::Button({420, 320, 100, 100}, "later")) ++later;
  });
  Step();
  // Both clicks are queued before a single Step, and each must reach only the topmost button under
  // its point. At (200, 150) depth decides. At (450, 350) the depths are equal, so the button
  // drawn later wins.
  gui_->ClickAt({200, 150});  // where front and back overlap
  gui_->ClickAt({450, 350});  // where earlier and later overlap (same depth)
  Step();
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(earlier, 0);

  // Sorting goes by falling depth and keeps call order within one depth. "back" at depth 1
  // therefore comes first although it was called second, followed by the three depth 0 buttons as
  // called.
  std::vector<std::string> order;
  for (const GuiDrawRecord& record : gui_->DrawnBackToFront()) order.push_back(record.plainText);
  EXPECT_EQ(order, (std::vector<std::string>{"back", "front", "earlier", "later"}));
}

TEST_F(GuiTest, NegativeDepthDrawsInFrontOfZero) {
  Probe([&] {
    GUI::SetDepth(1);
    GUI::Label({0, 0, 800, 600}, "fade");
    GUI::SetDepth(0);  // reset by the fade, as its owner does
    GUI::Label({0, 0, 100, 20}, "hud");
    GUI::SetDepth(-1);
    GUI::Label({0, 0, 100, 20}, "popup");
  });
  Step();
  std::vector<std::string> order;
  for (const GuiDrawRecord& record : gui_->DrawnBackToFront()) order.push_back(record.plainText);
  // The order follows falling depth 1, 0, -1, so the popup is painted last and ends up on top.
  EXPECT_EQ(order, (std::vector<std::string>{"fade", "hud", "popup"}));
}

TEST_F(GuiTest, EachFramesEventsGetTheirOwnPassBetweenLayoutAndRepaint) {
  // The probe adds one entry per pass, so the vector spells out the passes of a frame in order.
  std::vector<std::string> passes;
  Probe([&] {
    const Event& event = Event::Current();
    switch (event.type) {
      case EventType::Layout: passes.push_back("Layout"); break;
      case EventType::Repaint: passes.push_back("Repaint"); break;
      case EventType::KeyDown:
        // Typed text arrives with a character set and a plain key press with none, so the
        // character is tested first. The cast to char is enough for the ASCII letters typed here.
        passes.push_back(event.character ? "KeyDown '" + std::string(1, static_cast<char>(event.character)) + "'"
                                         : "KeyDown " + KeyCodeName(event.keyCode));
        break;
      case EventType::KeyUp: passes.push_back("KeyUp " + KeyCodeName(event.keyCode)); break;
      case EventType::MouseDown: passes.push_back("MouseDown " + std::to_string(event.button)); break;
      case EventType::MouseUp: passes.push_back("MouseUp " + std::to_string(event.button)); break;
      case EventType::MouseDrag: passes.push_back("MouseDrag"); break;
      case EventType::ScrollWheel: passes.push_back("ScrollWheel"); break;
      // An unexpected event type becomes an entry of its own and so fails the exact comparisons
      // below.
      default: passes.push_back("other"); break;
    }
  });
  Step();
  EXPECT_EQ(passes, (std::vector<std::string>{"Layout", "Repaint"}));
  EXPECT_EQ(gui_->PassCount(), 2);

  // Clearing here keeps the comparison to the passes of the next frame alone.
  passes.clear();
  GetInput().AddText("ab");
  Key(KeyCode::Return);
  Tap();
  Step();
  // The order is by kind and not by when the input was queued: characters, key presses, mouse
  // button, then key releases. Return was queued whole before the tap, yet its KeyUp comes after
  // the MouseUp.
  EXPECT_EQ(passes, (std::vector<std::string>{"Layout", "KeyDown 'a'", "KeyDown 'b'", "KeyDown Return", "MouseDown 0",
                                              "MouseUp 0", "KeyUp Return", "Repaint"}));

  // While the cursor is locked the mouse makes no GUI events; keys still do.
  passes.clear();
  GetInput().SetCursorLocked(true);
  Tap();
  Key(KeyCode::Escape);
  Step();
  // The tap leaves no trace, while Layout and Repaint still frame the two key events.
  EXPECT_EQ(passes, (std::vector<std::string>{"Layout", "KeyDown Escape", "KeyUp Escape", "Repaint"}));
}

TEST_F(GuiTest, NamedTextFieldTakesFocusAndTyping) {
  std::string text;
  Probe([&] {
    // The name goes to the next control drawn, so this call must stay directly before the text
    // field.
    GUI::SetNextControlName("Chattext");
    // The field returns the edited text, which has to be stored and passed in again on the next
    // pass or the typing would be lost.
    text = GUI::TextField({10, 210, 200, 20}, text, 8);
    GUI::FocusControl("Chattext");
  });
  Step();
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "Chattext");
  ASSERT_NE(gui_->FindNamed("Chattext"), nullptr);
  EXPECT_TRUE(gui_->FindNamed("Chattext")->focused);

  ASSERT_TRUE(gui_->TypeText("Chattext", "héllo"));
  Step();
  EXPECT_EQ(text, "héllo");
  gui_->QueueKey(KeyCode::Backspace);
  Step();
  EXPECT_EQ(text, "héll");
  // The caret stands at the end of "héll". Two steps left put it between é and the first l, so
  // Backspace must remove a whole character and not one byte, leaving "hll" with the caret after
  // h.
  gui_->QueueKey(KeyCode::LeftArrow);
  gui_->QueueKey(KeyCode::LeftArrow);
  gui_->QueueKey(KeyCode::Backspace);  // removes the two-byte é
  Step();
  EXPECT_EQ(text, "hll");

  // Typing through the input layer reaches the focused field; the limit counts characters.
  GetInput().AddText("abcdefgh");
  // Three characters are present and the limit is 8, so only "abcde" of the typed text fits. It
  // goes in at the caret, between "h" and "ll".
  Step();
  EXPECT_EQ(text, "habcdell");  // the caret stayed after "h"; 8 characters at most
  EXPECT_FALSE(gui_->TypeText("Nothing", "x"));
}

TEST_F(GuiTest, ClickFocusesAnUnnamedFieldAndAClickElsewhereTakesItAway) {
  std::string text;
  Probe([&] { text = GUI::TextField({100, 100, 200, 24}, text); });
  Step();
  // Text typed while nothing has focus is dropped and not saved up: after the click below, the
  // field holds "kept" and not "lostkept".
  GetInput().AddText("lost");
  Step();
  EXPECT_EQ(text, "");  // no focus yet

  // The click gets a frame of its own, so that focus is in place before the next text arrives.
  gui_->ClickAt({150, 110});
  Step();
  GetInput().AddText("kept");
  Step();
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(gui_->Drawn().front().focused);
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "");  // focused, but without a name

  // The field ends at x 300 and y 124, so this click lands on empty space and clears the focus.
  // The "x" typed afterwards goes nowhere.
  gui_->ClickAt({600, 500});
  Step();
  GetInput().AddText("x");
  Step();
  EXPECT_EQ(text, "kept");
}

// A chat that opens its field on the frame step's Return and sends on the GUI pass's Return.
TEST_F(GuiTest, OneReturnOpensTheChatAndAnotherSendsTheLine) {
  bool active = false;
  std::string chattext;
  std::vector<std::string> sent;
  GuiProbe& chat = Probe([&] {
    if (!active) return;
    GUI::SetNextControlName("Chattext");
    chattext = GUI::TextField({10, 210, 200, 20}, chattext);
    const Event& event = Event::Current();
    // The test for empty text matters on the opening Return. The update handler sets active first,
    // then the same key press reaches this pass with nothing typed, and must not send a blank
    // line.
    if (event.type == EventType::KeyDown && event.keyCode == KeyCode::Return && !chattext.empty()) {
      sent.push_back(chattext);
      active = false;
      // Clearing the text makes the reopened field start empty, which is what lets the last Return
      // close it.
      chattext.clear();
    }
    GUI::FocusControl("Chattext");
  });
  chat.onUpdate = [&] {
    // Without the TextFieldTakesReturn check, the Return meant to send "hi all" would switch
    // active off here, and the GUI pass would return early without sending. With an empty field
    // the check lets the Return through, so it closes the chat.
    if (GetInput().GetKeyDown(KeyCode::Return) && !GUI::TextFieldTakesReturn()) active = !active;
  };

  Key(KeyCode::Return);
  Step();
  EXPECT_TRUE(active);
  EXPECT_TRUE(sent.empty());

  GetInput().AddText("hi all");
  Step();
  EXPECT_EQ(chattext, "hi all");

  Key(KeyCode::Return);
  Step();
  EXPECT_EQ(sent, (std::vector<std::string>{"hi all"}));
  EXPECT_FALSE(active);

  // Open again, then Return on the empty field closes it without sending.
  Key(KeyCode::Return);
  Step();
  EXPECT_TRUE(active);
  Key(KeyCode::Return);
  Step();
  EXPECT_FALSE(active);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(GuiTest, GroupsOffsetAndClipTheirContent) {
  // The starting value differs from the expected one, so a pass that never stored the pointer
  // would fail the test.
  Vec2 pointerInGroup{-1, -1};
  Probe([&] {
    GUI::BeginGroup({100, 50, 200, 100});
    GUI::Label({10, 10, 50, 20}, "in");
    // The pointer is given relative to the innermost open group, so it is read here, before the
    // second group opens: (130, 70) less (100, 50) is (30, 20).
    if (Event::Current().type == EventType::Repaint) pointerInGroup = Event::Current().mousePosition;
    // The inner group starts at (100 + 150, 50 + 20) = (250, 70) and would reach x 350 and y 170.
    // The outer group ends at x 300 and y 150, which leaves a clip of 50 by 80. The label's rect
    // keeps its full width of 80, as only the clip shrinks.
    GUI::BeginGroup({150, 20, 100, 100});
    GUI::Label({0, 0, 80, 20}, "deep");
    GUI::EndGroup();
    GUI::EndGroup();
    // Both groups are closed by now, so the offset is zero again and the clip is the whole screen.
    GUI::Label({0, 0, 50, 20}, "out");
  });
  PointerAtGui({130, 70});
  Step();
  const GuiDrawRecord* in = gui_->Find(GuiDrawKind::Label, "in");
  const GuiDrawRecord* deep = gui_->Find(GuiDrawKind::Label, "deep");
  const GuiDrawRecord* out = gui_->Find(GuiDrawKind::Label, "out");
  ASSERT_TRUE(in && deep && out);
  EXPECT_EQ(in->rect, Rect(110, 60, 50, 20));
  EXPECT_EQ(deep->rect, Rect(250, 70, 80, 20));
  EXPECT_EQ(deep->clip, Rect(250, 70, 50, 80));  // the inner group cut by the outer one
  EXPECT_EQ(out->rect, Rect(0, 0, 50, 20));
  EXPECT_EQ(out->clip, Rect(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(pointerInGroup, Vec2(30, 20));
}

TEST_F(GuiTest, ButtonsInsideGroupsAndScrollViewsAreClickedWhereTheyShow) {
  Vec2 scroll{0, 0};
  std::vector<int> clicked;
  Probe([&] {
    GUI::BeginGroup({200, 100, 400, 400});
    // The view shows 320 of 800 units of content, so the scroll offset runs from 0 to 480. The
    // returned offset must be stored and passed in again, or the view would not move.
    scroll = GUI::BeginScrollView({0, 0, 300, 320}, scroll, {0, 0, 280, 160 * 5});
    for (int row = 0; row < 5; ++row)
      if (GUI::Button({10, static_cast<float>(row * 160), 200, 150}, "Row " + std::to_string(row))) clicked.push_back(row);
    GUI::EndScrollView();
    GUI::EndGroup();
  });
  Step();
  EXPECT_EQ(gui_->Find(GuiDrawKind::Button, "Row 1")->rect, Rect(210, 260, 200, 150));
  // Row 3 starts 480 units down the content, below the 320 that show at offset 0.
  EXPECT_FALSE(gui_->PressButton("Row 3"));  // scrolled out of view: nothing visible to press
  ASSERT_TRUE(gui_->PressButton("Row 1"));
  Step();
  EXPECT_EQ(clicked, (std::vector<int>{1}));

  // The wheel scrolls (towards the user = down the list), clamped to the content.
  PointerAtGui({300, 200});
  GetInput().AddScroll(-10);
  Step();
  // A wheel value of -10 moves the content by 200, which is 20 units per step with the sign turned
  // round.
  EXPECT_EQ(scroll, Vec2(0, 200));
  GetInput().AddScroll(-100);
  Step();
  // The wheel asks for 2000 more on top of 200, and the offset stops at the end of the content.
  EXPECT_EQ(scroll, Vec2(0, 800 - 320));
  EXPECT_EQ(gui_->Find(GuiDrawKind::Button, "Row 3")->rect.y, 100 + 480 - 480);
  ASSERT_TRUE(gui_->PressButton("Row 3"));
  Step();
  EXPECT_EQ(clicked, (std::vector<int>{1, 3}));

  // Dragging inside the view scrolls it, and the press that became a scroll clicks nothing.
  PointerAtGui({300, 300});
  // At offset 480 this point is 680 units down the content, on Row 4, so the press below starts on
  // a button.
  Step();
  Button0(true);
  Step();
  PointerAtGui({300, 400});
  // GUI y grows downwards and the mouse delta upwards, so moving the pointer down by 100 is a
  // delta of -100. The content follows the pointer and the offset falls from 480 to 380. The
  // pointer is then still over Row 4, so only the drag keeps the release from clicking it.
  GetInput().AddMouseDelta({0, -100});
  Step();
  Button0(false);
  Step();
  EXPECT_EQ(scroll, Vec2(0, 380));
  EXPECT_EQ(clicked, (std::vector<int>{1, 3}));
}

TEST_F(GuiTest, AutomaticLayoutStacksControlsInRuns) {
  Probe([&] {
    GUILayout::Label("first");
    GUILayout::Label("second");
    GUILayout::BeginHorizontal();
    GUILayout::Button("A");
    GUILayout::Button("B", {GUILayout::Width(120)});
    GUILayout::EndHorizontal();
    GUILayout::Label("after");
  });
  Step();
  // Margins are read from a default-built skin, so the expectations below hold for whatever values
  // it has. The const reference keeps the temporary alive to the end of the test.
  const GUISkin& skin = GUISkin();
  const GuiDrawRecord* first = gui_->Find(GuiDrawKind::Label, "first");
  const GuiDrawRecord* second = gui_->Find(GuiDrawKind::Label, "second");
  const GuiDrawRecord* a = gui_->Find(GuiDrawKind::Button, "A");
  const GuiDrawRecord* b = gui_->Find(GuiDrawKind::Button, "B");
  const GuiDrawRecord* after = gui_->Find(GuiDrawKind::Label, "after");
  ASSERT_TRUE(first && second && a && b && after);
  auto marginX = static_cast<float>(skin.label.margin.left);
  EXPECT_EQ(first->rect.x, marginX);
  EXPECT_EQ(first->rect.width, kScreenWidth - 2 * marginX);  // stretched across the area
  EXPECT_GT(first->rect.height, 10);
  // The gap between neighbours is the sum of both margins, not the larger of the two. The same
  // goes for the buttons side by side below.
  EXPECT_EQ(second->rect.y, first->rect.YMax() + static_cast<float>(skin.label.margin.bottom + skin.label.margin.top));
  EXPECT_EQ(a->rect.y, b->rect.y);
  EXPECT_EQ(b->rect.x, a->rect.XMax() + static_cast<float>(skin.button.margin.right + skin.button.margin.left));
  EXPECT_EQ(b->rect.width, 120);
  EXPECT_LT(a->rect.width, 100);  // its content's width, not the area's
  // The next control must clear the taller of the two buttons in the row.
  EXPECT_GE(after->rect.y, std::max(a->rect.YMax(), b->rect.YMax()));
}

TEST_F(GuiTest, SkinsFromContentStyleLabelsAndChangesStay) {
  GameObject* skinTemplate = runtime_.Templates().AddFromText("ui/TestSkin", R"({
    "name": "TestSkin",
    "components": [{"type": "GUISkinAsset", "fontSize": 20,
                    "label": {"fontSize": 17, "alignment": "lowerLeft", "normal": {"textColor": "#FF9900"}}}]})");
  ASSERT_NE(skinTemplate, nullptr);
  GUISkinAsset* asset = skinTemplate->GetComponent<GUISkinAsset>();
  ASSERT_NE(asset, nullptr);
  // The skin's own font size and the label's are separate values: 20 here and 17 in the label
  // style.
  EXPECT_EQ(asset->Skin().fontSize, 20);
  EXPECT_EQ(asset->Skin().label.alignment, TextAnchor::LowerLeft);
  EXPECT_EQ(asset->Skin().label.normal.textColor, Color::FromHex("#FF9900"));

  int pass = 0;
  Probe([&] {
    // Only Repaint passes count, so the value is 0 in the first Layout and 1 from the first
    // Repaint until the second frame's Repaint.
    if (Event::Current().type == EventType::Repaint) ++pass;
    GUI::Label({0, 0, 100, 20}, "default skin");
    // The skin is set after the first label, so that label shows the default skin, in the second
    // frame too.
    GUI::SetSkin(asset);
    // Skin() gives access to the asset's own skin and not to a copy, so the new size can be read
    // back from the asset afterwards.
    if (pass == 1) GUI::Skin().label.fontSize = 50;  // changed in place once
    GUI::Label({0, 30, 100, 20}, "<color=yellow>named</color>");
  });
  Step();
  EXPECT_EQ(gui_->Find(GuiDrawKind::Label, "default skin")->color, Color::White());
  // Find matches the text without its markup, while the record keeps the tagged text. The recorded
  // colour is the style's, not the yellow of the tag.
  const GuiDrawRecord* named = gui_->Find(GuiDrawKind::Label, "named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text, "<color=yellow>named</color>");
  EXPECT_EQ(named->color, Color::FromHex("#FF9900"));
  Step();
  EXPECT_EQ(asset->Skin().label.fontSize, 50);
  EXPECT_EQ(gui_->Find(GuiDrawKind::Label, "default skin")->color, Color::White());  // skin reset each pass
}

TEST_F(GuiTest, TintColourAppliesToLaterDrawsAndCallsOutsideAPassAreIgnored) {
  Probe([&] {
    GUI::SetColor({1, 1, 1, 0.25f});
    GUI::Label({0, 0, 100, 20}, "faded");
  });
  Step();
  // The label's white combined with the tint gives the tint itself, including its alpha.
  EXPECT_EQ(gui_->Find(GuiDrawKind::Label, "faded")->color, Color(1, 1, 1, 0.25f));
  GUI::Label({0, 0, 10, 10}, "outside");
  GUI::Label({0, 0, 10, 10}, "outside again");
  // Two calls outside a pass leave a single log entry, so the message does not repeat for every
  // call.
  EXPECT_EQ(runtime_.GetLog().Count("outside a GUI pass"), 1u);
}

}  // namespace
}  // namespace morkel
