// popup_info.h: the view of the popup service's question dialog: its text and its two buttons.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/canvas.h"

namespace morkel {

class Popup;

class PopUpInfo : public Component {
  MORKEL_COMPONENT(PopUpInfo, Component)
 public:
  // Field "ContentText".
  void VisitFields(FieldVisitor& v) override;
  // Finds the popup service.
  void Start() override;
  // The service's first (Ok) or second (Close) pending answer runs, both are cleared, and the dialog
  // hides; without a service the dialog only hides.
  void Ok();
  void Close();

  Ref<Text> ContentText;
  Ref<Popup> popup;
};

}  // namespace morkel
