// gui_label.h: a text drawn by the immediate-mode GUI from scene data alone (overlays, captions).
#pragma once

#include "runtime/core/component.h"
#include "runtime/ui/gui.h"

#include <string>

namespace morkel {

// Fields "text" (rich text allowed), "rect" [x, y, width, height] in screen pixels from the top left,
// "style" (a GUIStyle; empty fields take the skin's label style), "depth".
class GuiLabel : public Component {
  MORKEL_COMPONENT(GuiLabel, Component)
 public:
  void OnGUI() override;
  void VisitFields(FieldVisitor& v) override;

  std::string text;
  Vec4 rect{10, 10, 300, 30};
  GUIStyle style;
  int depth = 0;
};

}  // namespace morkel
