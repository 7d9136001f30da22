// value_bar.cpp: sizing the fill of a canvas bar and writing its value.
#include "game/ui/value_bar.h"

#include "runtime/math/number_text.h"

#include <cmath>

namespace morkel {

// Stretches the fill and rewrites the text once per frame from the current values.
MORKEL_REGISTER_COMPONENT(ValueBar);

void ValueBar::VisitFields(FieldVisitor& v) {
  Base::VisitFields(v);
  v.Field("Bar", Bar);
  v.Field("BarBG", BarBG);
  v.Field("Value", Value);
  v.Field("ValueMax", ValueMax);
  v.Field("ValueText", ValueText);
  v.Field("CustomText", CustomText);
}

void ValueBar::LateUpdate() {
  if (Bar && BarBG) {
    // A background 200 wide with Value 50 of 100 gives 200 / 100 * 50 = 100.
    float width = ValueMax > 0 ? BarBG->Width() / ValueMax * Value : 0;
    // Also turns a NaN or infinite result into an empty bar.
    if (!std::isfinite(width) || width < 0) width = 0;
    if (Bar->Width() != width) Bar->SetWidth(width);
  }
  if (ValueText) ValueText->SetText(CustomText.empty() ? FormatShortest(Value) : CustomText);
}

}  // namespace morkel
