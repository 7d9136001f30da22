// value_bar.h: a canvas bar: a fill rectangle sized to a value against a maximum, and the value as text.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

#include <string>

namespace morkel {

// The owner writes Value and ValueMax (and optionally CustomText); the bar follows them every frame,
// after the frame's updates. Fields "Bar", "BarBG", "Value", "ValueMax", "ValueText", "CustomText".
class ValueBar : public Component {
  MORKEL_COMPONENT(ValueBar, Component)
 public:
  void VisitFields(FieldVisitor& v) override;
  // Bar's width := BarBG's width / ValueMax x Value, its height kept: zero for a value of 0 or below
  // or a maximum of 0 or below, wider than the background above the maximum. ValueText shows Value in
  // its shortest form ("50", "12.5"), or CustomText when that is not empty.
  void LateUpdate() override;

  Ref<RectTransform> Bar;    // the fill; its width is driven
  Ref<RectTransform> BarBG;  // the background; its width is the full width
  float Value = 50;
  float ValueMax = 100;
  Ref<Text> ValueText;
  std::string CustomText;
};

}  // namespace morkel
