// value_bar_test.cpp: the fill width of a canvas bar against its maximum and the text it shows.
#include "game/ui/value_bar.h"

#include "runtime/ui/ui.h"

#include <gtest/gtest.h>

#include <string>

namespace morkel::test {
namespace {

// One bar serves every case in turn, so a width must not build on the one before it: the 240 of
// the fourth case follows a fill that was 0 wide.
TEST(ValueBar, TheFillFollowsValueOverMaximumAndTheTextTheValue) {
  Runtime runtime({.name = "bar", .captureLog = true, .echoLog = false});
  RuntimeScope scope(runtime);
  GameObject& root = runtime.CreateGameObject("Canvas");
  root.AddComponent<Canvas>();
  GameObject& background = runtime.CreateGameObject("Bar", &root);
  RectTransform& backgroundRect = background.AddComponent<RectTransform>();
  backgroundRect.SetSize({160, 20});
  GameObject& fill = runtime.CreateGameObject("Fill", &background);
  RectTransform& fillRect = fill.AddComponent<RectTransform>();
  fillRect.SetSize({160, 20});
  Text& text = runtime.CreateGameObject("Value", &background).AddComponent<Text>();
  ValueBar& bar = background.AddComponent<ValueBar>();
  bar.Bar = &fillRect;
  bar.BarBG = &backgroundRect;
  bar.ValueText = &text;
  struct Case {
    float value, max;
    std::string custom;
    float width;
    std::string text;
  };
  // The width is the background's 160 times value over maximum: 50 / 200 gives 40 and 12.5 / 100
  // gives 20. It is not capped at the top, so 150 of 100 gives 240, but a negative value or a
  // maximum of 0 gives 0. A custom text replaces the number and leaves the width alone: 30 of 100
  // is still 48.
  const Case cases[] = {
      {50, 200, "", 40, "50"},       {12.5f, 100, "", 20, "12.5"}, {0, 100, "", 0, "0"},
      {150, 100, "", 240, "150"},    {-5, 100, "", 0, "-5"},       {30, 0, "", 0, "30"},
      {30, 100, "Full", 48, "Full"},
  };
  for (const Case& c : cases) {
    bar.Value = c.value;
    bar.ValueMax = c.max;
    bar.CustomText = c.custom;
    // The fields are plain data; a frame has to run before they show in the fill and the text.
    runtime.Step(0.02);
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
    EXPECT_FLOAT_EQ(fillRect.Width(), c.width);
    EXPECT_EQ(fillRect.Height(), 20) << "the height is kept";
    EXPECT_EQ(text.GetText(), c.text);
  }
}

}  // namespace
}  // namespace morkel::test
