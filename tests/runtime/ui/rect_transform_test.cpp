// rect_transform_test.cpp: rect transform layout on the canvas: anchors, pivots, stretching, canvas
// scale, positions moved through the Transform, UI templates instantiated under a canvas, and the
// screen-point projection onto a rectangle's plane.
#include "ui_test_support.h"

namespace morkel {
namespace {

// Gives each test a canvas to lay widgets out on. The expected values in the tests rest on an 800
// by 600 screen with the origin at the bottom left.
class RectTransformTest : public UiTest {
 protected:
  // The canvas object is a reference member and so must be bound in the initialiser list. The
  // component can only be added after that, in the body.
  RectTransformTest() : canvasObject_(runtime_.CreateGameObject("Canvas")) {
    canvas_ = &canvasObject_.AddComponent<Canvas>();
  }

  // Without a parent the widget goes directly under the canvas. Pass a parent to nest it.
  RectTransform& Widget(const char* name, GameObject* parent = nullptr) {
    GameObject& object = runtime_.CreateGameObject(name, parent ? parent : &canvasObject_);
    return object.AddComponent<RectTransform>();
  }

  GameObject& canvasObject_;
  Canvas* canvas_ = nullptr;
};

// One row of the table: the five layout inputs and the screen rectangle they must give.
struct LayoutCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect screen;  // bottom-left origin
};

TEST_F(RectTransformTest, AnchorsAndPivotPlaceTheRectangle) {
  // The anchors give a reference point, the anchored position moves the pivot from it, and the
  // size is the anchor span plus sizeDelta. For "centred, moved" the pivot lands at (400 + 30, 300
  // - 20) = (430, 280), and taking off half of 100 by 50 gives (380, 255). For "stretched, inset"
  // the width is 800 - 20 = 780, and the centre pivot splits the missing 20 into 10 on each side.
  const LayoutCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275, 100, 50}},
      {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 50}, {380, 255, 100, 50}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {690, 540, 100, 50}},
      {"top-left, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {200, 100}, {5, 495, 200, 100}},
      {"top-left anchor, centre pivot", {0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {-100, 550, 200, 100}},
      {"stretched, inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 780, 580}},
      {"stretched, pivot ignored for size", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {-20, -20}, {0, 0, 780, 580}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, {0, 560, 800, 40}},
      {"left half", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 400, 600}},
  };
  // One widget serves all the cases, so each case has to set all five values or it would inherit
  // some from the case before.
  RectTransform& rect = Widget("widget");
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    rect.SetAnchorMin(c.anchorMin);
    rect.SetAnchorMax(c.anchorMax);
    rect.SetPivot(c.pivot);
    rect.SetSizeDelta(c.sizeDelta);
    rect.SetAnchoredPosition(c.anchoredPosition);
    // Layout is run directly here, without stepping a whole frame.
    runtime_.Service<CanvasSystem>().LayoutAll();
    EXPECT_EQ(rect.ScreenRect(), c.screen);
    EXPECT_EQ(rect.Size(), c.screen.Size());
  }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentAndTheCanvasScale) {
  RectTransform& panel = Widget("panel");
  panel.SetSizeDelta({400, 300});
  RectTransform& bar = Widget("bar", &panel.GetGameObject());
  bar.SetAnchorMin({0, 0});
  bar.SetAnchorMax({1, 0});
  bar.SetPivot({0, 0});
  bar.SetSizeDelta({-20, 30});
  bar.SetAnchoredPosition({10, 10});
  Step();
  // The panel is centred at (200, 150). The bar sits 10 in from that corner and is 400 - 20 = 380
  // wide.
  EXPECT_EQ(bar.ScreenRect(), Rect(210, 160, 380, 30));

  panel.SetSizeDelta({600, 300});  // the bar stretches at the next layout
  Step();
  EXPECT_EQ(bar.Width(), 580);
  // The wider panel starts at x 100, so the bar moves to 110 although none of its own values
  // changed.
  EXPECT_EQ(bar.ScreenRect(), Rect(110, 160, 580, 30));

  // Half as many canvas units: everything is drawn twice as large, still centred.
  canvas_->SetScaleFactor(2);
  Step();
  EXPECT_EQ(canvas_->GetComponent<RectTransform>()->Size(), Vec2(400, 300));
  EXPECT_EQ(canvas_->GetComponent<RectTransform>()->SizeDelta(), Vec2(400, 300));
  // On a canvas of 400 by 300 units the 600 wide panel runs from x -100, and its bottom is at 0.
  // Doubling gives -200 and a size of 1200 by 600.
  EXPECT_EQ(panel.ScreenRect(), Rect(-200, 0, 1200, 600));

  // Scaling with the screen: a 1600 x 1200 reference on this 800 x 600 screen halves everything.
  canvas_->SetScaleWithScreenSize(true, {1600, 1200}, 0.5f);
  // Width and height both give a ratio of 0.5, so the 0.5 weight between them does not affect the
  // result. Neither check needs a Step first.
  EXPECT_FLOAT_EQ(canvas_->EffectiveScale(), 0.5f);
  EXPECT_EQ(canvas_->Size(), Vec2(1600, 1200));
}

TEST_F(RectTransformTest, PositionsWrittenThroughTheTransformAreKept) {
  RectTransform& icon = Widget("icon");
  icon.SetSizeDelta({64, 64});
  Step();
  // Placed by world (screen) position, as a dragged icon is.
  icon.GetTransform().SetPosition({100, 120, 0});
  // The anchored position is already up to date before the next layout, measured from the canvas
  // centre at (400, 300). That is why the following Step does not move the icon back.
  EXPECT_EQ(icon.AnchoredPosition(), Vec2(100 - 400, 120 - 300));
  Step();
  EXPECT_EQ(icon.ScreenRect(), Rect(68, 88, 64, 64));

  // Re-parenting keeps the world position; the anchored position follows the new parent.
  RectTransform& corner = Widget("corner");
  corner.SetAnchorMin({0, 0});
  corner.SetAnchorMax({0, 0});
  corner.SetPivot({0, 0});
  corner.SetSizeDelta({200, 200});
  corner.SetAnchoredPosition({50, 50});
  // The corner panel covers 50 to 250 on both axes, so the icon's centre anchor is now at (150,
  // 150). Its unchanged position (100, 120) becomes (-50, -30) from there.
  icon.GetTransform().SetParent(&corner.GetTransform());
  Step();
  EXPECT_EQ(icon.ScreenRect(), Rect(68, 88, 64, 64));
  EXPECT_EQ(icon.AnchoredPosition(), Vec2(100 - 50 - 100, 120 - 50 - 100));
}

TEST_F(RectTransformTest, UiTemplatesKeepTheirLayoutWhenInstantiatedUnderACanvas) {
  // The position of 999 must have no effect: under a canvas the anchors and the anchored position
  // decide where a copy goes.
  GameObject* cell = runtime_.Templates().AddFromText("ui/Cell", R"({
    "name": "Cell",
    "position": [999, 999, 0],
    "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [64, 48]},
      {"type": "Image", "color": "#FF9900"}]})");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetComponent<RectTransform>()->Height(), 48);  // a template's own size is readable

  RectTransform& grid = Widget("grid");
  grid.SetAnchorMin({0, 0});
  grid.SetAnchorMax({1, 1});
  grid.SetSizeDelta({0, 0});
  for (int column = 0; column < 3; ++column) {
    GameObject& copy = runtime_.Instantiate(*cell, &grid.GetGameObject());
    // Columns are 67 apart, a 64 wide cell plus a gap of 3, so column 2 starts at 3 + 134 = 137.
    // The y of -3 goes down from the top anchor.
    copy.GetComponent<RectTransform>()->SetAnchoredPosition({3 + column * (64 + 3.0f), -3});
  }
  Step();
  const auto& children = grid.GetGameObject().Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->GetComponent<RectTransform>()->ScreenRect(), Rect(3, 600 - 3 - 48, 64, 48));
  EXPECT_EQ(children[2]->GetComponent<RectTransform>()->ScreenRect(), Rect(3 + 2 * 67, 600 - 3 - 48, 64, 48));
}

TEST_F(RectTransformTest, SizeSettersKeepTheAnchors) {
  RectTransform& bar = Widget("bar");
  bar.SetAnchorMin({0, 0.5f});
  bar.SetAnchorMax({1, 0.5f});
  bar.SetSizeDelta({-100, 20});
  // The anchors span the full 800, so a sizeDelta of -100 gives 700.
  EXPECT_EQ(bar.Width(), 700);
  bar.SetWidth(250);
  // Reaching a width of 250 across an 800 wide span takes a sizeDelta of -550. The setter changes
  // that value and leaves the anchors alone.
  EXPECT_EQ(bar.SizeDelta(), Vec2(250 - 800, 20));
  EXPECT_EQ(bar.AnchorMin(), Vec2(0, 0.5f));
  bar.SetHeight(8);
  // The vertical anchors coincide, so there the height equals sizeDelta.
  EXPECT_EQ(bar.Size(), Vec2(250, 8));
}

TEST_F(RectTransformTest, ScreenPointsProjectOntoTheRectanglesPlane) {
  RectTransform& plane = Widget("plane");
  plane.SetSizeDelta({200, 200});
  Step();
  Vec3 world;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(plane, {450, 320}, nullptr, world));
  EXPECT_EQ(world, Vec3(450, 320, 0));
  Vec2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(plane, {450, 320}, nullptr, local));
  // The local point is measured from the pivot at (400, 300).
  EXPECT_EQ(local, Vec2(50, 20));
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(plane, {450, 320}));
  // The rectangle ends at x 500, so 550 is outside.
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(plane, {550, 320}));

  // Tilted about y: the point lands on the tilted plane, off the screen plane.
  plane.GetTransform().SetLocalRotation(Euler(0, 45, 0));
  ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(plane, {450, 320}, nullptr, world));
  // A zero dot product with the plane's normal shows that the point lies on the plane.
  EXPECT_NEAR(Dot(world - plane.GetTransform().Position(), plane.GetTransform().Forward()), 0, 1e-3);
  // The point is projected along z, so x keeps its screen value and only the depth changes.
  EXPECT_NEAR(world.x, 450, 1e-3);
  EXPECT_NE(world.z, 0);

  // Edge-on: no intersection.
  plane.GetTransform().SetLocalRotation(Euler(0, 90, 0));
  // Turned by 90 degrees, the plane runs parallel to the projection direction, so the call has no
  // point to give and returns false.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(plane, {450, 320}, nullptr, world));
}

}  // namespace
}  // namespace morkel
