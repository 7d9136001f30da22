// gui_label.cpp: drawing a scene's immediate-mode label.
#include "runtime/ui/gui_label.h"

#include "runtime/core/registry.h"

namespace morkel {

// Registers a component that draws its text on every GUI callback.
MORKEL_REGISTER_COMPONENT(GuiLabel);

void GuiLabel::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("rect", rect);
  v.Field("style", style);
  v.Field("depth", depth);
}

void GuiLabel::OnGUI() {
  // Depth is set first because records take the depth current when they are added.
  GUI::SetDepth(depth);
  // The Vec4 holds width in z and height in w.
  GUI::Label(Rect(rect.x, rect.y, rect.z, rect.w), text, style);
}

}  // namespace morkel
